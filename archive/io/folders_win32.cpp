// Held and stale folders on Windows. The hold is a handle on the folder that
// does not share the right to delete it; the system closes it with the
// process.
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "archive/errors.h"
#include "archive/io/folders.h"
#include "archive/io/internal/system_win32.h"
#include "archive/io/utf8.h"

namespace lod::io {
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

std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string base = parent;
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = base + "\\" + prefix;
    for (int i = 0; i < kUniqueSuffixLength; ++i) path += kLetters[letter(random)];
    if (::CreateDirectoryW(NativePath(path).c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) ThrowLastError();
  }
  throw EInOutError(CodeFor(ERROR_ALREADY_EXISTS));
}

bool RemoveFolder(const std::string& path) {
  std::wstring native;
  try {
    native = NativePath(path);
  } catch (const EInOutError&) {
    return false;
  }
  while (!native.empty() && (native.back() == L'\\' || native.back() == L'/')) native.pop_back();
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  return EmptyFolder(native, 0) && ::RemoveDirectoryW(native.c_str());
}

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
