// A program run as a child process, as a shell runs it: standard input
// closed, its two output streams captured, its exit status as a shell tells
// it. POSIX only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/lod_builder.h"

namespace lodtest {

struct ChildRun {
  int status;  // the exit status, or 128 + the number of the signal that ended it
  bool ended;  // false: still running at the deadline, then killed
  std::string out, err;
};

struct ChildOptions {
  // The folder it runs in; empty: this process's.
  std::filesystem::path cwd;
  // A file standard output goes to (written from its start, not truncated)
  // instead of being captured.
  std::string stdoutTo;
  // Runs in the child right before the program starts (limits, environment).
  std::function<void()> inChild;
  // Runs in this process while the program runs (to signal it).
  std::function<void(pid_t)> whileRunning;
  // How long to wait before killing it; none: as long as it takes.
  std::optional<std::chrono::milliseconds> wait;
};

inline ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                         const ChildOptions& options = {}) {
  TempDir streams;
  const std::string outPath = options.stdoutTo.empty() ? (streams / "out").string() : options.stdoutTo;
  const std::string errPath = (streams / "err").string();
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out =
        ::open(outPath.c_str(), O_WRONLY | O_CREAT | (options.stdoutTo.empty() ? O_TRUNC : 0), 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0))
      ::_exit(126);
    ::close(out);
    ::close(err);
    ::close(0);
    if (options.inChild) options.inChild();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) return {-1, false, "", "fork failed"};
  if (options.whileRunning) options.whileRunning(pid);
  int wstatus = 0;
  bool ended = true;
  if (options.wait) {
    const auto deadline = std::chrono::steady_clock::now() + *options.wait;
    while (!(ended = ::waitpid(pid, &wstatus, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) ::kill(pid, SIGKILL);
  }
  if (!ended || !options.wait) {
    if (::waitpid(pid, &wstatus, 0) != pid) return {-1, false, "", "wait failed"};
  }
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  // A child signalled early may not have made its streams yet.
  const auto read = [](const std::string& path) {
    return std::filesystem::exists(path) ? ReadFile(path) : std::string();
  };
  return {status, ended, options.stdoutTo.empty() ? read(outPath) : "", read(errPath)};
}

}  // namespace lodtest
