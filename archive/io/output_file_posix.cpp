#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/errors.h"
#include "archive/io/internal/system_posix.h"
#include "archive/io/internal/temporaries.h"
#include "archive/io/output_file.h"

namespace lod::io {
namespace {

// Naming an unnamed file goes through /proc/self/fd, which may be missing
// (a chroot or container without /proc).
bool ProcFdUsable() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

// Gives the unnamed file open as `fd` the name `path`; false with errno set
// when that fails. Naming the file by its descriptor alone is a little
// faster, but older systems allow it only with CAP_DAC_READ_SEARCH; there
// the file is named through its /proc/self/fd link.
bool LinkUnnamed(int fd, const std::string& path) {
  static std::atomic<bool> byDescriptor{true};
  const bool tried = byDescriptor.load(std::memory_order_relaxed);
  if (tried) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    // Without the privilege the system answers ENOENT (or EPERM).
    if (errno != ENOENT && errno != EPERM) return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
  if (tried) byDescriptor.store(false, std::memory_order_relaxed);
  return true;
}

std::atomic<int> forceNamed{-1};  // -1: not yet read from the environment

bool NamedTempForced() {
  int forced = forceNamed.load(std::memory_order_relaxed);
  if (forced < 0) {
    const char* env = std::getenv("ZORVIK_NAMED_TEMP");
    forced = env != nullptr && std::strcmp(env, "1") == 0 ? 1 : 0;
    forceNamed.store(forced, std::memory_order_relaxed);
  }
  return forced == 1;
}

// Refuses a final name that is a folder, a device, pipe or socket, an
// existing file without write permission, or the file `mustNotBe`; a free
// name passes.
void CheckFinalName(const std::string& finalPath, const FileId& mustNotBe) {
  struct stat st;
  if (::lstat(finalPath.c_str(), &st) == 0) {
    struct stat target;
    const bool linksToArchive =
        S_ISLNK(st.st_mode) && ::stat(finalPath.c_str(), &target) == 0 && IdOf(target) == mustNotBe;
    if (IdOf(st) == mustNotBe || linksToArchive)
      throw EInOutError(kAccessDenied, "Output file is the archive being read");
    if (S_ISDIR(st.st_mode)) throw EInOutError(kAccessDenied);
    // A device, a pipe or a socket at the name is neither written into nor
    // replaced: /dev/null or a pipe some program waits on is not a file the
    // user meant to overwrite.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) throw EInOutError(kAccessDenied);
    // Like a read-only attribute, a file without any write permission bit
    // stays as it is, also for root, who could otherwise replace it.
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      throw EInOutError(kAccessDenied);
  } else if (errno != ENOENT) {
    ThrowErrno(finalPath);
  }
}

// Moves `from` to `to` unless something has that name: false (errno EEXIST)
// when it has. Where the file system cannot rename without replacing, the
// file gets its second name by a link, which never replaces, and loses the
// first.
bool RenameIfFree(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

void ForceNamedTemporaryFiles(bool on) { forceNamed.store(on ? 1 : 0, std::memory_order_relaxed); }

OutputFile::OutputFile(const std::string& finalPath, const FileId& mustNotBe)
    : finalPath_(finalPath), mustNotBe_(mustNotBe), handle_(-1) {
  const std::string folder = ParentOf(finalPath);
  RemoveStaleTemps(folder);
#ifdef O_TMPFILE
  // A file without a name: nothing to clean up after a failure, even a crash,
  // and a new name costs one directory entry instead of a create and a rename.
  // The final name is checked on Commit(), and only when it is taken.
  if (!NamedTempForced() && ProcFdUsable()) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Not locked yet: no sweep can see a file without a name, and most
      // take their final name straight away. The lock comes before a
      // temporary name does (Finish).
      handle_ = fd;
      return;
    }
    // File systems without unnamed files answer one of these; use a name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowErrno(finalPath);
  }
#endif
  CheckFinalName(finalPath, mustNotBe);
  const int fd = CreateTemp(tempPath_, tempSlot_, folder, [](const std::string& path) {
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made < 0 || LockTemp(made)) return made;
    // A sweep took the new file before it was locked.
    ::close(made);
    ::unlink(path.c_str());
    errno = EEXIST;
    return -1;
  });
  if (fd < 0) ThrowErrno(finalPath);
  handle_ = fd;
}

OutputFile::~OutputFile() {
  if (committed_) return;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());  // while still locked
  if (handle_ >= 0) ::close(Fd(handle_));
  ReleaseTemp(tempSlot_);
}

void OutputFile::Write(const void* data, std::size_t n) {
  const auto* in = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(Fd(handle_), in, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(finalPath_);
    }
    if (put == 0) throw EInOutError(kDiskFull);
    in += put;
    n -= static_cast<std::size_t>(put);
  }
}

void OutputFile::Commit() { Finish(true); }

bool OutputFile::CommitIfFree() { return Finish(false); }

bool OutputFile::Finish(bool replace) {
  const int fd = Fd(handle_);
  if (tempPath_.empty()) {
    // The unnamed file: give it the final name when that name is free (the
    // usual case), else a temporary name from which it replaces the old file.
    if (LinkUnnamed(fd, finalPath_)) {
      handle_ = -1;
      if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(finalPath_.c_str());  // the name was free before
        throw EInOutError(CodeFor(err, finalPath_));
      }
      committed_ = true;
      return true;
    }
    if (errno != EEXIST) ThrowErrno(finalPath_);
    if (!replace) return false;
    CheckFinalName(finalPath_, mustNotBe_);
    // Locked before it has a name that a sweep would take.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const int linked = CreateTemp(tempPath_, tempSlot_, ParentOf(finalPath_), [&](const std::string& path) {
      return LinkUnnamed(fd, path) ? 0 : -1;
    });
    if (linked < 0) ThrowErrno(finalPath_);
  } else if (replace) {
    // Again, right before the rename: a pipe or a folder may have appeared at
    // the name while the file was being written.
    CheckFinalName(finalPath_, mustNotBe_);
  }
  // The file stays locked through a second descriptor until it has its final
  // name: a sweep never takes it between the close and the rename. The close
  // still reports a failed write-back.
  const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock < 0) ThrowErrno(finalPath_);
  handle_ = lock;
  if (::close(fd) != 0) ThrowErrno(finalPath_);
  if (replace) {
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) ThrowErrno(finalPath_);
  } else if (!RenameIfFree(tempPath_, finalPath_)) {
    if (errno == EEXIST) return false;
    ThrowErrno(finalPath_);
  }
  ::close(lock);
  handle_ = -1;
  ReleaseTemp(tempSlot_);
  committed_ = true;
  return true;
}

}  // namespace lod::io
