// What the POSIX file layer's parts share: the user's code for a system
// error, the file's identity and stamp from a stat, and reading at an offset.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/io/input_file.h"

namespace lod::io {

// The folder that holds `path`: "." for a bare name.
std::string ParentOf(const std::string& path);

// The code that the user sees for the system's error `err` on `path`.
int CodeFor(int err, const std::string& path);

// Captures errno at the failed call and raises it.
[[noreturn]] void ThrowErrno(const std::string& path);

FileStamp StampOf(const struct stat& st);
FileId IdOf(const struct stat& st);

inline int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Reads up to n bytes at offset; fewer only at the end of the file. A failure
// returns what was read, with `err` set to errno.
std::size_t ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t n, int& err);

}  // namespace lod::io
