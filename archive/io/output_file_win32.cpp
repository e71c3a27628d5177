#include <windows.h>

#include <algorithm>
#include <atomic>

#include "archive/errors.h"
#include "archive/io/internal/system_win32.h"
#include "archive/io/output_file.h"
#include "archive/io/utf8.h"

namespace lod::io {

// Windows has no unnamed files: the temporary file always has a name.
void ForceNamedTemporaryFiles(bool) {}

OutputFile::OutputFile(const std::string& finalPath, const FileId& mustNotBe)
    : finalPath_(finalPath), handle_(Value(INVALID_HANDLE_VALUE)) {
  const std::wstring target = NativePath(finalPath);
  const DWORD attrs = ::GetFileAttributesW(target.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    // Opened without any access only to learn which file the name reaches;
    // through a link, that is the link's target, as the archive's would be.
    const HANDLE h = ::CreateFileW(target.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      FileId id;
      try {
        id = IdOf(h);
      } catch (...) {
        ::CloseHandle(h);
        throw;
      }
      ::CloseHandle(h);
      if (id == mustNotBe) throw EInOutError(kAccessDenied, "Output file is the archive being read");
    }
    if ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) throw EInOutError(kAccessDenied);
    if ((attrs & FILE_ATTRIBUTE_READONLY) != 0) throw EInOutError(kAccessDenied);
  } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
    ThrowLastError();
  }

  // The temporary file goes beside the final name, on the same volume, so
  // that the move at the end is a rename.
  static std::atomic<unsigned> counter{0};
  const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
  for (;;) {
    const std::wstring temp = folder + L".zorvik-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(counter.fetch_add(1)) + L".tmp";
    const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = Value(h);
      tempPath_ = Narrow(temp);  // already full, and prefixed when long
      // Marked for deletion from the start, so that however the process ends
      // before Commit (Ctrl-C, a crash, being killed), the system removes
      // the file when its handle closes; Commit takes the mark back. Where
      // the file system has no such mark, the destructor removes the file.
      FILE_DISPOSITION_INFO remove{TRUE};
      deletePending_ = ::SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove) != 0;
      return;
    }
    const DWORD err = ::GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) throw EInOutError(CodeFor(err));
  }
}

OutputFile::~OutputFile() {
  if (committed_) return;
  if (Handle(handle_) != INVALID_HANDLE_VALUE) ::CloseHandle(Handle(handle_));
  if (!tempPath_.empty()) ::DeleteFileW(Widen(tempPath_).c_str());
}

void OutputFile::Write(const void* data, std::size_t n) {
  const auto* in = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const DWORD want = static_cast<DWORD>(std::min(n, kMaxTransfer));
    DWORD put = 0;
    if (!::WriteFile(Handle(handle_), in, want, &put, nullptr)) ThrowLastError();
    if (put == 0) throw EInOutError(kDiskFull);
    in += put;
    n -= put;
  }
}

void OutputFile::Commit() { Finish(true); }

bool OutputFile::CommitIfFree() { return Finish(false); }

bool OutputFile::Finish(bool replace) {
  const HANDLE h = Handle(handle_);
  if (deletePending_) {
    FILE_DISPOSITION_INFO keep{FALSE};
    if (!::SetFileInformationByHandle(h, FileDispositionInfo, &keep, sizeof keep)) ThrowLastError();
    deletePending_ = false;
  }
  handle_ = Value(INVALID_HANDLE_VALUE);
  if (!::CloseHandle(h)) ThrowLastError();
  // Replaces a file or a link of that name; a link's target is left alone.
  // Without replacing, the move fails when anything has the name.
  if (!::MoveFileExW(Widen(tempPath_).c_str(), NativePath(finalPath_).c_str(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD err = ::GetLastError();
    if (!replace && (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)) return false;
    throw EInOutError(CodeFor(err));
  }
  committed_ = true;
  return true;
}

}  // namespace lod::io
