/*
 * Does the Windows side of the file layer: error codes, full path names, file identities and
 * stamps, and positioned reads. Failures of the path and information calls leave through
 * ThrowLastError, while ReadAt reports its error to the caller.
 */
#include "archive/io/internal/system_win32.h"

#include <algorithm>

#include "archive/errors.h"
#include "archive/io/utf8.h"

namespace lod::io {

int CodeFor(DWORD err) {
  switch (err) {
    case ERROR_HANDLE_EOF: return kReadBeyondEnd;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kDiskFull;
    default: return static_cast<int>(err);
  }
}

[[noreturn]] void ThrowLastError() { throw EInOutError(CodeFor(::GetLastError())); }

std::wstring NativePath(const std::string& path) {
  const std::wstring wide = Widen(path);
  // A NUL inside would cut the name short at c_str() and name another file.
  if (wide.empty() || wide.find(L'\0') != std::wstring::npos) throw EInOutError(kInvalidFilename);
  // With no buffer the call returns the size including the closing NUL; the second call returns
  // the length without it, hence the resize.
  DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) ThrowLastError();
  std::wstring full(n, L'\0');
  n = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) ThrowLastError();
  full.resize(n);
  // Room for the temporary file's longer name beside it.
  constexpr std::size_t kPlainLimit = MAX_PATH - 40;
  // The limit is 260 - 40 = 220 characters. The "\\?\" prefix turns off the system's path parsing,
  // so it goes only before a path already made full.
  if (full.size() < kPlainLimit || full.rfind(L"\\\\?\\", 0) == 0) return full;
  // "\\server\share\a" becomes "\\?\UNC\server\share\a"; substr(2) drops the two leading
  // backslashes.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

BY_HANDLE_FILE_INFORMATION InfoOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) ThrowLastError();
  return info;
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

FileId IdOf(HANDLE h) { return IdOf(InfoOf(h)); }

// The 64-bit write time already counts 100 ns units, so the last field stays 0.
FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  const auto wide = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
  return FileStamp{wide(info.nFileSizeHigh, info.nFileSizeLow),
                   static_cast<std::int64_t>(wide(info.ftLastWriteTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime)),
                   0};
}

std::size_t ReadAt(HANDLE h, std::uint64_t offset, void* buffer, std::size_t n, DWORD& err) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  err = 0;
  while (done < n) {
    const std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    // ReadFile takes a 32-bit count, so a large n is read in pieces of at most kMaxTransfer bytes,
    // each at its own offset.
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
    DWORD got = 0;
    if (!::ReadFile(h, out + done, want, &got, &where)) {
      if (::GetLastError() != ERROR_HANDLE_EOF) err = ::GetLastError();  // EOF: a read at or past the end
      break;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace lod::io
