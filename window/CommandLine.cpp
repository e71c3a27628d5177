#include "window/CommandLine.h"

#include <filesystem>
#include <system_error>

namespace window {

namespace fs = std::filesystem;

namespace {

// UTF-8 both ways on every platform: std::string paths would be read in the
// ANSI code page on Windows.
fs::path FromUtf8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

std::string ToUtf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

std::optional<std::string> CommandLineArchive(const std::vector<std::string>& args) {
  auto first = args.begin();
  if (first != args.end() && *first == "--") ++first;
  if (first == args.end()) return std::nullopt;
  return AbsolutePath(*first);
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path absolute = fs::absolute(FromUtf8(path), ec);
  if (ec) return path;
  fs::path result;
  for (const fs::path& part : absolute)
    if (part != ".") result /= part;
  return ToUtf8(result);
}

}  // namespace window
