// extract -j N against -j 1: the same files with the same bytes, the same
// messages in the same order and the same exit status, on archives that fail,
// refuse names, repeat names and meet files already there, and under the
// limits a user or the system sets: threads that cannot start, few file
// descriptors, a disk that fills up.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "archive/catalog.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/archive_changes.h"
#include "tests/support/lod_builder.h"
#include "tests/support/small_tmpfs.h"

namespace fs = std::filesystem;
using clitest::Cli;
using clitest::Result;
using clitest::RunTool;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;
using lodtest::TempDir;
using lodtest::WriteFile;

namespace {

// Every file under a folder with its size and a digest of its bytes (short
// enough to read in a failure).
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string what = "<folder>";
    if (e.is_regular_file()) {
      const std::string bytes = ReadFile(e.path());
      what = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    files[fs::relative(e.path(), dir).string()] = what;
  }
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

// The archive changed while its first, large entry is inflated, after the
// workers have read and checked entries behind it: those fail at their
// commit, as a serial run, which reads them only after the change, fails
// them. Nothing is written at any number of jobs.
TEST(ParallelExtract, AChangeOvertakingEntriesReadAheadFailsThemAsOneJobDoes) {
  TempDir src;
  const std::string archive = (src / "game.lod").string();
  LodBuilder b;
  b.Add("big.bin", Packed(std::string(16 << 20, 'z')));
  for (int i = 1; i <= 20; ++i) b.Add("s" + std::to_string(i) + ".bin", std::string(i * 10, 's'));
  const std::string bytes = b.Build();
  std::string expected;
  expected += "zorvik-cli: big.bin: Archive changed while it was read.\n";
  for (int i = 1; i <= 20; ++i)
    expected += "zorvik-cli: s" + std::to_string(i) + ".bin: Archive changed while it was read.\n";
  expected += "zorvik-cli: 21 of 21 entries failed\n";
  for (const int jobs : {1, 2, 8}) {
    SCOPED_TRACE("-j " + std::to_string(jobs));
    WriteFile(archive, bytes);
    TempDir out;
    std::mutex m;
    std::condition_variable read;
    int readAhead = 0;  // entries read before the big one was
    lodtest::ReadHookScope hook([&](lod::testing::ReadPoint point, std::uint32_t position) {
      if (point != lod::testing::ReadPoint::kEntryRead) return;
      std::unique_lock lock(m);
      if (position != lod::LODCat.Position(0)) {
        ++readAhead;
        read.notify_all();
        return;
      }
      // A serial run reads nothing before the big entry; workers do.
      if (jobs > 1) read.wait_for(lock, std::chrono::seconds(20), [&] { return readAhead > 0; });
      lodtest::LaterModificationTime(archive);
    });
    const Result r = Cli({"extract", "--keep-going", "-j", std::to_string(jobs), "-C", out.folder(), archive});
    if (jobs > 1) EXPECT_GT(readAhead, 0) << "no entry was read ahead";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, expected);
    EXPECT_TRUE(lodtest::FilesIn(out.path()).empty());
  }
}

// Small entries that lie one after another are read with one call, up to
// 256 KiB at a time; anything else ends such a run: a large entry, a gap, an
// entry out of order, an entry not chosen. The same reads and files at any
// number of jobs.
TEST(ParallelExtract, SmallNeighboursAreReadWithOneCall) {
  struct Case {
    const char* what;
    LodBuilder archive;
    std::vector<std::string> names;  // chosen; all when empty
    int reads;
  };
  const auto tiny = [](int n, std::size_t size) {
    LodBuilder b;
    for (int i = 0; i < n; ++i) b.Add("t" + std::to_string(i), std::string(size, static_cast<char>('a' + i % 26)));
    return b;
  };
  LodBuilder split = tiny(10, 30);
  split.Add("big", std::string(5000, 'B'));
  for (int i = 0; i < 10; ++i) split.Add("u" + std::to_string(i), std::string(1 + i, 'u'));
  split.Add("packed", Packed("small and packed"));
  LodBuilder reversed;
  const std::uint32_t firstData = 32 * 5;
  for (std::uint32_t i = 0; i < 5; ++i) {
    const std::uint32_t at = firstData + 4 * (4 - i);  // the last record's bytes come first
    reversed.Add(LodBuilder::Record{"r" + std::to_string(i), "rrrr", at, 4u});
  }
  const std::vector<Case> cases = {
      {"fifty neighbours", tiny(50, 10), {}, 1},
      {"400 KiB of them", tiny(100, 4000), {}, 2},
      {"a large entry between", split, {}, 3},
      {"out of order", reversed, {}, 5},
      {"every other one chosen", tiny(10, 10), {"t0", "t2", "t4", "t6", "t8"}, 5},
  };
  for (const Case& c : cases) {
    TempDir src;
    const std::string archive = (src / "game.lod").string();
    WriteFile(archive, c.archive.Build());
    std::map<std::string, std::string> first;
    for (const char* jobs : {"1", "2", "8"}) {
      SCOPED_TRACE(std::string(c.what) + ", -j " + jobs);
      std::atomic<int> reads{0};
      lodtest::ReadHookScope hook([&](lod::testing::ReadPoint point, std::uint32_t) {
        if (point == lod::testing::ReadPoint::kEntryRead) ++reads;
      });
      TempDir out;
      std::vector<std::string> args{"extract", "-j", jobs, "-C", out.folder(), archive};
      args.insert(args.end(), c.names.begin(), c.names.end());
      const Result r = Cli(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(reads, c.reads);
      const std::map<std::string, std::string> tree = Tree(out.path());
      if (first.empty()) first = tree;
      EXPECT_EQ(tree, first);
      EXPECT_EQ(tree.size(), c.names.empty() ? lod::LODCat.size() : c.names.size());
    }
  }
  // What was written is what the entries hold.
  TempDir src, out;
  const std::string archive = (src / "game.lod").string();
  WriteFile(archive, split.Build());
  ASSERT_EQ(Cli({"extract", "-C", out.folder(), archive}).status, 0);
  EXPECT_EQ(ReadFile(out / "t9"), std::string(30, 'j'));
  EXPECT_EQ(ReadFile(out / "u0"), "u");
  EXPECT_EQ(ReadFile(out / "u9"), std::string(10, 'u'));
  EXPECT_EQ(ReadFile(out / "packed"), "small and packed");
}

// A run whose read fails is read entry by entry, so that each entry fails
// or not as it would alone.
TEST(ParallelExtract, ARunThatCannotBeReadIsReadEntryByEntry) {
  TempDir src;
  const std::string archive = (src / "game.lod").string();
  LodBuilder b;
  for (int i = 0; i < 8; ++i) b.Add("e" + std::to_string(i), std::string(20 + i, 'e'));
  WriteFile(archive, b.Build());
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    std::atomic<int> reads{0};
    lodtest::ReadHookScope hook([&](lod::testing::ReadPoint point, std::uint32_t) {
      if (point == lod::testing::ReadPoint::kEntryRead && reads++ == 0) throw std::runtime_error("read failed");
    });
    TempDir out;
    const Result r = Cli({"extract", "-j", jobs, "-C", out.folder(), archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(reads, 1 + 8);
    EXPECT_EQ(lodtest::FilesIn(out.path()).size(), 8u);
    EXPECT_EQ(ReadFile(out / "e7"), std::string(27, 'e'));
  }
}

// Sets a limit in the child about to start the program; a child that cannot
// set it ends at once.
void Limit(int resource, rlim_t value) {
  const rlimit rl{value, value};
  if (::setrlimit(resource, &rl) != 0) ::_exit(125);
}

// `count` entries of `size` bytes that do not pack, every third one packed.
std::string ManyEntries(int count, std::size_t size) {
  LodBuilder b;
  std::mt19937 gen(static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(gen());
    if (i % 3 == 0) b.Add("p" + std::to_string(i), Packed(data));
    else b.Add("r" + std::to_string(i), data);
  }
  return b.Build();
}

// A worker thread that the system refuses (too little address space for its
// stack, too many processes) leaves the work to the threads that did start,
// or to the main thread alone.
TEST(ParallelExtract, ThreadsThatCannotStartLeaveTheWorkToTheOthers) {
#if defined(__SANITIZE_ADDRESS__)  // gcc
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)  // clang
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#endif
#endif
  TempDir src;
  WriteFile(src / "game.lod", ManyEntries(60, 3000));
  TempDir serialOut;
  const Result serial = RunTool({"extract", "-j", "1", "-C", serialOut.folder(), "game.lod"}, src.path());
  ASSERT_EQ(serial.status, 0) << serial.err;
  ASSERT_EQ(lodtest::FilesIn(serialOut.path()).size(), 60u);
  struct Case {
    const char* what;
    rlim_t stack;  // each thread's stack is this large
  };
  for (const Case& c : {Case{"none", rlim_t{2} << 30}, Case{"a few", rlim_t{40} << 20}}) {
    for (const bool byDefault : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + " of the threads start" + (byDefault ? ", by default" : ", -j 8"));
      TempDir out;
      std::vector<std::string> args{"extract", "-C", out.folder(), "game.lod"};
      if (!byDefault) args.insert(args.begin() + 1, {"-j", "8"});
      const Result r = RunTool(args, src.path(), {}, [&] {
        Limit(RLIMIT_STACK, c.stack);
        Limit(RLIMIT_AS, rlim_t{160} << 20);
      });
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, serial.err);
      EXPECT_EQ(Tree(out.path()), Tree(serialOut.path()));
    }
  }
}

// Under an address-space limit that leaves room for -j 1, the threads may
// start and take it all; an entry that then fails for want of memory is done
// again with the workers gone, so -j 8 writes what -j 1 writes (it aborted or
// failed at some limits before). The limits are swept, for where the threads
// leave just too little depends on the program's layout.
TEST(ParallelExtract, SameResultAsOneJobWhenMemoryRunsShort) {
#if defined(__SANITIZE_ADDRESS__)  // gcc
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)  // clang
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#endif
#endif
  TempDir src;
  LodBuilder b;
  std::string text;
  for (int i = 0; text.size() < (300u << 10); ++i) text += "word" + std::to_string(i % 701) + ' ';
  for (int i = 0; i < 24; ++i) b.Add("p" + std::to_string(i), Packed(text.substr(static_cast<std::size_t>(i))));
  WriteFile(src / "game.lod", b.Build());
  TempDir serialOut;
  ASSERT_EQ(RunTool({"extract", "-j", "1", "-C", serialOut.folder(), "game.lod"}, src.path()).status, 0);
  const auto serialTree = Tree(serialOut.path());
  int serialRuns = 0;
  for (rlim_t mib = 30; mib <= 90; ++mib) {
    SCOPED_TRACE("address space " + std::to_string(mib) + " MiB");
    const auto limited = [&] { Limit(RLIMIT_AS, mib << 20); };
    TempDir one, eight;
    const Result serial = RunTool({"extract", "-j", "1", "-C", one.folder(), "game.lod"}, src.path(), {}, limited);
    if (serial.status != 0) continue;  // too little even for one job
    ++serialRuns;
    const Result r = RunTool({"extract", "-j", "8", "-C", eight.folder(), "game.lod"}, src.path(), {}, limited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, serial.err);
    EXPECT_EQ(Tree(eight.path()), serialTree);
  }
  EXPECT_GT(serialRuns, 0) << "no limit left room for one job";
}

// Under a limit on open files, and on a disk that fills up part-way, -j N
// gives what -j 1 gives under the same limit: the entries that other threads
// held ahead never make one fail that -j 1 writes.
TEST(ParallelExtract, SameResultAsOneJobUnderLimits) {
  struct Case {
    const char* what;
    int entries;
    std::size_t size;
    const char* jobs;
    rlim_t files;  // 0: no limit on open files
    bool fullDisk;
    bool keepGoing;
  };
  const std::vector<Case> cases = {
      {"24 open files", 400, 200, "8", 24, false, false},
      {"80 open files, 256 threads", 601, 100, "256", 80, false, false},
      {"a full disk", 24, 600 << 10, "8", 0, true, false},
      {"a full disk, keep going", 24, 600 << 10, "8", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir src;
    WriteFile(src / "game.lod", ManyEntries(c.entries, c.size));
    std::vector<Result> results;
    std::vector<std::map<std::string, std::string>> trees;
    for (const char* jobs : {"1", c.jobs}) {
      TempDir plain;
      std::unique_ptr<lodtest::SmallTmpfs> disk;
      if (c.fullDisk) {
        disk = std::make_unique<lodtest::SmallTmpfs>("size=8m");
        if (!disk->available()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
      }
      const fs::path out = disk ? disk->path() : plain.path();
      std::vector<std::string> args{"extract", "-j", jobs, "-C", out.string(), "game.lod"};
      if (c.keepGoing) args.push_back("--keep-going");
      results.push_back(RunTool(args, src.path(), {}, [&] {
        if (c.files != 0) Limit(RLIMIT_NOFILE, c.files);
      }));
      trees.push_back(Tree(out));
    }
    // The limit is one that -j 1 lives with, or one that stops it part-way.
    if (c.fullDisk) {
      EXPECT_EQ(results[0].status, 1);
      EXPECT_NE(results[0].err.find("Disk full"), std::string::npos) << results[0].err;
      EXPECT_GT(trees[0].size(), 5u);
    } else {
      EXPECT_EQ(results[0].status, 0) << results[0].err;
      EXPECT_EQ(trees[0].size(), static_cast<std::size_t>(c.entries));
    }
    EXPECT_EQ(results[1].status, results[0].status);
    EXPECT_EQ(results[1].err, results[0].err);
    EXPECT_EQ(trees[1], trees[0]);
  }
}

// An interrupt or a termination request at any moment of a run with named
// temporary files (as on file systems without unnamed ones) leaves none of
// them behind, however many threads write them.
TEST(ParallelExtract, SignalsAtAnyMomentLeaveNoTemporaryFile) {
  using std::chrono::microseconds;
  TempDir src;
  WriteFile(src / "game.lod", ManyEntries(120, 2000));
  const auto named = [] { ::setenv("ZORVIK_NAMED_TEMP", "1", 1); };
  std::mt19937 gen(14);
  for (const char* jobs : {"2", "256"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    // The signals fall anywhere within the time an uninterrupted run takes.
    TempDir whole;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunTool({"extract", "-j", jobs, "-C", whole.folder(), "game.lod"}, src.path(), {}, named).status, 0);
    const auto took = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    // A few seconds on a machine of its own; a loaded one does fewer runs.
    constexpr int kRuns = 60;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int runs = 0, interrupted = 0;
    for (; runs < kRuns && std::chrono::steady_clock::now() < deadline; ++runs) {
      const int i = runs;
      TempDir out;
      const int sig = i % 2 == 0 ? SIGINT : SIGTERM;
      const microseconds delay(std::uniform_int_distribution<long>(0, took.count())(gen));
      const Result r = RunTool({"extract", "-j", jobs, "-C", out.folder(), "game.lod"}, src.path(), {}, named,
                               [&](pid_t pid) {
                                 std::this_thread::sleep_for(delay);
                                 ::kill(pid, sig);
                               });
      ASSERT_TRUE(r.status == 0 || r.status == 128 + sig) << r.status << " " << r.err;
      if (r.status != 0) ++interrupted;
      for (const std::string& name : lodtest::FilesIn(out.path()))
        ASSERT_NE(name.rfind(".zorvik-", 0), 0u) << "left behind after " << delay.count() << " us: " << name;
    }
    EXPECT_GT(interrupted, runs / 4);  // most signals came while the run was busy
  }
}

}  // namespace
