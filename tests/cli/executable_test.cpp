// zorvik-cli run as a child process: exit statuses, and the exact bytes on
// its standard output and standard error, which here are files, not a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/lod_builder.h"

namespace fs = std::filesystem;
using clitest::kMapCp1251;
using clitest::kMapUtf8;
using clitest::kText;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;
using lodtest::TempDir;
using lodtest::WriteFile;

namespace {

using clitest::Result;
using clitest::RunTool;

// GoogleTest builds a new fixture object for each test, so no test sees files another one left.
class ExecutableTest : public ::testing::Test {
 protected:
  // Every run gets this folder as its working folder, so the tests can pass bare relative names
  // and expect messages and JSON without a temporary path in them.
  TempDir work;
};

TEST_F(ExecutableTest, MissingArchive) {
  const Result r = RunTool({"list", "missing.lod"}, work.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Compared byte for byte, Cyrillic text and final full stop included, so this source has to stay
  // in UTF-8.
  EXPECT_EQ(r.err, "zorvik-cli: Файл не найден.\n");
}

TEST_F(ExecutableTest, NotAnArchive) {
  WriteFile(work / "readme.lod", "just some text, no signature");
  const Result r = RunTool({"extract", "readme.lod"}, work.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zorvik-cli: Файл не соответствует формату LOD\n");
}

// x.lod is never created: status 2 instead of the 1 of a missing archive shows that the options
// are checked before the archive is opened.
TEST_F(ExecutableTest, UsageError) {
  const Result r = RunTool({"list", "--bogus", "x.lod"}, work.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "zorvik-cli: unknown option '--bogus'\n"
            "Run with --help for more information.\n");
}

TEST_F(ExecutableTest, HelpAndVersionGoToStandardOutput) {
  Result r = RunTool({"--version"}, work.path());
  EXPECT_EQ(r.status, 0);
  // ZORVIK_VERSION is joined to its neighbours by the compiler, so it must be defined as a string
  // literal.
  EXPECT_EQ(r.out, "zorvik-cli " ZORVIK_VERSION "\n");
  EXPECT_EQ(r.err, "");
  r = RunTool({"test", "--help"}, work.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: zorvik-cli test"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// Into the current folder by default, and not a byte on standard error when
// it is not a terminal.
TEST_F(ExecutableTest, ExtractIntoTheCurrentFolderQuietly) {
  WriteFile(work / "game.lod",
            LodBuilder().Add("a.txt", Packed(kText)).Add(kMapCp1251, std::string(70, 'm')).Build());
  const Result r = RunTool({"extract", "game.lod"}, work.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(work / "a.txt"), kText);
  // The entry was added under the CP1251 bytes of its name but is looked up under the UTF-8 ones,
  // so this also checks the conversion of names.
  EXPECT_EQ(ReadFile(work / kMapUtf8), std::string(70, 'm'));
}

TEST_F(ExecutableTest, ExtractFailureAndTestReport) {
  // The damaged entry sits between two good ones, so that what happens before a failure can be
  // told from what happens after it.
  WriteFile(work / "game.lod", LodBuilder()
                                   .Add("a.txt", Packed(kText))
                                   .Add("cut.bin", clitest::CutPacked())
                                   .Add("c.txt", std::string(60, 'c'))
                                   .Build());
  // The test does not create "out"; finding a.txt in it below shows that the run makes the target
  // folder.
  Result r = RunTool({"extract", "-C", "out", "game.lod"}, work.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zorvik-cli: cut.bin: buffer error.\n");
  EXPECT_TRUE(fs::exists(work / "out" / "a.txt"));
  // Without --keep-going the run stops at cut.bin, so c.txt, though sound, is never written.
  EXPECT_FALSE(fs::exists(work / "out" / "c.txt"));

  // Unlike extract, test goes on past the failure and counts all 3 entries; its report is a
  // result, so it goes to standard output without the program's prefix.
  r = RunTool({"test", "game.lod"}, work.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "cut.bin: buffer error.\n3 entries tested, 1 failed\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ExecutableTest, ListJsonOnStandardOutput) {
  WriteFile(work / "game.lod", LodBuilder().Add(kMapCp1251, "x").Build());
  const Result r = RunTool({"list", "--json", "game.lod"}, work.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\n"
            "  \"archive\": \"game.lod\",\n"
            "  \"count\": 1,\n"
            "  \"entries\": [\n"
            "    {\"index\":0,\"name\":\"карта.bin\",\"position\":320,\"size\":1}\n"
            "  ]\n"
            "}\n");
}

// Whatever a command writes to standard output, a write that fails is a
// failure of the run, with the system's reason.
TEST_F(ExecutableTest, AFullStandardOutputIsAFailure) {
  // Every write to this device fails with ENOSPC, which gives the reason expected below.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WriteFile(work / "game.lod", LodBuilder().Add("a.txt", "x").Add("b.txt", std::string(60, 'b')).Build());
  // The archive is sound, so status 1 can come only from the failed write. Output this short can
  // wait in a stream's buffer, where the failure shows only on flushing.
  const std::vector<std::vector<std::string>> cases = {
      {"list", "game.lod"}, {"list", "--json", "game.lod"}, {"cat", "game.lod", "a.txt"},
      {"test", "game.lod"}, {"--help"},                     {"--version"},
      {"extract", "--help"},
  };
  for (const auto& args : cases) {
    const Result r = RunTool(args, work.path(), "/dev/full");
    EXPECT_EQ(r.status, 1) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err, "zorvik-cli: cannot write to standard output: No space left on device\n")
        << ::testing::PrintToString(args);
  }
}

}  // namespace
