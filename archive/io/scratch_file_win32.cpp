/*
 * Creates a scratch file that the system deletes on close, then writes and reads it through a
 * single handle. The share mode of 0 keeps others from opening the file meanwhile. A failed
 * create, write or read goes through ThrowScratch, except that a taken name makes the constructor
 * try the next one.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "archive/errors.h"
#include "archive/io/internal/system_win32.h"
#include "archive/io/scratch_file.h"
#include "archive/io/temporary_folder.h"
#include "archive/io/utf8.h"

namespace lod::io {
namespace {

// The failure `err` of the temporary folder `folder`, in words.
[[noreturn]] void ThrowScratch(DWORD err, const std::string& folder) {
  throw TemporaryFolderError(
      folder, CodeFor(err),
      err == ERROR_PATH_NOT_FOUND || err == ERROR_FILE_NOT_FOUND || err == ERROR_DIRECTORY);
}

}  // namespace

ScratchFile::ScratchFile() : folder_(TemporaryFolder()), handle_(Value(INVALID_HANDLE_VALUE)) {
  const std::wstring folder = Widen(folder_) + L"\\";
  static std::atomic<unsigned> counter{0};
  for (;;) {
    // The process id separates running processes, and the shared atomic counter separates the
    // files of one process, also across threads. Process 1234 tries zorvik-scratch-1234-0.tmp
    // first, then zorvik-scratch-1234-1.tmp.
    const std::wstring path = folder + L"zorvik-scratch-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(counter.fetch_add(1)) + L".tmp";
    // The system removes the file when its handle closes, however the
    // process ends.
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                   nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = Value(h);
      return;
    }
    const DWORD err = ::GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) ThrowScratch(err, folder_);
  }
}

ScratchFile::~ScratchFile() { ::CloseHandle(Handle(handle_)); }

void ScratchFile::Write(const void* data, std::size_t n) {
  const auto* in = static_cast<const unsigned char*>(data);
  while (n > 0) {
    // WriteFile takes a 32-bit length, so a larger buffer goes out in pieces of at most
    // kMaxTransfer bytes.
    const DWORD want = static_cast<DWORD>(std::min(n, kMaxTransfer));
    DWORD put = 0;
    if (!::WriteFile(Handle(handle_), in, want, &put, nullptr)) ThrowScratch(::GetLastError(), folder_);
    // Without this, a successful write of 0 bytes would leave n unchanged and the loop would
    // repeat.
    if (put == 0) ThrowScratch(ERROR_DISK_FULL, folder_);
    in += put;
    n -= put;
  }
}

std::size_t ScratchFile::Read(std::uint64_t offset, void* buffer, std::size_t n) const {
  DWORD err = 0;
  const std::size_t done = ReadAt(Handle(handle_), offset, buffer, n, err);
  if (err != 0) ThrowScratch(err, folder_);
  return done;
}

}  // namespace lod::io
