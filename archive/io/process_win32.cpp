#include "archive/io/process.h"

#include <cstdint>

namespace lod::io {

// No file-size signal, and a console interrupt ends the process by a path
// that runs no handlers of ours.
void InstallSignalHandling() {}

void StartWithSignalsHeldBack(const std::function<void()>& start) { start(); }

// A process may hold millions of handles.
std::size_t OpenFileBudget() { return SIZE_MAX; }

}  // namespace lod::io
