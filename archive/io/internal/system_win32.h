// What the Windows file layer's parts share: the user's code for a system
// error, full wide paths, a file's identity and stamp, reading at an offset.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/io/input_file.h"

namespace lod::io {

// The code that the user sees for the system's error `err`.
int CodeFor(DWORD err);

// Captures the error of the call that has just failed and raises it.
[[noreturn]] void ThrowLastError();

inline HANDLE Handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
inline std::intptr_t Value(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

// The full path of `path` as the wide API takes it. The full path is what the
// system would make of the name anyway; one too long for the plain form gets
// the \\?\ prefix, which lifts the 260-character limit.
std::wstring NativePath(const std::string& path);

BY_HANDLE_FILE_INFORMATION InfoOf(HANDLE h);
FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info);
FileId IdOf(HANDLE h);
// The size and the last-write time come in the same call as the identity.
FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info);

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take at most this many bytes per call.
inline constexpr std::size_t kMaxTransfer = 1u << 30;

// Reads up to n bytes at offset; fewer only at the end of the file. A failure
// returns what was read, with `err` set to the system's code.
std::size_t ReadAt(HANDLE h, std::uint64_t offset, void* buffer, std::size_t n, DWORD& err);

}  // namespace lod::io
