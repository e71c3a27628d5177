#include "cli/extract/workers.h"

#include <new>
#include <system_error>

#include "archive/io/process.h"

namespace zorvik::cli::extraction {

Workers::Workers(unsigned jobs, std::size_t ahead, std::size_t total,
                 std::function<Outcome(std::size_t)> prepare)
    : prepare_(std::move(prepare)), total_(total), ahead_(ahead), slots_(ahead_) {
  lod::io::StartWithSignalsHeldBack([&] {
    try {
      threads_.reserve(jobs);
      for (unsigned t = 0; t < jobs; ++t) threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      // No more threads (address space, a process limit): go on with those.
    } catch (const std::bad_alloc&) {
    }
  });
}

Workers::~Workers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

Outcome Workers::Take(std::size_t k) {
  std::unique_lock lock(mutex_);
  std::optional<Outcome>& slot = slots_[k % ahead_];
  taking_ = true;
  done_.wait(lock, [&] { return slot.has_value(); });
  taking_ = false;
  Outcome o = std::move(*slot);
  slot.reset();
  taken_ = k + 1;
  // Idle workers are woken once half the ring is free again, not for each
  // entry taken: on tiny entries the wake-ups would cost more than the
  // work. Until then the entries handed out are ready or being prepared.
  const bool wake = idle_ > 0 && taken_ + ahead_ - next_ >= (ahead_ + 1) / 2;
  lock.unlock();
  if (wake) wake_.notify_all();
  return o;
}

void Workers::Pause() {
  std::unique_lock lock(mutex_);
  paused_ = true;
  done_.wait(lock, [&] { return busy_ == 0; });
  for (std::optional<Outcome>& slot : slots_) slot.reset();
  next_ = taken_;
}

void Workers::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  wake_.notify_all();
}

void Workers::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!stop_ && (paused_ || next_ >= total_ || next_ >= taken_ + ahead_)) {
      ++idle_;
      wake_.wait(lock);
      --idle_;
    }
    if (stop_) return;
    const std::size_t k = next_++;
    ++busy_;
    lock.unlock();
    Outcome o = prepare_(k);
    lock.lock();
    slots_[k % ahead_] = std::move(o);
    --busy_;
    if (taking_ || (paused_ && busy_ == 0)) done_.notify_all();
  }
}

}  // namespace zorvik::cli::extraction
