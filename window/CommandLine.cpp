#include "window/CommandLine.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/io/utf8.h"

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

bool IsOurs(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "--version";
}

// The toolkit's option that `arg` is, if any; `joined` tells whether its
// value came with it ("-style=Fusion"). The toolkit reads "--platform" as
// "-platform", and so does this.
const ToolkitOption* FindToolkitOption(std::string_view arg, std::span<const ToolkitOption> toolkit,
                                       bool& joined) {
  if (arg.starts_with("--")) arg.remove_prefix(1);
  for (const ToolkitOption& option : toolkit) {
    if (arg == option.name) {
      joined = false;
      return &option;
    }
    if (option.value == ToolkitOption::Value::kNextOrJoined && arg.starts_with(option.name) &&
        arg.substr(option.name.size()).starts_with('=')) {
      joined = true;
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const ToolkitOption> toolkit) {
  CommandLine line;
  std::vector<std::string> names;
  std::string problem;  // the first thing not understood
  bool options = true;
  // A value that is itself an option would be read one way here and another
  // way by the toolkit, which reads its options in several passes.
  const auto isValue = [&](const std::string& arg) {
    bool joined = false;
    return arg != "--" && !IsOurs(arg) && FindToolkitOption(arg, toolkit, joined) == nullptr;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool joined = false;
    if (options && arg == "--") {
      options = false;
    } else if (options && IsOption(arg)) {
      if (arg == "--help" || arg == "-h") {
        line = CommandLine{};
        line.action = CommandLine::Action::kHelp;
        line.out = kHelp;
        return line;
      }
      if (arg == "--version") {
        line.action = CommandLine::Action::kVersion;
        line.out = std::string(kProgram) + " " + ZORVIK_VERSION + "\n";
      } else if (const ToolkitOption* option = FindToolkitOption(arg, toolkit, joined)) {
        line.toolkit.push_back(arg);
        if (option->value == ToolkitOption::Value::kNone || joined) continue;
        if (i + 1 < args.size() && isValue(args[i + 1]))
          line.toolkit.push_back(args[++i]);
        else if (problem.empty())
          problem = "option '" + arg + "' needs a value";
      } else if (problem.empty()) {
        problem = "unknown option '" + arg + "'";
      }
    } else {
      names.push_back(arg);
    }
  }
  if (line.action == CommandLine::Action::kVersion) {
    line.toolkit.clear();
    return line;
  }
  if (!problem.empty()) {
    line.action = CommandLine::Action::kUsageError;
    line.status = kUsageError;
    line.err = std::string(kProgram) + ": " + problem + "\n" +
               "Run with --help for more information.\n";
    line.toolkit.clear();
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
