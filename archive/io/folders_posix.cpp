// Held and stale folders on POSIX systems: the hold is an flock() on the
// folder itself, which the kernel drops with the last descriptor, so a
// killed owner leaves no hold behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "archive/io/folders.h"
#include "archive/io/internal/system_posix.h"

namespace lod::io {
namespace {

// Deeper than any folder this program makes; a bound on the recursion.
constexpr int kMaxDepth = 64;

int OpenFolderAt(int at, const char* name) {
  return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// The names in the open folder `fd`, without "." and "..".
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  const int own = ::dup(fd);
  if (own < 0) return names;
  DIR* dir = ::fdopendir(own);
  if (dir == nullptr) {
    ::close(own);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes everything in the open folder `fd`; true when it is empty.
bool Empty(int fd, int depth) {
  bool emptied = true;
  for (const std::string& name : NamesIn(fd)) {
    // A file, a symbolic link or anything else that is no folder goes by
    // its name; only a folder is opened, and never through a link.
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    if ((errno != EISDIR && errno != EPERM) || depth >= kMaxDepth) {
      emptied = false;
      continue;
    }
    const int sub = OpenFolderAt(fd, name.c_str());
    if (sub < 0) {
      emptied = false;
      continue;
    }
    const bool subEmptied = Empty(sub, depth + 1);
    ::close(sub);
    if (!subEmptied || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) emptied = false;
  }
  return emptied;
}

bool Stale(const struct stat& st, std::chrono::seconds age) {
  const std::time_t now = std::time(nullptr);
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime <= now &&
         now - st.st_mtime >= age.count();
}

}  // namespace

FolderHold::FolderHold(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    fd = -1;
  }
  handle_ = fd;
}

FolderHold::~FolderHold() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool FolderHold::held() const { return handle_ >= 0; }

std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix) {
  std::string base = parent;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string path = base + "/" + prefix + std::string(kUniqueSuffixLength, 'X');
  if (::mkdtemp(path.data()) == nullptr) ThrowErrno(path);
  return path;
}

bool RemoveFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool emptied = Empty(fd, 0);
  ::close(fd);
  // A link put at the name meanwhile is no folder: rmdir leaves it.
  return emptied && ::rmdir(path.c_str()) == 0;
}

std::size_t RemoveStaleFolders(const std::string& parent,
                               const std::function<bool(const std::string&)>& matches,
                               std::chrono::seconds age) {
  const int at = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return 0;
  std::size_t removed = 0;
  for (const std::string& name : NamesIn(at)) {
    if (!matches(name)) continue;
    const int fd = OpenFolderAt(at, name.c_str());
    if (fd < 0) continue;  // a symbolic link, gone, or not ours to open
    struct stat st, now;
    // The hold is taken, and kept until the folder has gone, before anything
    // is removed: its owner may be running still.
    if (::fstat(fd, &st) == 0 && Stale(st, age) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        Empty(fd, 0) &&
        // The name must still be this folder when it goes.
        ::fstatat(at, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino && ::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0)
      ++removed;
    ::close(fd);
  }
  ::close(at);
  return removed;
}

}  // namespace lod::io
