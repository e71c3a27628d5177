// extract, cat, test and list --long against an archive that changes while
// they run: a change of its bytes, between reading the catalog and the
// entries or while the entries are read, fails every entry not yet written,
// at any number of jobs alike, and list --long shows nothing; a new file put at the path by a rename is not read at all (the
// command reads on from the file it opened); and changes that touch no byte
// (a rename, a link, a chmod …) change nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/archive_changes.h"
#include "tests/support/lod_builder.h"

namespace fs = std::filesystem;
using clitest::Cli;
using clitest::Result;
using lod::testing::ReadPoint;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;
using lodtest::TempDir;
using lodtest::WriteFile;

namespace {

constexpr int kEntries = 6;

std::string Content(int i) { return "entry " + std::to_string(i) + std::string(100 + i * 37, 'a' + i); }

// The archive as it was loaded, and as its packer wrote it again: one entry
// more at the front, so that every old record points into other bytes.
std::string Original() {
  LodBuilder b;
  for (int i = 0; i < kEntries; ++i)
    b.Add("e" + std::to_string(i) + ".txt", i % 2 ? Packed(Content(i)) : Content(i));
  return b.Build();
}
std::string Repacked() {
  LodBuilder b;
  b.Add("new.txt", std::string(500, 'N'));
  for (int i = 0; i < kEntries; ++i) b.Add("e" + std::to_string(i) + ".txt", "other " + Content(i + 1));
  return b.Build();
}

enum class Expect { kFails, kOldContent };

struct Change {
  std::string what;
  ReadPoint when;
  std::function<void(const std::string& path)> make;
  Expect expect;
};

std::vector<Change> Changes() {
  std::vector<Change> changes;
  for (const ReadPoint when : {ReadPoint::kCatalogRead, ReadPoint::kEntryRead}) {
    const std::string at = when == ReadPoint::kCatalogRead ? " after the catalog" : " during the reads";
    changes.push_back({"rewritten in place" + at, when,
                       [](const std::string& p) { lodtest::RewriteInPlace(p, Repacked()); }, Expect::kFails});
    changes.push_back({"truncated" + at, when,
                       [](const std::string& p) {
                         fs::resize_file(p, fs::file_size(p) / 2);
                         lodtest::LaterModificationTime(p);
                       },
                       Expect::kFails});
    changes.push_back({"grown" + at, when,
                       [](const std::string& p) {
                         std::ofstream(p, std::ios::binary | std::ios::app) << "more";
                         lodtest::LaterModificationTime(p);
                       },
                       Expect::kFails});
    changes.push_back({"replaced by a rename" + at, when,
                       [](const std::string& p) { lodtest::ReplaceByRename(p, Repacked()); },
                       Expect::kOldContent});
    changes.push_back({"renamed away" + at, when,
                       [](const std::string& p) { fs::rename(p, p + ".gone"); }, Expect::kOldContent});
    changes.push_back({"removed" + at, when, [](const std::string& p) { fs::remove(p); },
                       Expect::kOldContent});
    for (const lodtest::HarmlessChange& h : lodtest::HarmlessChanges())
      changes.push_back({h.what + at, when, h.make, Expect::kOldContent});
  }
  return changes;
}

class ChangedArchive : public ::testing::Test {
 protected:
  // Runs `args` with `change` made once, at its point of the reading (for
  // the entries: after the first entry's bytes are read, on whichever thread).
  Result RunWith(const Change& change, const std::vector<std::string>& args) {
    fs::remove_all(src.path());  // what the last change left there
    fs::create_directories(src.path());
    WriteFile(archive, Original());
    std::atomic<bool> made{false};
    lodtest::ReadHookScope hook([&](ReadPoint point, std::uint32_t) {
      if (point == change.when && !made.exchange(true)) change.make(archive);
    });
    Result r = Cli(args);
    EXPECT_TRUE(made) << "the change was not made";
    return r;
  }

  TempDir src, out;
  std::string archive = (src / "game.lod").string();
};

TEST_F(ChangedArchive, EveryKindOfChangeForEveryCommand) {
  std::string allContent;
  std::map<std::string, std::string> allFiles;
  std::string tested, failed;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "e" + std::to_string(i) + ".txt";
    allContent += Content(i);
    allFiles[name] = Content(i);
    failed += "zorvik-cli: " + name + ": Archive changed while it was read.\n";
    tested += name + ": Archive changed while it was read.\n";
  }
  // What list --long shows of the archive left alone: every entry readable.
  WriteFile(archive, Original());
  const Result listed = Cli({"list", "--long", archive});
  const Result listedJson = Cli({"list", "--long", "--json", archive});
  ASSERT_EQ(listed.status, 0);
  ASSERT_EQ(listed.out.find('?'), std::string::npos) << listed.out;
  ASSERT_NE(listed.out.find("yes"), std::string::npos) << listed.out;
  for (const Change& c : Changes()) {
    SCOPED_TRACE(c.what);
    const bool fails = c.expect == Expect::kFails;
    for (const char* jobs : {"1", "2"}) {
      SCOPED_TRACE(std::string("-j ") + jobs);
      fs::remove_all(out.path());
      const Result r = RunWith(c, {"extract", "--keep-going", "-j", jobs, "-C", out.folder(), archive});
      EXPECT_EQ(r.status, fails ? 1 : 0);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, fails ? failed + "zorvik-cli: 6 of 6 entries failed\n" : "");
      std::map<std::string, std::string> files;
      if (fs::exists(out.path()))
        for (const auto& e : fs::directory_iterator(out.path()))
          files[e.path().filename().string()] = ReadFile(e.path());
      EXPECT_EQ(files, fails ? decltype(files)() : allFiles);
    }
    const Result cat = RunWith(c, {"cat", archive, "*"});
    EXPECT_EQ(cat.status, fails ? 1 : 0);
    EXPECT_EQ(cat.out, fails ? "" : allContent);
    EXPECT_EQ(cat.err, fails ? "zorvik-cli: e0.txt: Archive changed while it was read.\n" : "");

    const Result test = RunWith(c, {"test", archive});
    EXPECT_EQ(test.status, fails ? 1 : 0);
    EXPECT_EQ(test.out, fails ? tested + "6 entries tested, 6 failed\n" : "6 entries tested, 0 failed\n");
    EXPECT_EQ(test.err, "");

    // list reads the entries' first bytes only with --long; the hook sees the
    // catalog read, not those reads.
    if (c.when != ReadPoint::kCatalogRead) continue;
    for (const Result* unchanged : {&listed, &listedJson}) {
      std::vector<std::string> args = {"list", "--long", archive};
      if (unchanged == &listedJson) args.insert(args.begin() + 1, "--json");
      const Result list = RunWith(c, args);
      EXPECT_EQ(list.status, fails ? 1 : 0);
      EXPECT_EQ(list.out, fails ? "" : unchanged->out);
      EXPECT_EQ(list.err, fails ? "zorvik-cli: Archive changed while it was read.\n" : "");
    }
  }
}

// What -j N promises when the archive changes under it: every file written
// holds its entry's bytes from the unchanged archive, the files written are
// the first entries in catalog order, and the change fails every entry not
// yet committed when it came. At -j 1 that is every entry from the one
// being read on; with more jobs, entries read ahead before the change fail
// too, where -j 1 would have written them before the change came. Entries of
// more than 4 KiB, each read on its own, so that no two share a read.
TEST_F(ChangedArchive, EveryFileWrittenWasReadFromTheUnchangedArchive) {
  constexpr int kBig = 12;
  const auto name = [](int i) { return "big" + std::to_string(i) + ".bin"; };
  const auto content = [](int i) { return std::string(5000 + 100 * i, static_cast<char>('A' + i)); };
  LodBuilder original, other;
  for (int i = 0; i < kBig; ++i) {
    original.Add(name(i), content(i));
    other.Add(name(i), content(i + 1));
  }
  const std::string bytes = original.Build(), otherBytes = other.Build();
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> changes = {
      {"truncated",
       [](const std::string& p) {
         fs::resize_file(p, fs::file_size(p) / 2);
         lodtest::LaterModificationTime(p);
       }},
      {"rewritten in place", [&](const std::string& p) { lodtest::RewriteInPlace(p, otherBytes); }},
  };
  // Entries that have taken their names in the output folder.
  const auto committed = [&] {
    int n = 0;
    for (int i = 0; i < kBig; ++i) n += fs::exists(out / name(i));
    return n;
  };
  for (const auto& change : changes)
    for (const char* jobs : {"1", "2", "4"})
      for (int at = 0; at < kBig; at += 3) {
        SCOPED_TRACE(change.first + " at read " + std::to_string(at) + ", -j " + jobs);
        fs::remove_all(out.path());
        fs::remove_all(src.path());
        fs::create_directories(src.path());
        WriteFile(archive, bytes);
        std::atomic<int> reads{0};
        int before = -1, after = -1;  // entries committed just before and after the change
        const Result r = [&] {
          lodtest::ReadHookScope hook([&](ReadPoint point, std::uint32_t) {
            if (point != ReadPoint::kEntryRead || reads++ != at) return;
            // With workers, the change waits until another one has read a
            // later entry and had time to check it: held ahead, uncommitted,
            // as the commits wait for this one.
            if (std::string(jobs) != "1") {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
              while (reads < at + 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            before = committed();
            change.second(archive);
            after = committed();
          });
          return Cli({"extract", "--keep-going", "-j", jobs, "-C", out.folder(), archive});
        }();
        ASSERT_GE(before, 0) << "the change was not made";
        int written = 0;
        while (written < kBig && fs::exists(out / name(written))) ++written;
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(out.path())) {
          ++files;
          EXPECT_EQ(e.path().filename().string().rfind("big", 0), 0u) << e.path();  // no temporary left
        }
        EXPECT_EQ(files, static_cast<std::size_t>(written)) << "the files written are the first entries";
        for (int i = 0; i < written; ++i) EXPECT_EQ(ReadFile(out / name(i)), content(i)) << name(i);
        // Committed before the change: kept. Not yet committed: failed, but
        // for the one commit that may have passed its check as the change
        // was being made.
        EXPECT_GE(written, before);
        EXPECT_LE(written, after + 1);
        if (std::string(jobs) == "1") {
          EXPECT_EQ(written, at) << "-j 1 reads each entry right before its commit";
        }
        std::string err;
        for (int i = written; i < kBig; ++i) err += "zorvik-cli: " + name(i) + ": Archive changed while it was read.\n";
        err += "zorvik-cli: " + std::to_string(kBig - written) + " of " + std::to_string(kBig) + " entries failed\n";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, err);
      }
}

}  // namespace
