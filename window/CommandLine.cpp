#include "window/CommandLine.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/io/utf8.h"

namespace window {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "zorvik";

constexpr const char* kUsage =
    "Usage: zorvik [OPTION]... [--] [ARCHIVE]\n"
    "Shows the entries of the LOD archive ARCHIVE (.lod, .dod, .mm6) in a window\n"
    "and saves them as files; without ARCHIVE the window starts empty.\n";
constexpr const char* kHelpEnd =
    "Only one archive opens at a time. zorvik-cli lists, extracts and checks\n"
    "archives without a window.\n";
// Where an option's help starts on its line.
constexpr std::size_t kHelpColumn = 17;

std::string HelpText() {
  std::string text = std::string(kUsage) + "\n";
  for (const Option& o : kOptions) {
    // A long option alone stands where it would after a short one; "--"
    // is no long option.
    std::string names = o.shortName != nullptr ? std::string(o.shortName) + ", " + o.longName
                        : std::string_view(o.longName).size() > 2 ? std::string("    ") + o.longName
                                                                  : std::string(o.longName);
    std::string line = "  " + names;
    line.resize(std::max(kHelpColumn, line.size() + 2), ' ');
    for (const char c : std::string_view(o.help)) {
      line += c;
      if (c == '\n') line += std::string(kHelpColumn, ' ');
    }
    text += line + "\n";
  }
  return text + "\n" + kHelpEnd;
}

// The option `arg` names, if any.
const Option* FindOption(const std::string& arg) {
  for (const Option& o : kOptions)
    if (arg == o.longName || (o.shortName != nullptr && arg == o.shortName)) return &o;
  return nullptr;
}

bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// As roff text: every dash of an option a minus sign.
std::string Roff(std::string_view name) {
  std::string out;
  for (const char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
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
    return FindOption(arg) == nullptr && FindToolkitOption(arg, toolkit, joined) == nullptr;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool joined = false;
    const Option* ours = options ? FindOption(arg) : nullptr;
    if (ours != nullptr && ours->kind == Option::Kind::kEnd) {
      options = false;
    } else if (options && IsOption(arg)) {
      if (ours != nullptr && ours->kind == Option::Kind::kHelp) {
        line = CommandLine{};
        line.action = CommandLine::Action::kHelp;
        line.out = HelpText();
        return line;
      }
      if (ours != nullptr && ours->kind == Option::Kind::kVersion) {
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

std::string ManualOptions() {
  std::string text;
  for (const Option& o : kOptions) {
    text += ".TP\n";
    if (o.shortName != nullptr)
      text += ".BR " + Roff(o.shortName) + " \", \" " + Roff(o.longName) + "\n";
    else
      text += ".B " + Roff(o.longName) + "\n";
    text += std::string(o.manual) + "\n";
  }
  return text;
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
