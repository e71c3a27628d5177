// Setting up the process for the file layer: what a signal or a resource
// limit does to the files being written.
#pragma once

#include <cstddef>
#include <functional>

namespace lod::io {

// Sets up the process for writing output files safely; main() calls it once
// before any other thread starts. A write past a file-size limit then fails
// with "Disk full" instead of killing the process, and an interrupt, a
// termination request or a hang-up removes the named temporary files being
// written (however many) before the process ends with that signal's usual
// status.
void InstallSignalHandling();

// Runs `start` with the signals that InstallSignalHandling handles held back
// from the calling thread; threads that `start` starts inherit that and keep
// it, so the handler only ever runs on the threads that started before.
// Worker threads are started this way. Just runs `start` on Windows.
void StartWithSignalsHeldBack(const std::function<void()>& start);

// How many more files this process may open at once, less a few kept for the
// program's own use (its archive, listing a folder, committing a file): 0 when
// that leaves none; SIZE_MAX where the system sets no limit. Counted from
// the system's list of open descriptors where it has one (Linux), so the
// cost does not grow with the limit.
std::size_t OpenFileBudget();

}  // namespace lod::io
