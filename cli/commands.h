// The subcommands of zorvik-cli, callable without a process: each takes its
// argument values and the streams to write to, and returns the exit status.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/text.h"

namespace lod {
class ArchiveReader;
}

namespace zorvik::cli {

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
  // The system's reason why `out` failed, when it can tell; may be null.
  std::string (*outFailure)() = nullptr;
};

struct ListArgs {
  std::string archive;
  bool json = false;
  bool longFormat = false;  // also whether extract would unpack each entry
};

struct ExtractArgs {
  std::string archive;
  std::vector<std::string> names;  // UTF-8 names or patterns; empty: every entry
  std::string folder = ".";
  bool raw = false;
  bool keepGoing = false;
  bool keepOld = false;  // an existing file is left alone and the entry skipped
  unsigned jobs = 0;     // entries prepared at once; 0: one per processor
};

struct TestArgs {
  std::string archive;
  std::vector<std::string> names;  // as for extract
};

struct CatArgs {
  std::string archive;
  std::vector<std::string> names;  // at least one
  bool raw = false;
};

// Every catalog record as a table, or as one JSON object with `json`.
int RunList(const ListArgs& args, Output& io);

// Writes the chosen entries into the folder, unpacking unless `raw`.
int RunExtract(const ExtractArgs& args, Output& io);

// Reads the chosen entries as an unpacking save would, writing nothing; one
// line per failing entry and a closing summary on `out`.
int RunTest(const TestArgs& args, Output& io);

// Writes the chosen entries' data, one after the other, to `out`.
int RunCat(const CatArgs& args, Output& io);

// Opens `archive` and loads its catalog into LODCat, and returns the open
// archive: every entry a command reads is read from the file its catalog
// came from, however the path changes meanwhile. On failure writes the
// message the window would show and returns null.
std::unique_ptr<lod::ArchiveReader> LoadArchive(const std::string& archive, std::ostream& err);

}  // namespace zorvik::cli
