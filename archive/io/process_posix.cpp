#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

#include "archive/io/internal/temporaries.h"
#include "archive/io/process.h"

namespace lod::io {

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

std::size_t OpenFileBudget() {
  // What the program opens besides the output files: the archive, a folder
  // listing with one of its files, the descriptor that keeps a file locked
  // while it takes its name, and a few to spare.
  constexpr std::size_t kKept = 8;
  // Without the system's list of open descriptors, counting them one by one
  // is cheap up to this many.
  constexpr rlim_t kCounted = 1 << 16;
  rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  std::size_t open = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    // One listing, however high the limit.
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') ++open;
    ::closedir(dir);
    open -= open > 0 ? 1 : 0;  // the listing's own
  } else {
    if (rl.rlim_cur > kCounted) return SIZE_MAX;
    for (int fd = 0; fd < static_cast<int>(rl.rlim_cur); ++fd)
      if (::fcntl(fd, F_GETFD) >= 0) ++open;
  }
  const std::size_t free = rl.rlim_cur > open ? static_cast<std::size_t>(rl.rlim_cur) - open : 0;
  return free > kKept ? free - kKept : 0;
}

}  // namespace lod::io
