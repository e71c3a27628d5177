// Runs of small chosen entries that lie one after another in the archive,
// each read with one call (lod::EntryRun) by whichever thread needs it first
// and kept while the entries after it are prepared. Where the runs begin and
// end follows from the catalog alone, so they are the same whatever the
// number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "archive/extract.h"
#include "cli/extract/outcome.h"

namespace zorvik::cli::extraction {

class Runs {
 public:
  // Keeps the bytes of up to `keep` runs at once (at most 256 KiB each).
  Runs(const lod::ArchiveReader& reader, const std::vector<std::size_t>& chosen, std::size_t keep);
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;

  // The run of the k-th chosen entry; kNoRun for an entry read on its own.
  std::size_t Of(std::size_t k) const { return of_[k] == kNone ? kNoRun : of_[k]; }

  // The bytes of run `run`, read now unless they are at hand or another
  // thread is reading them; null when the read failed, and then each entry
  // of the run is read on its own, to fail or not as it would alone.
  std::shared_ptr<const lod::EntryRun> Get(std::size_t run);

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Slot {
    std::size_t run;
    std::shared_ptr<const lod::EntryRun> bytes;
    bool reading;
  };
  Slot* Find(std::size_t run);

  const lod::ArchiveReader& reader_;
  const std::size_t keep_;
  std::vector<std::uint32_t> of_;  // each chosen entry's run, or kNone
  std::vector<lod::EntryRun::Span> spans_;
  std::mutex mutex_;
  std::condition_variable read_;
  std::vector<Slot> slots_;
};

}  // namespace zorvik::cli::extraction
