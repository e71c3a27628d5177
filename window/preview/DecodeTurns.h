// One decode of a preview's picture at a time, off the window's thread:
// which look's decode runs, which waits, and whether a result that comes
// back is still wanted. A face runs each decode on a worker of its own
// (window/preview/DecodeWorkers.h) and posts its result back to the
// window's thread, where this decides.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace window {

// What a worker is handed: the look it decodes for, and the flag set once
// its result is no longer wanted. Our PCX decoder stops between rows when it
// is set; a platform decoder runs on to its end, and its result is dropped.
struct DecodeJob {
  std::uint64_t ticket = 0;
  std::shared_ptr<std::atomic<bool>> stop;
};

class DecodeTurns {
 public:
  // A new look whose picture is to be decoded. Every earlier look is no
  // longer wanted, and a decode that runs is told to stop. Returns the new
  // look's ticket; its decode starts when next() hands it out: at once when
  // none runs, else once the running one has ended. Two decodes side by side
  // would hold twice the picture's memory bound.
  std::uint64_t request();
  // A new look that needs no decode (text, hex), the preview closed or
  // another archive loaded: no decode's result is wanted any more, and none
  // waits.
  void discard();
  // The decode to start now, handed out once: the latest look's, while it
  // waits and no other runs.
  std::optional<DecodeJob> next();
  // The decode of `ticket` has ended and its result reached the window's
  // thread: true when it is the latest look's, to be shown; false when the
  // result is to be dropped. Call next() after it.
  bool finished(std::uint64_t ticket);

  // A worker runs (a decode started and not yet finished).
  bool running() const { return running_.has_value(); }
  // The latest look waits for its decode to start.
  bool waiting() const { return waiting_; }
  // The latest look waits for its picture: its decode waits or runs. A
  // decode left running for an earlier look does not count.
  bool awaited() const { return waiting_ || (running_ && running_->ticket == latest_); }
  // The latest look's ticket; 0 before any.
  std::uint64_t latest() const { return latest_; }

 private:
  std::uint64_t latest_ = 0;
  bool waiting_ = false;
  std::optional<DecodeJob> running_;
};

// Where a worker leaves its result for the window. The worker holds it
// with the window, so whichever goes last frees it: a result that finds
// the window gone goes with its worker.
template <class Result>
class DecodeMailbox {
 public:
  // From the worker: leaves `result` of `ticket` and calls `notify`, which
  // posts a call to the window's thread, while the window cannot go; after
  // close() it drops the result.
  void deliver(std::uint64_t ticket, Result result, const std::function<void()>& notify) {
    std::unique_lock lock(mutex_);
    if (closed_) {
      lock.unlock();
      return;  // `result` goes here, on the worker's thread
    }
    slot_.emplace(ticket, std::move(result));
    notify();
  }
  // On the window's thread: the result of `ticket`, once.
  std::optional<Result> take(std::uint64_t ticket) {
    std::lock_guard lock(mutex_);
    if (!slot_ || slot_->first != ticket) return std::nullopt;
    std::optional<Result> result(std::move(slot_->second));
    slot_.reset();
    return result;
  }
  // The window goes: later results are dropped by their workers. Returns
  // a result left and not taken, for the caller to drop outside the lock.
  std::optional<Result> close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    std::optional<Result> left;
    if (slot_) left.emplace(std::move(slot_->second));
    slot_.reset();
    return left;
  }

 private:
  std::mutex mutex_;
  bool closed_ = false;
  std::optional<std::pair<std::uint64_t, Result>> slot_;
};

}  // namespace window
