#include "archive/io/internal/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

namespace lod::io {
namespace {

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

}  // namespace

void ReleaseTemp(void*& slot) {
  if (slot != nullptr) static_cast<TempSlot*>(slot)->state.store(TempSlot::kFree);
  slot = nullptr;
}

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

}  // namespace lod::io
