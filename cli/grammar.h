// The command line's grammar as data: each subcommand with its options and
// arguments, in one table (kSubcommands in app.cpp) from which the command
// line is read, the help is written and the shell's completion learns the
// options. Every argument reaches its value byte for byte as typed.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace zorvik::cli {

// The values of every subcommand's arguments; the chosen one fills its own.
struct Arguments {
  ListArgs list;
  ExtractArgs extract;
  TestArgs test;
  CatArgs cat;
};

// Where an option or argument puts its value: field `kField` of the
// subcommand's arguments `kCommand`, e.g. Field<&Arguments::cat, &CatArgs::raw>.
template <auto kCommand, auto kField>
auto& Field(Arguments& a) {
  return a.*kCommand.*kField;
}

// An option of a subcommand. Exactly one of `flag`, `folder` and `count` is
// set, and says what it takes: nothing, a path, or a whole number from `min`
// to `max`. Given twice, an option that takes a value is an error.
struct Option {
  char shortName = '\0';  // '\0': none
  const char* longName;   // without the leading "--"
  const char* help;
  bool& (*flag)(Arguments&) = nullptr;
  std::string& (*folder)(Arguments&) = nullptr;
  unsigned& (*count)(Arguments&) = nullptr;
  unsigned min = 0, max = 0;
};

// A positional argument: one value (`one`), or all that are left (`many`).
struct Positional {
  const char* name;
  const char* help;
  bool required;
  std::string& (*one)(Arguments&) = nullptr;
  std::vector<std::string>& (*many)(Arguments&) = nullptr;
};

struct Subcommand {
  const char* name;
  const char* summary;
  std::vector<Option> options;
  std::vector<Positional> positionals;
  int (*run)(const Arguments& args, Output& io);
};

// What a command line asks for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kListOptions, kError };
  Action action = Action::kError;
  const Subcommand* subcommand = nullptr;  // kRun; kHelp when named
  Arguments values;                         // kRun
  std::string error;                        // kError: the message
};

// Reads `argv` (argv[0] names the program) by `subcommands`. The program's
// options (-h, --help, --version and, for the completion, --list-options)
// come before the subcommand; the subcommand's own, and -h and --help, after
// it. Short options may share an argument ("-kC out", "-j4"); a long one's
// value follows "=" or is the next argument; an option's value is the next
// argument whatever it holds ("-j -1"). After "--" every argument is a
// positional one. A request for --version, then for help, wins over any
// error; of the errors, the first unknown option or subcommand, else the
// first found.
CommandLine ReadCommandLine(std::span<const Subcommand> subcommands, int argc,
                            const char* const* argv);

// The program's help (`subcommand` null, with `summary`) or a subcommand's.
void WriteHelp(std::ostream& out, const char* summary, std::span<const Subcommand> subcommands,
               const Subcommand* subcommand);

// For the shell's completion: a first line with the program's options, then
// a line per subcommand: its name, its arguments ("NAME..." for one that
// takes many), then its options, where one that takes a value ends in
// "=folder" or "=count".
void WriteOptionList(std::ostream& out, std::span<const Subcommand> subcommands);

}  // namespace zorvik::cli
