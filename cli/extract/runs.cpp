/*
 * Groups neighbouring small entries into runs and shares each run's bytes between threads. The
 * constructor fixes the runs; Get reads one on demand with the mutex released, while a slot marked
 * as being read makes other threads wait for it.
 */
#include "cli/extract/runs.h"

#include <algorithm>

#include "archive/catalog.h"

namespace zorvik::cli::extraction {

Runs::Runs(const lod::ArchiveReader& reader, const std::vector<std::size_t>& chosen, std::size_t keep)
    : reader_(reader), keep_(std::max<std::size_t>(keep, 1)), of_(chosen.size(), kNone) {
  for (std::size_t k = 0; k < chosen.size();) {
    std::size_t end = k + 1;
    while (end < chosen.size() && lod::EntryRun::Joins(reader, lod::LODCat[chosen[k]].Position,
                                                       lod::LODCat[chosen[end - 1]],
                                                       lod::LODCat[chosen[end]]))
      ++end;
    // A lone entry gets no span: if only the first three of four entries join, of_ becomes 0, 0,
    // 0, kNone.
    if (end - k > 1) {
      const lod::TLODCatRec& last = lod::LODCat[chosen[end - 1]];
      spans_.push_back({lod::LODCat[chosen[k]].Position, lod::EntryRun::SmallSpan(reader, last)->to});
      std::fill(of_.begin() + static_cast<std::ptrdiff_t>(k), of_.begin() + static_cast<std::ptrdiff_t>(end),
                static_cast<std::uint32_t>(spans_.size() - 1));
    }
    k = end;
  }
}

std::shared_ptr<const lod::EntryRun> Runs::Get(std::size_t run) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Looked up again after each wait, since the run may have been evicted before this thread got
    // the lock back.
    Slot* slot = Find(run);
    if (slot == nullptr) break;
    if (!slot->reading) return slot->bytes;
    read_.wait(lock);
  }
  if (slots_.size() >= keep_) {
    // The oldest run not being read goes; workers move forward through
    // the runs, and one needed again is simply read again.
    auto oldest = slots_.end();
    for (auto it = slots_.begin(); it != slots_.end(); ++it)
      if (!it->reading && (oldest == slots_.end() || it->run < oldest->run)) oldest = it;
    if (oldest != slots_.end()) slots_.erase(oldest);
  }
  slots_.push_back({run, nullptr, true});
  lock.unlock();
  std::shared_ptr<const lod::EntryRun> bytes;
  try {
    bytes = std::make_shared<const lod::EntryRun>(reader_, spans_[run]);
  } catch (...) {
  }
  lock.lock();
  // Other threads may have added or erased slots during the read, so an earlier pointer could
  // dangle. The slot is still there, because one being read is not evicted.
  Slot* slot = Find(run);
  // After a failed read this is null, which later callers get without another try while the slot
  // stays.
  slot->bytes = bytes;
  slot->reading = false;
  read_.notify_all();
  return bytes;
}

Runs::Slot* Runs::Find(std::size_t run) {
  for (Slot& s : slots_)
    if (s.run == run) return &s;
  return nullptr;
}

}  // namespace zorvik::cli::extraction
