// The file layer on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "archive/errors.h"
#include "archive/file_io.h"

namespace lod::io {
namespace {

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The code that the user sees for the system's error `err` on `path`.
int CodeFor(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return IsFolder(ParentOf(path)) ? kFileNotFound : kInvalidFilename;
    case ENOTDIR: return kInvalidFilename;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kDiskFull;
    default: return err;
  }
}

// Captures errno at the failed call and raises it.
[[noreturn]] void ThrowErrno(const std::string& path) {
  const int err = errno;
  throw EInOutError(CodeFor(err, path));
}

FileStamp StampOf(const struct stat& st) {
  return FileStamp{static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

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

// The named temporary files being written, where a signal handler can reach
// them: blocks of slots claimed and released with atomics only. A block is
// added when every slot is taken and never freed, so the handler can walk
// them at any moment and no number of threads runs out of slots.
struct TempSlot {
  enum : int { kFree, kFilling, kLive };
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
struct TempBlock {
  TempSlot slots[64];
  std::atomic<TempBlock*> next{nullptr};
};
TempBlock firstTempBlock;

// Set by the handler before it removes anything; no temporary file is
// created after that. `creating` counts the threads between that check and
// the end of their create, and the handler waits for them: their files are
// registered, so it finds them. `creatingHere` keeps it from waiting for the
// very thread it interrupted.
std::atomic<bool> dying{false};
std::atomic<int> creating{0};
thread_local bool creatingHere = false;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<TempBlock*>::is_always_lock_free);

// Claims a slot for `path`; nullptr when the path is too long to name any
// file (the system refuses to create it then). Throws std::bad_alloc when a
// new block cannot be had.
TempSlot* RegisterTemp(const std::string& path) {
  if (path.size() >= sizeof TempSlot::path) return nullptr;
  for (TempBlock* block = &firstTempBlock;;) {
    for (TempSlot& slot : block->slots) {
      int expected = TempSlot::kFree;
      if (slot.state.compare_exchange_strong(expected, TempSlot::kFilling)) {
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(TempSlot::kLive);
        return &slot;
      }
    }
    TempBlock* next = block->next.load();
    if (next == nullptr) {
      auto fresh = std::make_unique<TempBlock>();
      if (block->next.compare_exchange_strong(next, fresh.get())) next = fresh.release();
    }
    block = next;
  }
}

void ReleaseTemp(void*& slot) {
  if (slot != nullptr) static_cast<TempSlot*>(slot)->state.store(TempSlot::kFree);
  slot = nullptr;
}

// Removes the temporary files being written, then lets the signal end the
// process as it would have (the handler was installed with SA_RESETHAND).
extern "C" void RemoveTempsAndDie(int sig) {
  const int saved = errno;
  dying.store(true);
  const int here = creatingHere ? 1 : 0;
  while (creating.load() - here > 0) {
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  for (TempBlock* block = &firstTempBlock; block != nullptr; block = block->next.load())
    for (TempSlot& slot : block->slots)
      if (slot.state.load() == TempSlot::kLive) ::unlink(slot.path);
  errno = saved;
  ::raise(sig);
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

// Our temporary files are named ".zorvik-PID-N.tmp", both numbers in plain
// decimal as std::to_string writes them: no sign, no blank, no leading zero,
// and a PID of at least 1.
constexpr std::string_view kTempPrefix = ".zorvik-";
constexpr std::string_view kTempSuffix = ".tmp";

bool IsPlainNumber(std::string_view s, bool zeroAllowed) {
  if (s.empty() || s.size() > 20) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return s[0] != '0' || (zeroAllowed && s.size() == 1);
}

bool IsTempName(std::string_view name) {
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  name = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
  const auto dash = name.find('-');
  return dash != std::string_view::npos && IsPlainNumber(name.substr(0, dash), false) &&
         IsPlainNumber(name.substr(dash + 1), true);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the file `name` in the folder open as `dir` when it is a temporary
// file that nobody writes any more: a regular file of this user that can be
// locked. Every writer holds its temporary file locked for its whole life, so
// a lock that cannot be had means a live writer, in this process or another,
// on this machine or another sharing the folder.
void RemoveIfAbandoned(int dir, const char* name) {
  struct stat named;
  if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_uid != ::geteuid())
    return;
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::openat(dir, name, O_RDONLY | kFlags);
  if (fd < 0 && errno == EACCES) fd = ::openat(dir, name, O_WRONLY | kFlags);
  if (fd < 0) return;
  struct stat opened, now;
  if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened))
    ::unlinkat(dir, name, 0);
  ::close(fd);
}

// Temporary files left behind (by a process killed outright, or a power cut)
// are removed the first time this process writes into their folder.
void RemoveStaleTemps(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    const std::lock_guard lock(mutex);
    if (!swept.insert(folder).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir))
    if (IsTempName(e->d_name)) RemoveIfAbandoned(::dirfd(dir), e->d_name);
  ::closedir(dir);
}

// Locks the temporary file open as `fd` for its whole life, so that no sweep
// takes it. False with errno EEXIST when a sweep got to the new name first
// (it has the file, or has removed it): the caller picks another name. A file
// system without locks leaves the file unlocked, and the sweeps there cannot
// lock it either.
bool LockTemp(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return true;
  } else {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_nlink > 0) return true;
  }
  errno = EEXIST;
  return false;
}

// Picks a free temporary name in `folder` and calls `make` with it until it
// succeeds (0 or more) or fails otherwise than with EEXIST (-1, errno set).
// `tempPath` is left holding the name taken, or empty; `slot` its place for
// the signal handlers, claimed before the file exists.
int CreateTemp(std::string& tempPath, void*& slot, const std::string& folder,
               const std::function<int(const std::string&)>& make) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    tempPath = folder + "/" + std::string(kTempPrefix) + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + std::string(kTempSuffix);
    slot = RegisterTemp(tempPath);
    creatingHere = true;
    creating.fetch_add(1);
    if (dying.load()) {
      // The handler runs on another thread and ends the process.
      creating.fetch_sub(1);
      for (;;) ::pause();
    }
    const int result = make(tempPath);
    creating.fetch_sub(1);
    creatingHere = false;
    if (result >= 0) return result;
    const int err = errno;
    ReleaseTemp(slot);
    if (err != EEXIST) {
      tempPath.clear();
      errno = err;
      return -1;
    }
  }
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void CheckOutputName(const std::string& path) {
  if (path.size() >= PATH_MAX) throw EInOutError(ENAMETOOLONG);
  const std::string folder = ParentOf(path);
  const auto slash = path.find_last_of('/');
  const std::size_t length = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  static std::mutex mutex;
  static std::string lastFolder;
  static long lastLimit = -1;  // -1: no limit known
  long limit;
  {
    const std::lock_guard lock(mutex);
    if (folder != lastFolder) {
      errno = 0;
      const long asked = ::pathconf(folder.c_str(), _PC_NAME_MAX);
      // A folder that cannot be asked fails later, at the open, with its own
      // error; it is asked again next time.
      if (asked < 0 && errno != 0) return;
      lastLimit = asked;
      lastFolder = folder;
    }
    limit = lastLimit;
  }
  if (limit > 0 && length > static_cast<std::size_t>(limit)) throw EInOutError(ENAMETOOLONG);
}

void ForceNamedTemporaryFiles(bool on) { forceNamed.store(on ? 1 : 0, std::memory_order_relaxed); }

void InstallSignalHandling() {
  ::signal(SIGXFSZ, SIG_IGN);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;  // nohup stays
    struct sigaction sa {};
    sa.sa_handler = RemoveTempsAndDie;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
}

InputFile::InputFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO given as an archive from hanging the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(path);
  handle_ = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw EInOutError(CodeFor(err, path));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  id_ = IdOf(st);
  opened_ = StampOf(st);
}

InputFile::~InputFile() { ::close(Fd(handle_)); }

FileStamp InputFile::StampNow() const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) ThrowErrno("");
  return StampOf(st);
}

namespace {

// Reads up to n bytes at offset; fewer only at the end of the file. A failure
// returns what was read, with `err` set to errno.
std::size_t ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t n, int& err) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  err = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) err = errno;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

std::size_t InputFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const {
  int err = 0;
  const std::size_t done = ReadAt(Fd(handle_), offset, buffer, n, err);
  if (err != 0) throw EInOutError(CodeFor(err, ""));
  return done;
}

namespace {

std::string TemporaryFolder() {
  const char* env = std::getenv("TMPDIR");
  return env != nullptr && *env != '\0' ? env : "/tmp";
}

// The failure `err` of the temporary folder `folder`, in words.
[[noreturn]] void ThrowScratch(int err, const std::string& folder) {
  if (err == ENOENT || err == ENOTDIR)
    throw EInOutError(kFileNotFound, "Temporary folder " + folder + " not found");
  const int code = CodeFor(err, folder + "/");
  throw EInOutError(code, "Temporary folder " + folder + ": " + InOutMessage(code));
}

}  // namespace

ScratchFile::ScratchFile() : folder_(TemporaryFolder()), handle_(-1) {
  int fd = -1;
#ifdef O_TMPFILE
  fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowScratch(errno, folder_);
#endif
  if (fd < 0) {
    // No unnamed files here: a name, taken away again at once.
    std::string name = folder_ + "/.zorvik-scratch-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) ThrowScratch(errno, folder_);
    ::unlink(name.c_str());
  }
  handle_ = fd;
}

ScratchFile::~ScratchFile() { ::close(Fd(handle_)); }

void ScratchFile::Write(const void* data, std::size_t n) {
  const auto* in = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(Fd(handle_), in, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ThrowScratch(put < 0 ? errno : ENOSPC, folder_);
    in += put;
    n -= static_cast<std::size_t>(put);
  }
}

std::size_t ScratchFile::Read(std::uint64_t offset, void* buffer, std::size_t n) const {
  int err = 0;
  const std::size_t done = ReadAt(Fd(handle_), offset, buffer, n, err);
  if (err != 0) ThrowScratch(err, folder_);
  return done;
}

namespace {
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
}  // namespace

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
      // Locked already, for the moment it takes a temporary name.
      ::flock(fd, LOCK_EX | LOCK_NB);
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

namespace {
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

std::size_t OpenFileBudget() {
  // What the program opens besides the output files: the archive, a folder
  // listing with one of its files, the descriptor that keeps a file locked
  // while it takes its name, and a few to spare.
  constexpr std::size_t kKept = 8;
  // Counting the open descriptors one by one is cheap up to this many.
  constexpr rlim_t kCounted = 1 << 16;
  rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > kCounted)
    return SIZE_MAX;
  std::size_t free = 0;
  for (int fd = 0; fd < static_cast<int>(rl.rlim_cur); ++fd)
    if (::fcntl(fd, F_GETFD) < 0) ++free;
  return free > kKept ? free - kKept : 0;
}

void StartWithSignalsHeldBack(const std::function<void()>& start) {
  sigset_t held, saved;
  sigemptyset(&held);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
  ::pthread_sigmask(SIG_BLOCK, &held, &saved);
  try {
    start();
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace lod::io
