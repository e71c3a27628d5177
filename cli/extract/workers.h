// Entries prepared by worker threads, handed out in catalog order. Workers
// stay a few entries per thread ahead of the one taken last, which bounds
// the temporary files open at once and the memory held. A thread the system
// refuses leaves the work to those that started.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/extract/outcome.h"

namespace zorvik::cli::extraction {

class Workers {
 public:
  // Starts up to `jobs` threads, which prepare at most `ahead` entries beyond
  // the last one taken; fewer threads when the system refuses more.
  Workers(unsigned jobs, std::size_t ahead, std::size_t total,
          std::function<Outcome(std::size_t)> prepare);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // False when not a single thread started.
  bool Running() const { return !threads_.empty(); }

  // Waits for entry k (taken in increasing order) and hands it over.
  Outcome Take(std::size_t k);

  // Stops the workers and drops every entry prepared beyond the last one
  // taken, with its temporary file: nothing is held ahead until Resume(),
  // which prepares those entries again.
  void Pause();
  void Resume();

 private:
  void Run();

  std::function<Outcome(std::size_t)> prepare_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::size_t total_;
  const std::size_t ahead_;
  // Entry k waits in slot k % ahead_: no worker is ever a whole ring ahead.
  std::vector<std::optional<Outcome>> slots_;
  std::size_t next_ = 0, taken_ = 0;
  std::size_t busy_ = 0;  // entries being prepared right now
  std::size_t idle_ = 0;  // workers waiting for room
  bool taking_ = false;   // the main thread waits for an entry
  bool paused_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zorvik::cli::extraction
