// What people expect of the tool in a shell: patterns, cat, list --long,
// --keep-old-files, and messages that name every entry readably.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "cli/pattern.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/lod_builder.h"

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

LodBuilder PackedAndNot() {
  return std::move(LodBuilder()
                       .Add("packed.txt", Packed(kText))
                       .Add("raw.bin", std::string(100, 'r'))
                       .Add("small", "x\x78\x9c")
                       .Add(LodBuilder::Record{"far.bin", "", 1000000u, 60u}));
}

TEST_F(ShellTest, ListLongTellsWhichEntriesExtractUnpacks) {
  Archive(PackedAndNot());
  Result r = Cli({"list", "-l", archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string packedSize = std::to_string(Packed(kText).size());
  const std::string rawAt = std::to_string(416 + Packed(kText).size());
  const std::string smallAt = std::to_string(416 + Packed(kText).size() + 100);
  EXPECT_EQ(r.out,
            "Index  Name        Position  Size  Packed\n"
            "    0  packed.txt       416    " + packedSize + "  yes\n"
            "    1  raw.bin          " + rawAt + "   100  no\n"
            "    2  small            " + smallAt + "     3  no\n"
            "    3  far.bin      1000288    60  ?\n");
  r = Cli({"list", "--long", "--json", archive});
  ASSERT_EQ(r.status, 0);
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["entries"].size(), 4u);
  EXPECT_EQ(j["entries"][0]["packed"], true);
  EXPECT_EQ(j["entries"][1]["packed"], false);
  EXPECT_EQ(j["entries"][2]["packed"], false);
  EXPECT_TRUE(j["entries"][3]["packed"].is_null());
  // Without --long, no such column or key.
  EXPECT_EQ(Cli({"list", archive}).out.find("Packed"), std::string::npos);
  EXPECT_EQ(Cli({"list", "--json", archive}).out.find("\"packed\""), std::string::npos);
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

}  // namespace
