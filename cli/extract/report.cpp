/*
 * Writes extract's messages to the error stream and counts the failures that decide the exit
 * status. Progress and messages share that stream, so each message first wipes the progress line.
 * SharedNames picks the entries whose names Tell has to remember.
 */
#include "cli/extract/report.h"

#include <algorithm>

#include "archive/catalog.h"

namespace zorvik::cli::extraction {

void Progress::Show(std::size_t done, const std::string& label) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The limit holds only while a line is on screen: after Clear the next label shows at once. A
  // label that comes too early is dropped, not delayed.
  if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  err_ << "\r\033[K[" << done + 1 << '/' << total_ << "] " << Shorten(label, 60) << std::flush;
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  err_ << "\r\033[K" << std::flush;
  shown_ = false;
}

std::vector<bool> SharedNames(const std::vector<std::size_t>& chosen) {
  std::vector<std::size_t> order(chosen);
  const auto byName = [](std::size_t a, std::size_t b) {
    return lod::LODCat.Name(a) < lod::LODCat.Name(b);
  };
  // Sorting puts equal names side by side, so comparing neighbours finds them: if entries 4, 7 and
  // 9 are named b, a and b, then 4 and 9 end up adjacent and both are flagged.
  std::sort(order.begin(), order.end(), byName);
  std::vector<bool> shared(lod::LODCat.size(), false);
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (lod::LODCat.Name(order[k - 1]) != lod::LODCat.Name(order[k])) continue;
    shared[order[k - 1]] = true;
    shared[order[k]] = true;
  }
  return shared;
}

void Report::Next(std::size_t k, std::size_t index, const std::string& name) {
  if (io_.progress) progress_.Show(k, EntryLabel(index, name));  // the label only when shown
}

bool Report::Tell(std::size_t index, const std::string& name, const Outcome& o) {
  switch (o.kind) {
    case Outcome::Kind::kRefused:
      Say("warning: " + QuotedEntry(index, name) + " skipped: the name could leave the folder");
      return true;
    case Outcome::Kind::kExists:
      Say("warning: " + QuotedEntry(index, name) + " skipped: a file of that name exists");
      return true;
    case Outcome::Kind::kPrepared:
    case Outcome::Kind::kFailed:
      break;
  }
  if (o.error) {
    Say(EntryLabel(index, name) + ": " + ErrorText(o.error));
    ++failures_;
    return false;
  }
  if (!shared_[index]) return true;
  // emplace keeps the first entry of a name: with 2, 5 and 9 alike, 5 is said to replace 2, and 9
  // passes in silence because warned_ already holds the name.
  const auto [first, isNew] = written_.emplace(name, index);
  if (!isNew && warned_.insert(name).second)
    Say("warning: " + QuotedEntry(index, name) + " (entry " + std::to_string(index) +
        ") replaces entry " + std::to_string(first->second) + " of the same name");
  return true;
}

int Report::Finish() {
  progress_.Clear();
  if (failures_ == 0) return kSuccess;
  WriteError(io_.err, std::to_string(failures_) + " of " + Entries(total_) + " failed");
  return kFailure;
}

void Report::Say(const std::string& message) {
  progress_.Clear();
  WriteError(io_.err, message);
}

}  // namespace zorvik::cli::extraction
