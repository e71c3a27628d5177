// The chosen entries of an extract, each prepared (read, inflated, written
// to a hidden temporary file) by the workers or by the main thread, and
// committed under its name by the main thread strictly in catalog order. So
// the files, and where a failure stops the run, are those of a serial run
// whatever the number of threads, on an archive that does not change. One
// that changes fails every entry not yet committed: each entry read ahead is
// checked once more right before its commit, so every file written was read
// from the unchanged archive; a serial run, which reads each entry right
// before its commit, may have written more of them before the change came.
//
// Limits must not make a difference either: the entries held ahead never
// outnumber the files the process may still open, and an entry that fails
// for want of descriptors or of disk space, which the entries held ahead may
// have taken, is prepared again once nothing is held ahead, so that it fails
// only where a serial run fails.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/extract.h"
#include "cli/commands.h"
#include "cli/extract/outcome.h"
#include "cli/extract/runs.h"
#include "cli/extract/workers.h"

namespace zorvik::cli::extraction {

// Where the files go and how the work is shared.
struct Plan {
  std::string folder;  // ends in '/'
  std::size_t ahead;   // entries the workers may hold beyond the last commit
  unsigned jobs;       // threads that prepare; one: the main thread alone
};

// Makes the folder if it is missing and shares the work on `count` entries;
// nothing, after its message, when the folder cannot be made.
std::optional<Plan> MakePlan(const ExtractArgs& args, std::size_t count, std::ostream& err);

// What the last check for a change of the archive before a commit found.
// The entries of a run are checked once, at the first of them committed.
struct RunCheck {
  std::size_t run = kNoRun;  // the run of the last entry checked
  std::exception_ptr changed;  // what its check found
};

// The chosen entries, each prepared (by the workers, or here right before
// its commit) and committed, in catalog order. An entry that failed for want
// of room while entries were held ahead is prepared again with nothing held
// ahead, as a serial run would prepare it, so that it fails only where a
// serial run fails.
class Committer {
 public:
  Committer(const lod::ArchiveReader& reader, const std::vector<std::size_t>& chosen,
            const ExtractArgs& args, const Plan& plan);
  Committer(const Committer&) = delete;
  Committer& operator=(const Committer&) = delete;

  // Commits the k-th chosen entry, named `name`; taken in increasing order.
  Outcome Next(std::size_t k, const std::string& name);

 private:
  Outcome Prepare(std::size_t k);
  Outcome Commit(Outcome o, const std::string& name, bool readAhead);

  const lod::ArchiveReader& reader_;
  const std::vector<std::size_t>& chosen_;
  const ExtractArgs& args_;
  const std::string folder_;
  Runs runs_;
  RunCheck check_;  // the last check before a commit
  std::optional<Workers> workers_;  // last: its threads call Prepare
};

}  // namespace zorvik::cli::extraction
