// The program's command line: `zorvik [OPTION]... [--] [ARCHIVE]`, as a file
// manager calls it to open an archive (Exec=zorvik %f) and as a person types
// it. Both faces read it here, so they answer alike.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace window {

// Exit status of a command line that cannot be understood.
inline constexpr int kUsageError = 2;

// An option that the window's toolkit reads rather than this program (the
// Qt face's table is ui/ToolkitOptions.h). Like the toolkit, the parser also
// takes it spelled with two dashes.
struct ToolkitOption {
  enum class Value {
    kNone,          // "-reverse"
    kNext,          // "-platform offscreen"
    kNextOrJoined,  // "-style Fusion" or "-style=Fusion"
  };
  std::string_view name;  // with one dash: "-platform"
  Value value;
};

// What the command line asks for.
struct CommandLine {
  enum class Action {
    kOpen,        // the window, with `archive` opened when there is one
    kHelp,        // the help text on standard output, no window
    kVersion,     // the version on standard output, no window
    kUsageError,  // the reason on standard error, no window
  };
  Action action = Action::kOpen;
  std::optional<std::string> archive;  // kOpen: absolute, UTF-8
  std::string out;                     // for standard output
  std::string err;  // for standard error; with kOpen, the names not opened
  int status = 0;   // the exit status when no window opens
  // kOpen: the toolkit's options with their values, in the order given, for
  // the toolkit to read; nothing after a "--" is one.
  std::vector<std::string> toolkit;
};

// The program's own options, one row each: the table drives the parser, the
// help and the manual page's OPTIONS (ManualOptions).
struct Option {
  enum class Kind {
    kHelp,     // the help text, no window
    kVersion,  // the version, no window
    kEnd,      // the end of the options: every later argument is a name
  };
  const char* shortName;  // "-h", or none
  const char* longName;   // "--help"
  Kind kind;
  const char* help;    // its line of the help; '\n' continues it below
  const char* manual;  // what the manual page says of it (roff)
};
inline constexpr Option kOptions[] = {
    {"-h", "--help", Option::Kind::kHelp, "show this help and exit",
     "prints a short help on standard output and exits, without a window."},
    {nullptr, "--version", Option::Kind::kVersion, "show the version and exit",
     "prints the version on standard output and exits, without a window."},
    {nullptr, "--", Option::Kind::kEnd,
     "end of options: the next argument is the archive, even if\nit starts with '-'",
     "ends the options: the next argument is the archive, even if it starts with a dash."},
};

// The OPTIONS of the manual page: one roff paragraph (.TP) per option.
std::string ManualOptions();

// Reads `args` (the arguments after the program's own name, UTF-8). Options
// may stand before or after the archive until a "--", after which every
// argument is a name, so a file whose name starts with '-' can be named.
// --help (-h) and --version win over everything else, so they answer even
// beside options meant for the toolkit; any other option is a usage error.
// Only the first name opens; each further one is named on `err`.
// The options in `toolkit` are set aside for the toolkit, each with its
// value: the next argument, unless that is "--" or an option either reads,
// which makes the missing value a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const ToolkitOption> toolkit = {});

// `path` (UTF-8) joined to the current folder when it is relative, without
// "." and ".." parts, as the open dialog would give it. Where a ".." would
// undo a symbolic link, so that the shorter path names another file, the
// folder is given by its real path instead. Returned unchanged when the
// current folder cannot be read.
std::string AbsolutePath(const std::string& path);

}  // namespace window
