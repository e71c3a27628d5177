#include "window/CommandLine.h"

#include <filesystem>
#include <system_error>

#include "archive/file_io.h"

namespace window {

namespace fs = std::filesystem;

std::optional<std::string> CommandLineArchive(const std::vector<std::string>& args) {
  auto first = args.begin();
  if (first != args.end() && *first == "--") ++first;
  if (first == args.end()) return std::nullopt;
  return AbsolutePath(*first);
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path absolute = fs::absolute(lod::io::PathFromUtf8(path), ec);
  if (ec) return path;
  fs::path result;
  for (const fs::path& part : absolute)
    if (part != ".") result /= part;
  return lod::io::Utf8FromPath(result);
}

}  // namespace window
