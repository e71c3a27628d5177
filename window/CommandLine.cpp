#include "window/CommandLine.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/file_io.h"

namespace window {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "zorvik";

constexpr const char* kHelp =
    "Usage: zorvik [OPTION]... [--] [ARCHIVE]\n"
    "Shows the entries of the LOD archive ARCHIVE (.lod, .dod, .mm6) in a window\n"
    "and saves them as files; without ARCHIVE the window starts empty.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             end of options: the next argument is the archive, even if\n"
    "                 it starts with '-'\n"
    "\n"
    "Only one archive opens at a time. zorvik-cli lists, extracts and checks\n"
    "archives without a window.\n";

bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<std::string> names;
  const std::string* unknown = nullptr;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && IsOption(arg)) {
      if (arg == "--help" || arg == "-h") {
        line.action = CommandLine::Action::kHelp;
        line.out = kHelp;
        return line;
      }
      if (arg == "--version" && line.action != CommandLine::Action::kVersion) {
        line.action = CommandLine::Action::kVersion;
        line.out = std::string(kProgram) + " " + ZORVIK_VERSION + "\n";
      } else if (unknown == nullptr) {
        unknown = &arg;
      }
    } else {
      names.push_back(arg);
    }
  }
  if (line.action == CommandLine::Action::kVersion) return line;
  if (unknown != nullptr) {
    line.action = CommandLine::Action::kUsageError;
    line.status = kUsageError;
    line.err = std::string(kProgram) + ": unknown option '" + *unknown + "'\n" +
               "Run with --help for more information.\n";
    return line;
  }
  if (names.empty()) return line;
  line.archive = AbsolutePath(names.front());
  for (auto name = names.begin() + 1; name != names.end(); ++name)
    line.err += std::string(kProgram) + ": only one archive opens at a time; not opening '" +
                *name + "'\n";
  return line;
}

std::optional<std::string> CommandLineArchive(const std::vector<std::string>& args) {
  CommandLine line = ParseCommandLine(args);
  if (line.action != CommandLine::Action::kOpen) return std::nullopt;
  return std::move(line.archive);
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path absolute = fs::absolute(lod::io::PathFromUtf8(path), ec);
  if (ec) return path;
  fs::path spelled;  // as given, without its "." parts
  for (const fs::path& part : absolute)
    if (part != ".") spelled /= part;
  if (std::find(spelled.begin(), spelled.end(), fs::path("..")) == spelled.end())
    return lod::io::Utf8FromPath(spelled);

  // The system takes ".." as the folder above the real one, which is not
  // the one the name shows when a symbolic link stands before it. Dropping
  // the ".." parts with the names before them is right only where both
  // spellings reach the same file.
  fs::path shorter = spelled.lexically_normal();
  if (!shorter.has_filename() && shorter.has_relative_path()) shorter = shorter.parent_path();
  if (fs::equivalent(spelled, shorter, ec) && !ec) return lod::io::Utf8FromPath(shorter);
  // A missing file: the real folder it would be in, when that exists.
  if (spelled.filename() == "..") {
    const fs::path real = fs::canonical(spelled, ec);
    return lod::io::Utf8FromPath(ec ? shorter : real);
  }
  const fs::path folder = fs::canonical(spelled.parent_path(), ec);
  return lod::io::Utf8FromPath(ec ? shorter : folder / spelled.filename());
}

}  // namespace window
