// extract -j N against -j 1: the same files with the same bytes, the same
// messages in the same order and the same exit status, on archives that fail,
// refuse names, repeat names and meet files already there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/lod_builder.h"

namespace fs = std::filesystem;
using clitest::Cli;
using clitest::Result;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;
using lodtest::TempDir;
using lodtest::WriteFile;

namespace {

// Every file under a folder with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? ReadFile(e.path()) : "<folder>";
  return files;
}

// Many entries of every kind, so that workers run ahead of the commits.
LodBuilder Mixed(int failAt) {
  LodBuilder b;
  for (int i = 0; i < 120; ++i) {
    const std::string n = std::to_string(i);
    if (i == failAt) b.Add("bad" + n, clitest::BadChecksumPacked());
    else if (i % 7 == 0) b.Add("p" + n + ".txt", Packed(std::string(5000 + i * 100, 'a' + i % 26)));
    else if (i % 11 == 0) b.Add("dup.bin", "copy " + n);
    else if (i % 13 == 0) b.Add("../up" + n, "refused");
    else if (i % 17 == 0) b.Add("", "no name");
    else if (i % 19 == 0) b.Add(LodBuilder::Record{"far" + n, "", 1u << 30, 10u});
    else b.Add("r" + n + ".bin", std::string(i * 3, static_cast<char>(i)));
  }
  return b;
}

TEST(ParallelExtract, SameTreeAndMessagesAsOneJob) {
  struct Case {
    const char* what;
    LodBuilder archive;
    std::vector<std::string> options;
    bool oldFiles;  // the folder holds some of the names already
  };
  const std::vector<Case> cases = {
      {"good", Mixed(-1), {"--keep-going"}, false},
      {"stops at the first failure", Mixed(40), {}, false},
      {"stops at the first failure, raw", Mixed(40), {"--raw"}, false},
      {"goes on", Mixed(40), {"--keep-going"}, false},
      {"keeps old files", Mixed(-1), {"--keep-going", "-k"}, true},
      {"replaces old files", Mixed(-1), {"--keep-going"}, true},
      {"by pattern", Mixed(40), {"--keep-going"}, false},
      {"fails first", Mixed(0), {}, false},
  };
  for (const Case& c : cases) {
    TempDir src;
    const std::string archive = (src / "game.lod").string();
    WriteFile(archive, c.archive.Build());
    std::vector<Result> results;
    std::vector<std::map<std::string, std::string>> trees;
    for (const char* jobs : {"1", "2", "3", "8"}) {
      TempDir out;
      if (c.oldFiles) {
        WriteFile(out / "dup.bin", "old");
        WriteFile(out / "r5.bin", "old");
        fs::create_directory(out / "r9.bin");
      }
      std::vector<std::string> args{"extract", "-j", jobs, "-C", out.folder()};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(archive);
      if (std::string(c.what) == "by pattern") args.insert(args.end(), {"p*", "dup.bin", "*[0-9]"});
      results.push_back(Cli(args));
      trees.push_back(Tree(out.path()));
    }
    EXPECT_FALSE(results[0].err.empty()) << c.what;  // every case has something to say
    for (std::size_t k = 1; k < results.size(); ++k) {
      EXPECT_EQ(results[k].status, results[0].status) << c.what << " run " << k;
      EXPECT_EQ(results[k].err, results[0].err) << c.what << " run " << k;
      EXPECT_EQ(trees[k], trees[0]) << c.what << " run " << k;
    }
  }
}

// The run that stops writes nothing after the failing entry, and leaves no
// temporary file behind however far the workers had gone.
TEST(ParallelExtract, AStoppedRunLeavesNothingAfterTheFailure) {
  TempDir src, out;
  const std::string archive = (src / "game.lod").string();
  WriteFile(archive, Mixed(3).Build());
  const Result r = Cli({"extract", "-j", "4", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zorvik-cli: bad3: data error.\n");
  EXPECT_EQ(lodtest::FilesIn(out.path()), (std::vector<std::string>{"p0.txt", "r1.bin", "r2.bin"}));
}

}  // namespace
