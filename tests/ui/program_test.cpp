// The window program run as a child process, as a shell or a file manager
// runs it: what its command line answers without a window, on which stream,
// with which exit status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/lod_builder.h"

namespace fs = std::filesystem;
using lodtest::TempDir;

namespace {

struct Result {
  bool ended;  // false: still running after the wait, then killed
  int status;  // 128 + the signal's number when a signal ended it
  std::string out, err;
};

enum class Display {
  kNone,        // no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM
  kOffscreen,   // QT_QPA_PLATFORM=offscreen, the toolkit's warnings off
  kNoServer,    // DISPLAY names a display where no server runs
  kQuietNone,   // as kNone, the toolkit's warnings off (for -platform offscreen)
};

constexpr char kAbsentDisplay[] = ":99";

// Runs the program with `args` and the `display` asked for, standard input
// closed, and waits up to `wait` for it to end. `moreEnv` runs in the child
// after the environment is set.
Result RunZorvik(const std::vector<std::string>& args, Display display,
                 std::chrono::milliseconds wait = std::chrono::seconds(20),
                 const std::function<void()>& moreEnv = {}) {
  TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all);
  lodtest::ChildOptions options;
  options.inChild = [&] {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    if (display == Display::kOffscreen) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (display == Display::kNoServer) ::setenv("DISPLAY", kAbsentDisplay, 1);
    // The toolkit's own warnings would mix with the program's lines.
    if (display == Display::kOffscreen || display == Display::kQuietNone)
      ::setenv("QT_LOGGING_RULES", "*.warning=false", 1);
    if (moreEnv) moreEnv();
  };
  options.wait = wait;
  const lodtest::ChildRun r = lodtest::RunChild(ZORVIK_PATH, args, options);
  return {r.ended, r.status, r.out, r.err};
}

Result RunZorvik(const std::vector<std::string>& args, bool offscreen,
                 std::chrono::milliseconds wait = std::chrono::seconds(20)) {
  return RunZorvik(args, offscreen ? Display::kOffscreen : Display::kNone, wait);
}

std::string UsageError(const std::string& problem) {
  return "zorvik: " + problem + "\nRun with --help for more information.\n";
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

// Our options and usage errors are decided before the toolkit starts; a
// start that finds no display says so in one line, with no core dump.
TEST(ProgramTest, WithoutADisplayTheCommandLineIsAnsweredAndTheStartFailsInOneLine) {
  if (fs::exists(std::string("/tmp/.X11-unix/X") + (kAbsentDisplay + 1)))
    GTEST_SKIP() << "a display server runs at " << kAbsentDisplay;
  const std::string noDisplay =
      "zorvik: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Display display;
    int status;
    std::string err;
  };
  const Display none = Display::kNone, noServer = Display::kNoServer;
  const Case cases[] = {
      {"unknown option", {"-x"}, none, 2, UsageError("unknown option '-x'")},
      {"unknown option after a toolkit option", {"-style", "Fusion", "-x"}, none, 2,
       UsageError("unknown option '-x'")},
      {"toolkit option without its value", {"a.lod", "-platform"}, none, 2,
       UsageError("option '-platform' needs a value")},
      {"toolkit option's value is the end of options", {"-platform", "--", "a.lod"}, none, 2,
       UsageError("option '-platform' needs a value")},
      {"no arguments", {}, none, 1, noDisplay},
      {"archives, no display", {"a.lod", "b.lod"}, none, 1, noDisplay},
      {"a display with no server", {}, noServer, 1, noDisplay},
      {"a display with no server, toolkit options", {"-style=Fusion", "-reverse", "a.lod"},
       noServer, 1, noDisplay},
      {"-platform after -- is no toolkit option", {"--", "-platform", "offscreen"}, none, 1,
       noDisplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = RunZorvik(c.args, c.display);
    ASSERT_TRUE(r.ended) << "a window opened";
    EXPECT_LT(r.status, 128) << "ended by a signal: " << r.err;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// The toolkit's options reach it where a window can open; a name after "--"
// is a name even when the toolkit has an option of that name.
TEST(ProgramTest, ToolkitOptionsReachTheToolkitAndTheWindowOpens) {
  TempDir dir;
  const std::string first = (dir / "first.lod").string();
  const std::string notOpening = "zorvik: only one archive opens at a time; not opening ";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Display display;
    std::string err;
  };
  const Case cases[] = {
      {"-platform offscreen with no display",
       {"-platform", "offscreen", "-style", "Fusion", first, "b.lod"}, Display::kQuietNone,
       notOpening + "'b.lod'\n"},
      {"-platform as a name after --", {"--", "-platform", "offscreen"}, Display::kOffscreen,
       notOpening + "'offscreen'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = RunZorvik(c.args, c.display, std::chrono::seconds(3));
    EXPECT_FALSE(r.ended) << "the window did not stay: " << r.status << " " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// The toolkit's warnings while it starts are held back only until it has
// started.
TEST(ProgramTest, ToolkitWarningsAtTheStartStillReachStandardError) {
  TempDir runtime;
  fs::permissions(runtime.path(),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const Result r = RunZorvik({"-platform", "offscreen"}, Display::kNone, std::chrono::seconds(3),
                             [&] { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); });
  EXPECT_FALSE(r.ended) << "the window did not stay: " << r.status << " " << r.err;
  // Qt names the runtime folder whose permissions are too wide.
  EXPECT_NE(r.err.find(runtime.path().string()), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("zorvik:"), std::string::npos) << r.err;
}

}  // namespace
