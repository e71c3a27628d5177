// The named temporary files that output files are written to on POSIX
// systems: their names, their creation where a signal can still find them,
// and the sweep of the ones a killed process left behind.
#pragma once

#include <functional>
#include <string>

namespace lod::io {

// Picks a free temporary name in `folder` and calls `make` with it until it
// succeeds (0 or more) or fails otherwise than with EEXIST (-1, errno set).
// `tempPath` is left holding the name taken, or empty; `slot` its place for
// the signal handlers, claimed before the file exists.
int CreateTemp(std::string& tempPath, void*& slot, const std::string& folder,
               const std::function<int(const std::string&)>& make);

// Gives up the place `slot` that CreateTemp claimed; the file is no longer
// removed on a signal. Does nothing for nullptr, and sets `slot` to nullptr.
void ReleaseTemp(void*& slot);

// Locks the temporary file open as `fd` for its whole life, so that no sweep
// takes it. False with errno EEXIST when a sweep got to the new name first
// (it has the file, or has removed it): the caller picks another name. A file
// system without locks leaves the file unlocked, and the sweeps there cannot
// lock it either.
bool LockTemp(int fd);

// Temporary files left behind (by a process killed outright, or a power cut)
// are removed the first time this process writes into their folder.
void RemoveStaleTemps(const std::string& folder);

// The handler of a signal that ends the process: removes the temporary files
// being written, then lets the signal end the process as it would have (the
// handler is installed with SA_RESETHAND).
extern "C" void RemoveTempsAndDie(int sig);

}  // namespace lod::io
