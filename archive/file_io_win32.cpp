// The file layer on Windows. Paths arrive as UTF-8 and go to the wide API, so
// every name the file system can hold is reachable; failures carry the
// system's own error codes.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/errors.h"
#include "archive/file_io.h"
#include "archive/folders.h"

namespace lod::io {
namespace {

// The code that the user sees for the system's error `err`.
int CodeFor(DWORD err) {
  switch (err) {
    case ERROR_HANDLE_EOF: return kReadBeyondEnd;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kDiskFull;
    default: return static_cast<int>(err);
  }
}

// Captures the error of the call that has just failed and raises it.
[[noreturn]] void ThrowLastError() { throw EInOutError(CodeFor(::GetLastError())); }

HANDLE Handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t Value(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

// The full path of `path` as the wide API takes it. The full path is what the
// system would make of the name anyway; one too long for the plain form gets
// the \\?\ prefix, which lifts the 260-character limit.
std::wstring NativePath(const std::string& path) {
  const std::wstring wide = Widen(path);
  if (wide.empty() || wide.find(L'\0') != std::wstring::npos) throw EInOutError(kInvalidFilename);
  DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) ThrowLastError();
  std::wstring full(n, L'\0');
  n = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) ThrowLastError();
  full.resize(n);
  // Room for the temporary file's longer name beside it.
  constexpr std::size_t kPlainLimit = MAX_PATH - 40;
  if (full.size() < kPlainLimit || full.rfind(L"\\\\?\\", 0) == 0) return full;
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

// The size and the last-write time come in the same call as the identity.
FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  const auto wide = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
  return FileStamp{wide(info.nFileSizeHigh, info.nFileSizeLow),
                   static_cast<std::int64_t>(wide(info.ftLastWriteTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime)),
                   0};
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take at most this many bytes per call.
constexpr std::size_t kMaxTransfer = 1u << 30;

}  // namespace

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) throw EInOutError(kInvalidFilename);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) throw EInOutError(kInvalidFilename);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                        utf8.data(), n, nullptr, nullptr);
  return utf8;
}


bool FileExists(const std::string& path) {
  std::wstring native;
  try {
    native = NativePath(path);
  } catch (const EInOutError&) {
    return false;
  }
  const DWORD attrs = ::GetFileAttributesW(native.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void CheckOutputName(const std::string& path) {
  // Every file system Windows writes to (NTFS, FAT with long names, exFAT,
  // ReFS) takes at most 255 UTF-16 units in one name.
  constexpr std::size_t kMaxComponent = 255;
  const auto sep = path.find_last_of("\\/");
  const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  // Such a name would open a device or a file of another name; the system's
  // own errors for it ("File not found", "I/O error 87") say nothing useful.
  if (IsReservedOnWindows(name)) throw EInOutError(ERROR_INVALID_NAME, kReservedNameMessage);
  if (name.size() <= kMaxComponent) return;  // no UTF-8 this short is longer in UTF-16
  std::wstring wide;
  try {
    wide = Widen(name);
  } catch (const EInOutError&) {
    return;  // the open reports it
  }
  if (wide.size() > kMaxComponent) throw EInOutError(ERROR_FILENAME_EXCED_RANGE);
}

// Windows has no unnamed files: the temporary file always has a name.
void ForceNamedTemporaryFiles(bool) {}

// No file-size signal, and a console interrupt ends the process by a path
// that runs no handlers of ours.
void InstallSignalHandling() {}

void StartWithSignalsHeldBack(const std::function<void()>& start) { start(); }

// A process may hold millions of handles.
std::size_t OpenFileBudget() { return SIZE_MAX; }

InputFile::InputFile(const std::string& path) {
  // Reading only, and sharing everything, so that an archive marked
  // read-only, or one another program has open, can still be read.
  const HANDLE h = ::CreateFileW(NativePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) ThrowLastError();
  handle_ = Value(h);
  try {
    const BY_HANDLE_FILE_INFORMATION info = InfoOf(h);
    opened_ = StampOf(info);
    id_ = IdOf(info);
  } catch (...) {
    ::CloseHandle(h);
    throw;
  }
  size_ = opened_.size;
}

InputFile::~InputFile() { ::CloseHandle(Handle(handle_)); }

FileStamp InputFile::StampNow() const { return StampOf(InfoOf(Handle(handle_))); }

namespace {

// Reads up to n bytes at offset; fewer only at the end of the file. A failure
// returns what was read, with `err` set to the system's code.
std::size_t ReadAt(HANDLE h, std::uint64_t offset, void* buffer, std::size_t n, DWORD& err) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  err = 0;
  while (done < n) {
    const std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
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

}  // namespace

std::size_t InputFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const {
  DWORD err = 0;
  const std::size_t done = ReadAt(Handle(handle_), offset, buffer, n, err);
  if (err != 0) throw EInOutError(CodeFor(err));
  return done;
}

namespace {

// The failure `err` of the temporary folder `folder`, in words.
[[noreturn]] void ThrowScratch(DWORD err, const std::string& folder) {
  if (err == ERROR_PATH_NOT_FOUND || err == ERROR_FILE_NOT_FOUND || err == ERROR_DIRECTORY)
    throw EInOutError(kFileNotFound, "Temporary folder " + folder + " not found");
  const int code = CodeFor(err);
  throw EInOutError(code, "Temporary folder " + folder + ": " + InOutMessage(code));
}

}  // namespace

ScratchFile::ScratchFile() : handle_(Value(INVALID_HANDLE_VALUE)) {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) ThrowScratch(::GetLastError(), "");
  const std::wstring folder(buffer, n);  // ends in a backslash
  folder_ = Narrow(folder.substr(0, folder.size() - 1));
  static std::atomic<unsigned> counter{0};
  for (;;) {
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
    const DWORD want = static_cast<DWORD>(std::min(n, kMaxTransfer));
    DWORD put = 0;
    if (!::WriteFile(Handle(handle_), in, want, &put, nullptr)) ThrowScratch(::GetLastError(), folder_);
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

// Held and stale folders. The hold is a handle on the folder that does not
// share the right to delete it; the system closes it with the process.

namespace {

constexpr DWORD kFolderFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
// Deeper than any folder this program makes; a bound on the recursion.
constexpr int kMaxFolderDepth = 64;

// Removes everything in the folder `path` (wide, no trailing separator);
// true when it is empty. Links are removed, never followed.
bool EmptyFolder(const std::wstring& path, int depth) {
  WIN32_FIND_DATAW found;
  const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool emptied = true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring child = path + L"\\" + name;
    const DWORD attributes = found.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_READONLY)
      ::SetFileAttributesW(child.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      emptied = ::DeleteFileW(child.c_str()) && emptied;
    } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      emptied = ::RemoveDirectoryW(child.c_str()) && emptied;  // the link, not its target
    } else {
      emptied = depth < kMaxFolderDepth && EmptyFolder(child, depth + 1) &&
                ::RemoveDirectoryW(child.c_str()) && emptied;
    }
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return emptied;
}

}  // namespace

FolderHold::FolderHold(const std::string& path) {
  HANDLE h = INVALID_HANDLE_VALUE;
  try {
    h = ::CreateFileW(NativePath(path).c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kFolderFlags,
                      nullptr);
  } catch (const EInOutError&) {
  }
  handle_ = Value(h);
}

FolderHold::~FolderHold() {
  if (held()) ::CloseHandle(Handle(handle_));
}

bool FolderHold::held() const { return Handle(handle_) != INVALID_HANDLE_VALUE; }

std::size_t RemoveStaleFolders(const std::string& parent,
                               const std::function<bool(const std::string&)>& matches,
                               std::chrono::seconds age) {
  std::wstring base;
  try {
    base = NativePath(parent);
  } catch (const EInOutError&) {
    return 0;
  }
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  FILETIME nowTime;
  ::GetSystemTimeAsFileTime(&nowTime);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const std::uint64_t now = ticks(nowTime);
  const std::uint64_t minAge = static_cast<std::uint64_t>(age.count()) * 10'000'000u;

  std::vector<std::wstring> stale;
  WIN32_FIND_DATAW found;
  const HANDLE find = ::FindFirstFileW((base + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const DWORD attributes = found.dwFileAttributes;
    const std::uint64_t changed = ticks(found.ftLastWriteTime);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        changed <= now && now - changed >= minAge && matches(Narrow(found.cFileName)))
      stale.push_back(base + L"\\" + found.cFileName);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);

  std::size_t removed = 0;
  for (const std::wstring& path : stale) {
    // Asking for the right to delete fails while a hold denies it. Holds
    // are taken only on new folders, so none can start on this old one
    // after the check. The handle goes before the folder is listed: the
    // listing would share no deletion with it.
    const HANDLE h = ::CreateFileW(path.c_str(), DELETE | FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, kFolderFlags, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    ::CloseHandle(h);
    if (EmptyFolder(path, 0) && ::RemoveDirectoryW(path.c_str())) ++removed;
  }
  return removed;
}

}  // namespace lod::io
