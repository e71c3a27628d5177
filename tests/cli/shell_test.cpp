// What people expect of the tool in a shell: patterns, cat, list --long,
// --keep-old-files, and messages that name every entry readably.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "cli/pattern.h"
#include "cli/text.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/lod_builder.h"
#include "tests/support/small_tmpfs.h"

namespace fs = std::filesystem;
using clitest::Cli;
using clitest::kMapCp1251;
using clitest::kMapUtf8;
using clitest::kText;
using clitest::Result;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;
using lodtest::TempDir;
using lodtest::WriteFile;

namespace {

class ShellTest : public ::testing::Test {
 protected:
  // Zeros after the last entry's data: an unpacking save reads the two bytes
  // at 48 into every entry, also into one shorter than that.
  void Archive(const LodBuilder& b) { WriteFile(archive, b.Build() + std::string(64, '\0')); }
  std::vector<std::string> OutFiles() const { return lodtest::FilesIn(out.path()); }
  // A bash script that loads bash-completion and our completion, with the
  // program on PATH, then runs `body`; empty where this machine has no bash
  // or no bash-completion.
  std::string CompletionScript(const std::string& body) const {
    const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";
    if (!fs::exists(kBashCompletion) || std::system("bash -c true") != 0) return {};
    return "export LC_ALL=C.UTF-8\n"
           "source " + std::string(kBashCompletion) + "\n"
           "source " ZORVIK_COMPLETION_PATH "\n"
           "PATH=" + fs::path(ZORVIK_CLI_PATH).parent_path().string() + ":$PATH\n" + body;
  }

  TempDir src, out;
  std::string archive = (src / "game.lod").string();
};

TEST(MatchPattern, ShellRulesOnCharactersNotBytes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*", "", true},
      {"*", "anything.bin", true},
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"?.bin", "x.bin", true},
      {"?.bin", "xy.bin", false},
      {"?.bin", "ж.bin", true},  // one letter, two bytes
      {"карт?.bin", "карта.bin", true},
      {"[ab]*", "b1", true},
      {"[ab]*", "c1", false},
      {"[!ab]*", "c1", true},
      {"[^ab]*", "a1", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[а-я].bin", "ж.bin", true},  // a range of code points
      {"[]]", "]", true},
      {"[!]]", "a", true},
      {"[a-]", "-", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a\\", "a\\", false},  // a lone '\' at the end matches nothing
      {"[*]", "*", true},
      {"[x", "[x", true},  // no closing bracket: a plain '['
      {"[x", "x", false},
      {"*.*", "noext", false},
      {"**a", "bba", true},
      {"x\xff*", "x\xff-y", true},  // bytes that are not UTF-8 still match themselves
      {"?", "\xff", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zorvik::cli::MatchPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

// On ASCII text the rules are fnmatch's: random short patterns and names over
// the characters that matter, compared with the C library. Patterns with a
// '[' that no ']' closes are left out: glibc departs from POSIX on some of
// them ("[a-" matches nothing there; here, as POSIX says, '[' is itself).
TEST(MatchPattern, AgreesWithFnmatchOnAscii) {
  std::mt19937 rng(20261216);
  const std::string patternChars = "ab*?[]!-\\^";
  const std::string nameChars = "ab-]![\\^*?";
  int compared = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string p, n;
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) p += patternChars[rng() % patternChars.size()];
    for (int k = static_cast<int>(rng() % 5); k > 0; --k) n += nameChars[rng() % nameChars.size()];
    const std::size_t open = p.rfind('[');
    if (open != std::string::npos && p.find(']', open + 1) == std::string::npos) continue;
    ++compared;
    ASSERT_EQ(zorvik::cli::MatchPattern(p, n), ::fnmatch(p.c_str(), n.c_str(), 0) == 0)
        << "pattern [" << p << "] name [" << n << "]";
  }
  EXPECT_GT(compared, 100000);
}

// The patterns that once kept a search busy for seconds (a set compared
// character by character, runs of '[' that nothing closes, nested stars)
// still give fnmatch's answers, on names that fit them and on names that
// almost do.
TEST(MatchPattern, AgreesWithFnmatchOnHostilePatterns) {
  const std::string set = "[abcdefghijklmnopqrstuvwxyz0123456789_.-]";
  const std::string a1024(1024, 'a');
  const std::vector<std::string> patterns = {
      "*" + set + "x",
      set + "*" + set,
      "*" + std::string(99, '['),
      "*" + std::string(999, '['),
      "*" + std::string(9999, '['),
      std::string(10000, '['),
      std::string(3, '[') + "*" + std::string(3, '['),
      "*[[]*[]]*",
      "*a*a*a*a*a*a*a*a*a*a*b",
      "*a*a*a*a*a*a*a*a*a*a*",
      "a*" + std::string(50, '?') + "*a",
      "*?*?*?*",
      "*[!a]*",
      "*[]a]",
      "*" + std::string(100, 'a') + "b*",  // parts between stars of more than 64 elements
      "*" + std::string(130, '?') + "*",
      "*" + std::string(63, 'a') + "[!a]" + std::string(5, 'a') + "*",
  };
  const std::vector<std::string> names = {
      "",
      a1024,
      a1024.substr(1) + "x",
      "_x",
      a1024 + "[",
      "a" + std::string(99, '['),
      std::string(99, '['),
      std::string(98, '['),
      "a" + std::string(199, '['),
      "[[[a]]]",
      "[[[[[[",
      std::string(20, 'a') + "b",
      "a" + std::string(50, 'b') + "a",
      "a" + std::string(49, 'b') + "a",
      "]",
      std::string(100, 'a') + "b",
      std::string(99, 'a') + "b",
      "x" + std::string(300, 'a') + "b" + std::string(3, 'a'),
      std::string(129, 'a'),
      std::string(63, 'a') + "b" + std::string(5, 'a'),
      std::string(70, 'a') + "[" + std::string(5, 'a'),
  };
  for (const std::string& p : patterns)
    for (const std::string& n : names)
      ASSERT_EQ(zorvik::cli::MatchPattern(p, n), ::fnmatch(p.c_str(), n.c_str(), 0) == 0)
          << "pattern [" << p.substr(0, 60) << "] (" << p.size() << " bytes) name [" << n.substr(0, 60)
          << "] (" << n.size() << " bytes)";
  // The longest runs on names that fit them, where fnmatch itself is slow.
  const std::pair<std::string, std::string> pairs[] = {
      {"*" + std::string(999, '['), "a" + std::string(999, '[')},
      {std::string(10000, '['), std::string(10000, '[')},
      {std::string(10000, '['), std::string(9999, '[')},
      {"*" + std::string(9999, '['), std::string(10000, '[')},
  };
  for (const auto& [p, n] : pairs)
    EXPECT_EQ(zorvik::cli::MatchPattern(p, n), ::fnmatch(p.c_str(), n.c_str(), 0) == 0)
        << p.size() << "-byte pattern, " << n.size() << "-byte name";
}

TEST(MatchPattern, ManyStarsStayFast) {
  const std::string name(1024, 'a');
  EXPECT_FALSE(zorvik::cli::MatchPattern("*a*a*a*a*a*a*a*a*a*a*b", name));
}

LodBuilder PatternArchive() {
  return std::move(LodBuilder()
                       .Add("a[1].txt", "bracketed")
                       .Add("a1.txt", "one")
                       .Add("b.txt", "bee")
                       .Add(kMapCp1251, "map")
                       .Add("c.wav", "sound"));
}

TEST_F(ShellTest, ExtractChoosesByExactNameThenPattern) {
  Archive(PatternArchive());
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"a[1].txt"}, {"a[1].txt"}},  // an exact name wins over the pattern it also is
      {{"a[12].txt"}, {"a1.txt"}},
      {{"*.txt"}, {"a1.txt", "a[1].txt", "b.txt"}},
      {{"?????.bin"}, {kMapUtf8}},
      {{"*.wav", "b.txt", "c*"}, {"b.txt", "c.wav"}},
      {{"[!ab]*"}, {"c.wav", kMapUtf8}},
  };
  for (const Case& c : cases) {
    TempDir dest;
    std::vector<std::string> args{"extract", "-C", dest.folder(), archive};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Cli(args);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lodtest::FilesIn(dest.path()), c.files) << ::testing::PrintToString(c.args);
  }
}

TEST_F(ShellTest, APatternMatchingNothingWritesNothing) {
  Archive(PatternArchive());
  const fs::path dest = out / "never";
  for (const char* sub : {"extract", "test", "cat"}) {
    const Result r = sub == std::string("extract")
                         ? Cli({sub, "-C", dest.string(), archive, "*.txt", "*.png", "zz", "*.png"})
                         : Cli({sub, archive, "*.txt", "*.png", "zz"});
    EXPECT_EQ(r.status, 1) << sub;
    EXPECT_EQ(r.out, "") << sub;
    EXPECT_EQ(r.err,
              "zorvik-cli: no entry matches '*.png'\n"
              "zorvik-cli: no entry named 'zz'\n")
        << sub;
  }
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(ShellTest, TestChecksOnlyTheChosenEntries) {
  Archive(LodBuilder()
              .Add("good.txt", Packed(kText))
              .Add("cut.bin", clitest::CutPacked())
              .Add("sum.bin", clitest::BadChecksumPacked()));
  Result r = Cli({"test", archive, "good*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1 entry tested, 0 failed\n");
  r = Cli({"test", archive, "s*", "good.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "sum.bin: data error.\n2 entries tested, 1 failed\n");
}

TEST_F(ShellTest, CatWritesTheChosenEntriesInCatalogOrder) {
  Archive(LodBuilder()
              .Add("a.txt", Packed(kText))
              .Add(kMapCp1251, "map data")
              .Add("short", "tiny"));
  Result r = Cli({"cat", archive, "short", "a.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kText + "tiny");
  r = Cli({"cat", "--raw", archive, "a.txt", kMapUtf8});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Packed(kText) + "map data");
}

// The entries before a failing one are written whole; of the failing one,
// not a byte, also when its output is too large to be held in memory.
TEST_F(ShellTest, CatWritesNothingOfAFailingEntry) {
  std::string big(20u << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  const std::string bigPacked = Packed(big);
  std::string bigCut = bigPacked.substr(0, bigPacked.size() - 8);
  Archive(LodBuilder()
              .Add("one.txt", "first ")
              .Add("big.bin", bigPacked)
              .Add("cut.bin", bigCut)
              .Add("sum.bin", clitest::BadChecksumPacked())
              .Add("after.txt", "never"));
  Result r = Cli({"cat", archive, "one.txt", "big.bin"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == "first " + big) << r.out.size();
  r = Cli({"cat", archive, "one.txt", "cut.bin", "after.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "first ");
  EXPECT_EQ(r.err, "zorvik-cli: cut.bin: buffer error.\n");
  r = Cli({"cat", archive, "sum.bin", "after.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zorvik-cli: sum.bin: data error.\n");
}

// An entry too large to be held in memory goes through a scratch file in the
// temporary folder that TMPDIR names. When that folder fails, not a byte of
// the entry reaches standard output, and the message says what failed.
TEST_F(ShellTest, CatSaysWhenTheTemporaryFolderFails) {
  const std::string big(20u << 20, 'b');
  Archive(LodBuilder().Add("small.txt", "small ").Add("big.bin", Packed(big)));
  struct Folder {
    std::string what;
    fs::path path;
    std::string err;  // empty: cat succeeds
  };
  std::vector<Folder> folders;
  folders.push_back({"working", src / "tmp", ""});
  fs::create_directory(src / "tmp");
  folders.push_back({"missing", src / "none", "zorvik-cli: big.bin: Temporary folder " +
                                                  (src / "none").string() + " not found.\n"});
  lodtest::SmallTmpfs readOnly;
  if (readOnly.available() && readOnly.MakeReadOnly())
    folders.push_back({"read-only", readOnly.path(), "zorvik-cli: big.bin: Temporary folder " +
                                                         readOnly.path().string() + ": File access denied.\n"});
  else if (::geteuid() != 0) {
    fs::create_directory(src / "locked");
    fs::permissions(src / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    folders.push_back({"read-only", src / "locked", "zorvik-cli: big.bin: Temporary folder " +
                                                        (src / "locked").string() + ": File access denied.\n"});
  }
  lodtest::SmallTmpfs small(4);
  if (small.available())
    folders.push_back({"full", small.path(), "zorvik-cli: big.bin: Temporary folder " +
                                                 small.path().string() + ": Disk full.\n"});
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  for (const Folder& f : folders) {
    ::setenv("TMPDIR", f.path.c_str(), 1);
    const Result r = Cli({"cat", archive, "small.txt", "big.bin"});
    EXPECT_EQ(r.err, f.err) << f.what;
    EXPECT_EQ(r.status, f.err.empty() ? 0 : 1) << f.what;
    EXPECT_TRUE(r.out == (f.err.empty() ? "small " + big : "small ")) << f.what << ": " << r.out.size();
  }
  // Over the file-size limit: the same as a full folder, also without root.
  ::setenv("TMPDIR", (src / "tmp").c_str(), 1);
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlim_t was = limit.rlim_cur;
  const auto handler = ::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = 10u << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const Result r = Cli({"cat", archive, "small.txt", "big.bin"});
  limit.rlim_cur = was;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, handler);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "small ");
  EXPECT_EQ(r.err, "zorvik-cli: big.bin: Temporary folder " + (src / "tmp").string() + ": Disk full.\n");

  if (old != nullptr) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  if (!small.available()) GTEST_SKIP() << "a full temporary folder needs the right to mount (root)";
}

LodBuilder PackedAndNot() {
  return std::move(LodBuilder()
                       .Add("packed.txt", Packed(kText))
                       .Add("raw.bin", std::string(100, 'r'))
                       .Add("small", "x\x78\x9c")
                       .Add(LodBuilder::Record{"far.bin", "", 1000000u, 60u})
                       // A stream's start is there, but the entry claims 1 GB.
                       .Add(LodBuilder::Record{"huge.bin", Packed(kText), {}, 1000000000u}));
}

TEST_F(ShellTest, ListLongTellsWhichEntriesExtractUnpacks) {
  Archive(PackedAndNot());
  Result r = Cli({"list", "-l", archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::size_t packedSize = Packed(kText).size();
  const auto row = [](int index, const char* name, std::size_t position, std::size_t size,
                      const char* packed) {
    char line[128];
    std::snprintf(line, sizeof line, "%5d  %-10s  %8zu  %10zu  %s\n", index, name, position, size, packed);
    return std::string(line);
  };
  EXPECT_EQ(r.out, "Index  Name        Position        Size  Packed\n" +
                       row(0, "packed.txt", 448, packedSize, "yes") +
                       row(1, "raw.bin", 448 + packedSize, 100, "no") +
                       row(2, "small", 548 + packedSize, 3, "no") +
                       row(3, "far.bin", 1000288, 60, "?") +
                       row(4, "huge.bin", 551 + packedSize, 1000000000, "?"));
  r = Cli({"list", "--long", "--json", archive});
  ASSERT_EQ(r.status, 0);
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["entries"].size(), 5u);
  EXPECT_EQ(j["entries"][0]["packed"], true);
  EXPECT_EQ(j["entries"][1]["packed"], false);
  EXPECT_EQ(j["entries"][2]["packed"], false);
  EXPECT_TRUE(j["entries"][3]["packed"].is_null());
  EXPECT_TRUE(j["entries"][4]["packed"].is_null());
  // Without --long, no such column or key.
  EXPECT_EQ(Cli({"list", archive}).out.find("Packed"), std::string::npos);
  EXPECT_EQ(Cli({"list", "--json", archive}).out.find("\"packed\""), std::string::npos);
}

// The archive's last entry, complete but too short for the test bytes after
// its header to be in the file: written raw by every command, unpacking or
// not. One whose own bytes run past the end still fails.
TEST_F(ShellTest, ASmallEntryAtTheArchivesEndIsWrittenRaw) {
  WriteFile(archive, LodBuilder().Add("a.txt", Packed(kText)).Add("tail.bin", "tail").Build());
  for (const bool raw : {false, true}) {
    TempDir dest;
    std::vector<std::string> args{"extract", "-C", dest.folder(), archive};
    if (raw) args.insert(args.begin() + 1, "--raw");
    const Result r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dest / "tail.bin"), "tail");
    EXPECT_EQ(ReadFile(dest / "a.txt"), raw ? Packed(kText) : kText);
    const Result c = raw ? Cli({"cat", "--raw", archive, "tail.bin"}) : Cli({"cat", archive, "tail.bin"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "tail");
  }
  EXPECT_EQ(Cli({"test", archive}).out, "2 entries tested, 0 failed\n");
  const std::string listed = Cli({"list", "-l", archive}).out;
  EXPECT_EQ(listed.substr(listed.rfind("  ")), "  no\n");

  WriteFile(archive, LodBuilder().Add(LodBuilder::Record{"cut.bin", "tail", {}, 10u}).Build());
  Result r = Cli({"extract", "--raw", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zorvik-cli: cut.bin: Read beyond end of file.\n");
  r = Cli({"cat", "--raw", archive, "cut.bin"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zorvik-cli: cut.bin: Read beyond end of file.\n");
  EXPECT_EQ(Cli({"test", archive}).out, "cut.bin: Read beyond end of file.\n1 entry tested, 1 failed\n");
  EXPECT_TRUE(OutFiles().empty());
}

// The JSON is written by hand for speed: every byte a name can hold comes out
// exactly as the JSON library would write it.
TEST_F(ShellTest, ListJsonEscapesEveryByteAsTheJsonLibrary) {
  LodBuilder b;
  for (int first = 1; first < 256; first += 15) {
    std::string name;
    for (int c = first; c < first + 15 && c < 256; ++c) name += static_cast<char>(c);
    b.Add(name, "");
  }
  Archive(b);
  const Result r = Cli({"list", "--json", archive});
  ASSERT_EQ(r.status, 0);
  const auto j = nlohmann::json::parse(r.out);
  std::string expected = "{\n  \"archive\": " + nlohmann::json(archive).dump() + ",\n  \"count\": 17,\n  \"entries\": [";
  for (std::size_t i = 0; i < j["entries"].size(); ++i) {
    const nlohmann::json& e = j["entries"][i];
    expected += (i == 0 ? "\n    " : ",\n    ") +
                nlohmann::json{{"index", i}, {"name", e["name"]}, {"position", e["position"]}, {"size", 0}}.dump();
  }
  expected += "\n  ]\n}\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(j["entries"][0]["name"], "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f");
  EXPECT_EQ(j["entries"][16]["name"], "стуфхцчшщъыьэюя");  // 0xF1 to 0xFF
}

TEST_F(ShellTest, KeepOldFilesSkipsExistingFiles) {
  Archive(LodBuilder()
              .Add("old.txt", "new content")
              .Add("fresh.txt", "fresh")
              .Add("dir", "a folder is there")
              .Add("fresh.txt", "second of the name"));
  WriteFile(out / "old.txt", "old content");
  fs::create_directory(out / "dir");
  const Result r = Cli({"extract", "-k", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "zorvik-cli: warning: 'old.txt' skipped: a file of that name exists\n"
            "zorvik-cli: warning: 'dir' skipped: a file of that name exists\n"
            "zorvik-cli: warning: 'fresh.txt' skipped: a file of that name exists\n");
  EXPECT_EQ(ReadFile(out / "old.txt"), "old content");
  EXPECT_EQ(ReadFile(out / "fresh.txt"), "fresh");
  // Without -k the file is replaced.
  EXPECT_EQ(Cli({"extract", "-C", out.folder(), archive, "old.txt"}).status, 0);
  EXPECT_EQ(ReadFile(out / "old.txt"), "new content");
}

TEST_F(ShellTest, ALaterEntryOfTheSameNameWarnsOncePerName) {
  Archive(LodBuilder()
              .Add("a.txt", "a0")
              .Add("b.txt", "b1")
              .Add("a.txt", "a2")
              .Add("a.txt", "a3")
              .Add("c.txt", "c4")
              .Add("b.txt", "b5"));
  const Result r = Cli({"extract", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "zorvik-cli: warning: 'a.txt' (entry 2) replaces entry 0 of the same name\n"
            "zorvik-cli: warning: 'b.txt' (entry 5) replaces entry 1 of the same name\n");
  EXPECT_EQ(ReadFile(out / "a.txt"), "a3");
  EXPECT_EQ(ReadFile(out / "b.txt"), "b5");
}

// An entry without a name is named by its index wherever a message names it.
TEST_F(ShellTest, AnEmptyNameIsNamedByIndex) {
  Archive(LodBuilder()
              .Add("a.txt", "a")
              .Add("", clitest::BadChecksumPacked())
              .Add("", "plain"));
  Result r = Cli({"extract", "--keep-going", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find(": :"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.rfind("zorvik-cli: entry 1 (empty name): data error.\n"
                        "zorvik-cli: entry 2 (empty name): ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("zorvik-cli: 2 of 3 entries failed\n"), std::string::npos) << r.err;
  // With -k too: the folder is not "a file of that name".
  const Result k = Cli({"extract", "-k", "--keep-going", "-C", out.folder(), archive});
  EXPECT_EQ(k.err, "zorvik-cli: warning: 'a.txt' skipped: a file of that name exists\n" + r.err);
  r = Cli({"test", archive});
  EXPECT_EQ(r.out, "entry 1 (empty name): data error.\n3 entries tested, 1 failed\n");
  r = Cli({"cat", archive, "*"});
  EXPECT_EQ(r.out, "a");
  EXPECT_EQ(r.err, "zorvik-cli: entry 1 (empty name): data error.\n");
  WriteFile(src / "one.lod", LodBuilder().Add("", std::string(60, 'p')).Build());
  r = Cli({"extract", "-C", out.folder(), (src / "one.lod").string()}, /*progress=*/true);
  EXPECT_EQ(r.err.rfind("\r\033[K[1/1] entry 0 (empty name)\r\033[Kzorvik-cli: entry 0 (empty name): ", 0), 0u) << r.err;
}

// NAMEs reach the matcher byte for byte as typed, whatever the option
// parser would make of them: brackets, commas, blanks, and after "--" a
// leading '-'.
TEST_F(ShellTest, NamesAreTakenAsTyped) {
  const std::vector<std::string> names = {"[x]", "x",  "a",      "b",         "[a,b]", "*",
                                          "-rf", "a,b", "[]", "my file.txt", "--"};
  LodBuilder plain, failing;
  for (const std::string& n : names) {
    plain.Add(n, n + ";");
    failing.Add(n, clitest::BadChecksumPacked());
  }
  Archive(plain);
  const std::string failingArchive = (src / "failing.lod").string();
  WriteFile(failingArchive, failing.Build() + std::string(64, '\0'));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> chosen;  // in catalog order
  };
  const Case cases[] = {
      {{"[x]"}, {"[x]"}},
      {{"[a,b]"}, {"[a,b]"}},
      {{"[*]"}, {"*"}},  // a pattern: the star itself
      {{"[]"}, {"[]"}},
      {{"a,b"}, {"a,b"}},
      {{"my file.txt"}, {"my file.txt"}},
      {{"--", "-rf"}, {"-rf"}},
      {{"x", "--", "-rf", "[x]"}, {"[x]", "x", "-rf"}},
      {{"--", "--", "a"}, {"a", "--"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string contents, failures;
    for (const std::string& n : c.chosen) {
      contents += n + ";";
      failures += n + ": data error.\n";
    }
    TempDir dest;
    std::vector<std::string> extract{"extract", "-C", dest.folder(), archive}, cat{"cat", archive},
        test{"test", failingArchive};
    for (auto* args : {&extract, &cat, &test}) args->insert(args->end(), c.args.begin(), c.args.end());
    Result r = Cli(extract);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> files = c.chosen;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(lodtest::FilesIn(dest.path()), files);
    r = Cli(cat);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, contents);
    r = Cli(test);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, failures + zorvik::cli::Entries(c.chosen.size()) + " tested, " +
                         std::to_string(c.chosen.size()) + " failed\n");
  }
}

// An option the program does not know is named as such, with the way to give
// a NAME that starts with '-'.
TEST_F(ShellTest, AnUnknownOptionPointsToTheEndOfOptions) {
  Archive(LodBuilder().Add("-rf", "x"));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string hint = "; a NAME that starts with '-' goes after '--': zorvik-cli ";
  const Case cases[] = {
      {{"cat", archive, "-rf"}, "unknown option '-rf'" + hint + "cat ARCHIVE -- -rf"},
      {{"extract", "-rf", archive}, "unknown option '-rf'" + hint + "extract ARCHIVE -- -rf"},
      {{"extract", "-kx", archive}, "unknown option '-kx'" + hint + "extract ARCHIVE -- -kx"},
      {{"test", archive, "--rf=1"}, "unknown option '--rf=1'" + hint + "test ARCHIVE -- --rf=1"},
      {{"list", archive, "-x"}, "unknown option '-x'"},
      {{"extract", "-j", "[4]", archive}, "--jobs: Value [4] not in range 1 to 256"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zorvik-cli: " + c.err + "\nRun with --help for more information.\n")
        << ::testing::PrintToString(c.args);
  }
  // Options that do exist are no such thing, wherever they stand.
  const Result r = Cli({"extract", archive, "-kC", out.folder(), "--jobs=2", "--", "-rf"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(out / "-rf"), "x");
}

// A huge argument is cut short in messages; a pattern is read once, not once
// for every entry.
TEST_F(ShellTest, AHugePatternIsCutInMessages) {
  LodBuilder b;
  for (int i = 0; i < 1000; ++i) b.Add("e" + std::to_string(i), "");
  Archive(b);
  const std::string pattern = std::string(100000, 'z') + "*";
  const Result r = Cli({"test", archive, pattern});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zorvik-cli: no entry matches '" + std::string(80, 'z') + "...'\n");
}

// Names that need quoting in a shell, every way.
LodBuilder CompletionArchive() {
  return std::move(LodBuilder()
                       .Add("my file.txt", "1")
                       .Add("my folder.bin", "2")
                       .Add("\xEA\xE0\xF0\xF2\xE0 bin.dat", "3")  // "карта bin.dat"
                       .Add("trail ", "4")
                       .Add("it's.txt", "5")
                       .Add("plain.txt", "6")
                       .Add("a\"q$.txt", "7"));
}

// The bash completion offers entry names that the shell reads back as they
// are: the word typed so far is compared unquoted, and each completion is
// quoted for the quote left open in it, or as a whole word.
TEST_F(ShellTest, BashCompletionQuotesEntryNames) {
  const std::string text = CompletionScript(
      "COMP_WORDS=(zorvik-cli cat \"$ZORVIK_ARCHIVE\" \"$ZORVIK_CUR\"); COMP_CWORD=3\n"
      "COMP_LINE=\"zorvik-cli cat $ZORVIK_ARCHIVE $ZORVIK_CUR\"; COMP_POINT=${#COMP_LINE}\n"
      "_zorvik_cli\n"
      "for c in \"${COMPREPLY[@]}\"; do printf '%s|' \"$c\"; done\n");
  if (text.empty()) GTEST_SKIP() << "no bash or bash-completion";
  Archive(CompletionArchive());
  const fs::path script = src / "complete.sh";
  WriteFile(script, text);
  struct Case {
    std::string typed;
    std::string offered;  // each completion followed by '|'
  };
  const Case cases[] = {
      {"", "my\\ file.txt|my\\ folder.bin|карта\\ bin.dat|trail\\ |it\\'s.txt|plain.txt|a\\\"q\\$.txt|"},
      {"my", "my\\ file.txt|my\\ folder.bin|"},
      {"my\\ ", "my\\ file.txt|my\\ folder.bin|"},
      {"my\\ fi", "my\\ file.txt|"},
      {"my' 'fo", "my\\ folder.bin|"},
      {"карта\\ ", "карта\\ bin.dat|"},
      {"tr", "trail\\ |"},
      // After a quote left open, the rest of the name as that quote needs it.
      {"'my f", "my file.txt|my folder.bin|"},
      {"'trail", "trail |"},
      {"'it", "it'\\''s.txt|"},
      {"my' f", " file.txt| folder.bin|"},
      {"\"my f", "my file.txt|my folder.bin|"},
      {"\"a\\\"", "a\\\"q\\$.txt|"},
      {"my\\ x", ""},
  };
  const fs::path offered = src / "offered";
  for (const Case& c : cases) {
    ::setenv("ZORVIK_ARCHIVE", archive.c_str(), 1);
    ::setenv("ZORVIK_CUR", c.typed.c_str(), 1);
    const std::string command = "bash " + script.string() + " > " + offered.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(offered);
    EXPECT_EQ(ReadFile(offered), c.offered) << "typed: " << c.typed;
  }
  ::unsetenv("ZORVIK_ARCHIVE");
  ::unsetenv("ZORVIK_CUR");
}

// The completion learns the subcommands, their options and what each option
// takes from the program: it offers them, completes an option's value by its
// kind, steps over that value to find the archive, and offers entry names
// only to a subcommand that takes NAMEs.
TEST_F(ShellTest, BashCompletionOffersTheProgramsOptions) {
  // The words arrive one a line; the last is the one being completed.
  const std::string text = CompletionScript(
      "cd " + out.folder() + "\n"
      "mapfile -t COMP_WORDS <<<\"$ZORVIK_WORDS\"; COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n"
      "_zorvik_cli\n"
      "for c in \"${COMPREPLY[@]}\"; do printf '%s|' \"$c\"; done\n");
  if (text.empty()) GTEST_SKIP() << "no bash or bash-completion";
  Archive(LodBuilder().Add("a.txt", "a").Add("b.txt", "b"));
  fs::create_directory(out / "sub");
  WriteFile(out / "file.txt", "");
  const fs::path script = src / "complete.sh";
  WriteFile(script, text);
  struct Case {
    std::vector<std::string> words;
    std::string offered;  // each completion followed by '|'
  };
  const Case cases[] = {
      {{""}, "list|extract|cat|test|-h|--help|--version|"},
      {{"--"}, "--help|--version|"},
      {{"ex"}, "extract|"},
      {{"list", "-"}, "-h|--help|--json|-l|--long|"},
      {{"extract", "-"}, "-h|--help|--raw|--keep-going|-k|--keep-old-files|-j|--jobs|-C|--directory|"},
      {{"extract", "--k"}, "--keep-going|--keep-old-files|"},
      {{"cat", "-"}, "-h|--help|--raw|"},
      {{"test", "-"}, "-h|--help|"},
      {{"extract", "-j", ""}, "1|2|4|8|"},
      {{"extract", "--jobs", "4"}, "4|"},
      {{"extract", "-C", ""}, "sub|"},
      {{"extract", "--directory", "s"}, "sub|"},
      {{"extract", "-C", "sub", archive, ""}, "a.txt|b.txt|"},
      {{"extract", "-j", "2", "--raw", archive, "b"}, "b.txt|"},
      {{"cat", archive, "a"}, "a.txt|"},
      {{"list", archive, ""}, ""},
      {{"list", "-C", "x", ""}, ""},  // -C is no option of list: x is the archive
  };
  const fs::path offered = src / "offered";
  for (const Case& c : cases) {
    std::string words = "zorvik-cli";
    for (const std::string& w : c.words) words += "\n" + w;
    ::setenv("ZORVIK_WORDS", words.c_str(), 1);
    const std::string command = "bash " + script.string() + " > " + offered.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(offered);
    EXPECT_EQ(ReadFile(offered), c.offered) << ::testing::PrintToString(c.words);
  }
  ::unsetenv("ZORVIK_WORDS");
}

// The same as a person meets it: bash reads the keys from a terminal, TAB
// completes the word in place, and the line then runs, so the words the
// shell made of the completed line are seen.
TEST_F(ShellTest, BashCompletionAtATerminal) {
  const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";
  if (!fs::exists(kBashCompletion) || std::system("bash -c true") != 0)
    GTEST_SKIP() << "no bash or bash-completion";
  Archive(CompletionArchive());
  struct Case {
    std::string typed;
    std::string word;  // the last word of the completed line
  };
  const Case cases[] = {
      {"my", "my f"},  // as far as the two names agree
      {"my\\ fi", "my file.txt"},
      {"'my fi", "my file.txt"},
      {"\"my fo", "my folder.bin"},
      {"my' fo", "my folder.bin"},
      {"карта\\ ", "карта bin.dat"},
      {"tr", "trail "},
      {"'it", "it's.txt"},
      {"\"a\\\"", "a\"q$.txt"},
  };
  for (const Case& c : cases) {
    int fd = -1;
    const pid_t pid = ::forkpty(&fd, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("PS1", "$ ", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::setenv("HISTFILE", "", 1);  // keeps the test out of the user's history
      const std::string path = fs::path(ZORVIK_CLI_PATH).parent_path().string() + ":" + std::getenv("PATH");
      ::setenv("PATH", path.c_str(), 1);
      ::execlp("bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Readline takes the keys in order: the completion is done before ^A
    // goes to the start of the line to run it under printf.
    const std::string keys = "source " + std::string(kBashCompletion) + "; source " ZORVIK_COMPLETION_PATH "\n" +
                             "zorvik-cli cat " + archive + " " + c.typed + "\t\x01printf '<%s>' \n" + "exit\n";
    ASSERT_EQ(::write(fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    std::string screen;
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) break;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      screen.append(buf, static_cast<std::size_t>(n));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fd);
    const std::string start = "<zorvik-cli><cat><" + archive + "><";
    const std::size_t at = screen.rfind(start);
    ASSERT_NE(at, std::string::npos) << "typed: " << c.typed << "\nscreen: " << screen;
    // The words end where the next prompt begins.
    std::string words = screen.substr(at + start.size());
    words = words.substr(0, words.find_first_of("\r\n\x1b"));
    words = words.substr(0, words.find(">$ ") == std::string::npos ? words.size() : words.find(">$ ") + 1);
    EXPECT_EQ(words, c.word + ">") << "typed: " << c.typed;
  }
}

}  // namespace
