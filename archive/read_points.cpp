/*
 * Shares one process-wide hook between threads through an atomic pointer.
 */
#include "archive/read_points.h"

#include <atomic>

namespace lod::testing {
namespace {
std::atomic<ReadHook> hook{nullptr};
}  // namespace

void SetReadHook(ReadHook h) { hook.store(h, std::memory_order_release); }

void AtReadPoint(ReadPoint point, std::uint32_t position) {
  // Loaded once, so the pointer tested is the pointer called.
  if (const ReadHook h = hook.load(std::memory_order_acquire)) h(point, position);
}

}  // namespace lod::testing
