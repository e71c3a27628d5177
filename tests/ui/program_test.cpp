// The window program run as a child process, as a shell or a file manager
// runs it: what its command line answers without a window, on which stream,
// with which exit status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/lod_builder.h"

namespace fs = std::filesystem;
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
  TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all);
  lodtest::ChildOptions options;
  options.inChild = [&] {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    if (offscreen) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      // The toolkit's own warnings would mix with the program's lines.
      ::setenv("QT_LOGGING_RULES", "*.warning=false", 1);
      ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    } else {
      ::unsetenv("QT_QPA_PLATFORM");
    }
  };
  options.wait = wait;
  const lodtest::ChildRun r = lodtest::RunChild(ZORVIK_PATH, args, options);
  return {r.ended, r.status, r.out, r.err};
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
