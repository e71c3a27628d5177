#include "window/preview/DecodeWorkers.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace window {

namespace {

// Never destroyed: a worker abandoned in a decoder may end while the
// program's statics go.
struct Workers {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
  std::function<void(const std::atomic<bool>&)> gate;
};

Workers& TheWorkers() {
  static Workers* workers = new Workers;
  return *workers;
}

}  // namespace

void StartWorker(std::function<void()> work) {
  Workers& w = TheWorkers();
  {
    std::lock_guard lock(w.mutex);
    ++w.running;
  }
  try {
    std::thread([work = std::move(work), &w]() mutable {
      try {
        work();
      } catch (...) {
        // A worker's failure is its result: nothing leaves the thread.
      }
      work = nullptr;  // what it held goes before it counts as ended
      std::lock_guard lock(w.mutex);
      --w.running;
      w.ended.notify_all();
    }).detach();
  } catch (...) {
    std::lock_guard lock(w.mutex);
    --w.running;
    throw;
  }
}

bool WorkersEnded(std::chrono::milliseconds wait) {
  Workers& w = TheWorkers();
  std::unique_lock lock(w.mutex);
  return w.ended.wait_for(lock, wait, [&] { return w.running == 0; });
}

int EndWithWorkers(int status, std::chrono::milliseconds wait) {
  if (WorkersEnded(wait)) return status;
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void SetDecodeGate(std::function<void(const std::atomic<bool>& stop)> gate) {
  Workers& w = TheWorkers();
  std::lock_guard lock(w.mutex);
  w.gate = std::move(gate);
}

void PassDecodeGate(const std::atomic<bool>& stop) {
  std::function<void(const std::atomic<bool>&)> gate;
  {
    Workers& w = TheWorkers();
    std::lock_guard lock(w.mutex);
    gate = w.gate;
  }
  if (gate) gate(stop);
}

}  // namespace window
