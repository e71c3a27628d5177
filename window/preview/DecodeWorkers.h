// The threads that decode previews' pictures: started detached and counted,
// so that the program, as it ends, knows whether one is still inside a
// decoder. A worker holds no file and writes nothing but its own result;
// one inside a platform's decoder cannot be stopped, and is abandoned.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace window {

// Runs `work` on a thread of its own, detached. Throws std::system_error
// when no thread can be had.
void StartWorker(std::function<void()> work);

// Waits at most `wait` for every worker to end: true when none runs. The
// program's end asks this once its windows have gone; while a worker still
// runs, it ends at once (std::_Exit) rather than run static destructors and
// unload the toolkit's plugins under the worker.
bool WorkersEnded(std::chrono::milliseconds wait);

// Ends the program with `status` as main's return would, or at once without
// static destructors while a worker still runs after `wait`. Flushes the
// standard streams first. Returns `status` when no worker runs.
int EndWithWorkers(int status, std::chrono::milliseconds wait = std::chrono::milliseconds(100));

// Tests hold a decode here to see the window while it runs: every worker
// calls the gate, if one is set, before it decodes, with its stop flag.
void SetDecodeGate(std::function<void(const std::atomic<bool>& stop)> gate);
void PassDecodeGate(const std::atomic<bool>& stop);

}  // namespace window
