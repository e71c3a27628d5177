// What preparing and committing one entry came to, and what a failure
// lacked: the one value that passes from a worker to the commit and from the
// commit to the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>

#include "archive/extract.h"

namespace zorvik::cli::extraction {

// What a failure lacked. The entries held ahead, or the workers, may have
// taken the file descriptors or the disk space (kRoom) or the memory
// (kMemory) that an entry failed for want of.
enum class Shortage { kNone, kRoom, kMemory };

constexpr std::size_t kNoRun = SIZE_MAX;

// What preparing and committing one entry came to.
struct Outcome {
  enum class Kind { kPrepared, kRefused, kExists, kFailed };
  Kind kind = Kind::kFailed;
  std::optional<lod::PreparedEntry> prepared;
  std::exception_ptr error;
  Shortage shortage = Shortage::kNone;  // what `error` lacked
  // The run (Runs) whose bytes the entry was prepared from, if any.
  std::size_t run = kNoRun;

  // Keeps the failure being handled, with what it lacked: call it only in a
  // catch block.
  void Fail();
};

}  // namespace zorvik::cli::extraction
