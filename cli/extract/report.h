// What the user is told while extract runs: the progress line, a warning for
// each entry skipped or written over, a line for each failure, and at the end
// how many failed.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/extract/outcome.h"

namespace zorvik::cli::extraction {

// The progress line: rewritten in place on a terminal, at most ten times a
// second so that small entries do not wait for the screen.
class Progress {
 public:
  Progress(std::ostream& err, bool enabled, std::size_t total)
      : err_(err), enabled_(enabled), total_(total) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(std::size_t done, const std::string& label);
  // Before any other text on the same stream, and at the end.
  void Clear();

 private:
  std::ostream& err_;
  bool enabled_;
  std::size_t total_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// Which of the chosen entries share their name with another chosen entry:
// only those are remembered while writing, so that a large catalog of
// distinct names costs no more memory than a flag per entry. Equal stored
// bytes are equal decoded names, since every byte decodes to a character of
// its own.
std::vector<bool> SharedNames(const std::vector<std::size_t>& chosen);

class Report {
 public:
  Report(Output& io, std::size_t total, std::vector<bool> shared)
      : io_(io), total_(total), progress_(io.err, io.progress, total), shared_(std::move(shared)) {}

  // Entry `index`, the k-th chosen, is next.
  void Next(std::size_t k, std::size_t index, const std::string& name);

  // Tells what the entry came to; false for a failure.
  bool Tell(std::size_t index, const std::string& name, const Outcome& o);

  // The exit status, after the count of failures if there were any.
  int Finish();

 private:
  void Say(const std::string& message);

  Output& io_;
  const std::size_t total_;
  Progress progress_;
  // Which entries share their name with another chosen one (SharedNames),
  // and for each such name the first entry written to it.
  const std::vector<bool> shared_;
  std::map<std::string, std::size_t> written_;
  std::set<std::string> warned_;
  std::size_t failures_ = 0;
};

}  // namespace zorvik::cli::extraction
