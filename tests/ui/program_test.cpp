// The window program run as a child process, as a shell or a file manager
// runs it: what its command line answers without a window, on which stream,
// with which exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/lod_builder.h"

namespace fs = std::filesystem;
using lodtest::ReadFile;
using lodtest::TempDir;

namespace {

struct Result {
  bool ended;  // false: still running after the wait, then killed
  int status;
  std::string out, err;
};

// Runs the program with `args` and no display at all (unless `offscreen`),
// standard input closed, and waits up to `wait` for it to end.
Result RunZorvik(const std::vector<std::string>& args, bool offscreen,
           std::chrono::milliseconds wait = std::chrono::seconds(20)) {
  TempDir streams;
  fs::permissions(streams.path(), fs::perms::owner_all);
  const std::string outPath = (streams / "out").string();
  const std::string errPath = (streams / "err").string();
  std::vector<std::string> all{ZORVIK_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::close(0);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    if (offscreen) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      // The toolkit's own warnings would mix with the program's lines.
      ::setenv("QT_LOGGING_RULES", "*.warning=false", 1);
      ::setenv("XDG_RUNTIME_DIR", streams.path().c_str(), 1);
    } else
      ::unsetenv("QT_QPA_PLATFORM");
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) return {false, -1, "", "fork failed"};
  int wstatus = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!(ended = ::waitpid(pid, &wstatus, WNOHANG) == pid) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wstatus, 0);
  }
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return {ended, status, ReadFile(outPath), ReadFile(errPath)};
}

TEST(ProgramTest, HelpAndVersionAnswerOnStandardOutputWithoutADisplay) {
  const std::string version = std::string("zorvik ") + ZORVIK_VERSION + "\n";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--version"}, {"a.lod", "--version"}, {"--bogus", "--help"}}) {
    SCOPED_TRACE(args.front());
    const Result r = RunZorvik(args, false);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    if (args.back() == "--version")
      EXPECT_EQ(r.out, version);
    else
      EXPECT_EQ(r.out.rfind("Usage: zorvik [OPTION]... [--] [ARCHIVE]\n", 0), 0u) << r.out;
  }
}

TEST(ProgramTest, UnknownOptionIsAUsageErrorAndNoWindow) {
  const Result r = RunZorvik({"-x", "a.lod"}, true);
  ASSERT_TRUE(r.ended) << "a window opened";
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zorvik: unknown option '-x'\nRun with --help for more information.\n");
}

TEST(ProgramTest, SecondArchiveIsNamedAndTheWindowStillOpens) {
  TempDir dir;
  const std::string first = (dir / "first.lod").string();
  const Result r = RunZorvik({first, "second.lod"}, true, std::chrono::seconds(3));
  EXPECT_FALSE(r.ended) << "the window did not stay: " << r.status << " " << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zorvik: only one archive opens at a time; not opening 'second.lod'\n");
}

}  // namespace
