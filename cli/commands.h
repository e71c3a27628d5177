// The subcommands of zorvik-cli, callable without a process: each takes its
// argument values and the streams to write to, and returns the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zorvik::cli {

inline constexpr const char* kProgramName = "zorvik-cli";

// Exit statuses.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsageError = 2;

// Where a subcommand writes. `progress` asks for a progress line on `err`;
// the executable sets it only when standard error is a terminal.
struct Output {
  std::ostream& out;
  std::ostream& err;
  bool progress = false;
};

struct ListArgs {
  std::string archive;
  bool json = false;
};

struct ExtractArgs {
  std::string archive;
  std::vector<std::string> names;  // UTF-8; empty: every entry
  std::string folder = ".";
  bool raw = false;
  bool keepGoing = false;
};

struct TestArgs {
  std::string archive;
};

// Every catalog record as a table, or as one JSON object with `json`.
int RunList(const ListArgs& args, Output& io);

// Writes the entries (all, or those whose decoded names are given) into the
// folder with SaveLODEntry, unpacking unless `raw`.
int RunExtract(const ExtractArgs& args, Output& io);

// Reads every entry as an unpacking save would, writing nothing; one line per
// failing entry and a closing summary on `out`.
int RunTest(const TestArgs& args, Output& io);

// Writes "zorvik-cli: MESSAGE" as one line.
void WriteError(std::ostream& err, const std::string& message);

// The text a person sees for a name: control characters, which a terminal
// could take as commands, become '?'.
std::string Printable(const std::string& utf8);

}  // namespace zorvik::cli
