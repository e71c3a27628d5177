// The subcommands called in the process, through the same command-line
// parsing as the executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/app.h"
#include "cli/commands.h"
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

using clitest::Cli;
using clitest::Result;

// Checks the list, extract, cat and test subcommands by building a small archive in memory,
// running a command line on it and comparing exit status, standard output, standard error and the
// files left behind. Most runs go through Cli, which adds the program name and captures both
// streams; RunTool starts the real executable where the working folder matters, and RunCli is
// called directly where a test supplies its own streams. A test normally calls Archive first,
// since the archive path names no file until something is written there. Exit status 0 stands for
// success, 1 for a failed run and 2 for a bad command line.
class CliTest : public ::testing::Test {
 protected:
  // Writes over whatever is at the archive path, so a test can call it again to start from other
  // content.
  void Archive(const LodBuilder& b) { WriteFile(archive, b.Build()); }
  // Looks only into the output folder; the archive lives in the other one, so it does not show up
  // among the extracted files.
  std::vector<std::string> OutFiles() const { return lodtest::FilesIn(out.path()); }

  // Two separate folders, one for the input and one for the results. They have to be declared
  // before the archive path, because members are initialized in declaration order and that path is
  // made from src.
  TempDir src, out;
  std::string archive = (src / "game.lod").string();
};

// Three raw entries of known sizes: positions follow from 288 + 3 * 32.
LodBuilder ThreeEntries() {
  // With 288 bytes before the records and 32 for each of the three, the first entry's data starts
  // at 384, the second's at 484 and the third's at 2484. Tests rely on these figures, so a changed
  // size or an added entry moves the expected positions.
  return std::move(LodBuilder()
                       .Add("readme.txt", std::string(100, 'r'))
                       .Add(kMapCp1251, std::string(2000, 'm'))
                       .Add("bell\x07.wav", "ding!"));
}

// Compares the whole table as text, so padding counts too. The Cyrillic name is 9 letters but 14
// bytes in UTF-8; padding by bytes would push its Position and Size columns out of line.
TEST_F(CliTest, ListShowsATableInCatalogOrder) {
  Archive(ThreeEntries());
  const Result r = Cli({"list", archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Cyrillic names take one column per letter; a control character shows as '?'.
  EXPECT_EQ(r.out,
            "Index  Name        Position  Size\n"
            "    0  readme.txt       384   100\n"
            "    1  карта.bin        484  2000\n"
            "    2  bell?.wav       2484     5\n");
}

// Without entries the columns shrink to the width of their titles, and an archive with nothing in
// it is still a success.
TEST_F(CliTest, ListOfAnEmptyArchiveIsTheHeaderAlone) {
  Archive(LodBuilder());
  const Result r = Cli({"list", archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Index  Name  Position  Size\n");
}

TEST_F(CliTest, ListJsonParsesBackToTheCatalog) {
  // The fourth record adds 32 bytes ahead of the data, so the three known entries move from 384,
  // 484 and 2484 to 416, 516 and 2516. The added record's position is taken modulo 2^32:
  // 0xFFFFFFF0 + 288 gives 272.
  LodBuilder b = ThreeEntries();
  // 0x98, the one byte the code page leaves undefined, and a position that wraps.
  b.Add(LodBuilder::Record{"x\x98y", "", 0xFFFFFFF0u, 7u});
  Archive(b);
  const Result r = Cli({"list", "--json", archive});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["archive"], archive);
  EXPECT_EQ(j["count"], 4);
  // Unlike the table, JSON keeps control characters, as escapes: the bell stays U+0007, and the
  // undefined byte 0x98 comes out as U+0098. Comparing parsed values leaves spacing and key order
  // out of the test.
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"index": 0, "name": "readme.txt", "position": 416, "size": 100},
    {"index": 1, "name": "карта.bin", "position": 516, "size": 2000},
    {"index": 2, "name": "bell\u0007.wav", "position": 2516, "size": 5},
    {"index": 3, "name": "x\u0098y", "position": 272, "size": 7}
  ])");
  EXPECT_EQ(j["entries"], expected);
}

// The entries key must hold an empty array; a null or a missing key would not compare equal to it.
TEST_F(CliTest, ListJsonOfAnEmptyArchive) {
  Archive(LodBuilder());
  const Result r = Cli({"list", "--json", archive});
  ASSERT_EQ(r.status, 0);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["count"], 0);
  EXPECT_EQ(j["entries"], nlohmann::json::array());
}

// 65535 is the largest number that fits in 16 bits, so a count kept in a signed or narrower type
// would show here. Indexes start at 0, which makes the last one 65534.
TEST_F(CliTest, ListJsonCountIsTheHeadersCountOf65535) {
  LodBuilder b;
  for (int i = 0; i < 65535; ++i) b.Add("e" + std::to_string(i), "");
  Archive(b);
  const Result r = Cli({"list", "--json", archive});
  ASSERT_EQ(r.status, 0);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["count"], 65535);
  ASSERT_EQ(j["entries"].size(), 65535u);
  EXPECT_EQ(j["entries"][65534]["name"], "e65534");
  EXPECT_EQ(j["entries"][65534]["index"], 65534);
}

// The bytes FF and FE cannot occur in UTF-8, and the parser rejects a string that holds them. Each
// one must therefore come out as its own U+FFFD, which is why the expected name has two.
TEST_F(CliTest, ListJsonStaysValidForAPathThatIsNotUtf8) {
  const std::string odd = (src / "game\xff\xfe.lod").string();
  WriteFile(odd, ThreeEntries().Build());
  const Result r = Cli({"list", "--json", odd});
  ASSERT_EQ(r.status, 0);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["archive"], (src / "game\uFFFD\uFFFD.lod").string());
}

// Two folder levels are missing, so extraction has to create both. The second entry is no packed
// stream and must come through byte for byte, under its name converted to UTF-8.
TEST_F(CliTest, ExtractWritesEveryEntryUnpackedIntoANewFolder) {
  const std::string binary(300, '\x01');
  Archive(LodBuilder().Add("a.txt", Packed(kText)).Add(kMapCp1251, binary));
  const fs::path dest = out / "new" / "deeper";
  const Result r = Cli({"extract", "-C", dest.string(), archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dest / "a.txt"), kText);
  EXPECT_EQ(ReadFile(dest / kMapUtf8), binary);
}

// The same entry as in the test above, but the result must equal the packed stream itself, not the
// text inside it.
TEST_F(CliTest, ExtractRawWritesPackedEntriesAsStored) {
  Archive(LodBuilder().Add("a.txt", Packed(kText)));
  const Result r = Cli({"extract", "--raw", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(out / "a.txt"), Packed(kText));
}

TEST_F(CliTest, ExtractByNameWritesOnlyThoseInCatalogOrder) {
  Archive(LodBuilder()
              .Add("a.txt", "first a")
              .Add(kMapCp1251, std::string(60, 'm'))
              .Add("b.txt", std::string(60, 'b'))
              .Add("a.txt", std::string(60, 'A')));  // a later entry of the same name wins
  // The names are given in another order than the catalog's and one is given twice, yet the
  // replacement is warned of only once. Asking for a.txt selects both entries of that name, 0 and
  // 3, and b.txt stays out.
  const Result r = Cli({"extract", "-C", out.path(), archive, kMapUtf8, "a.txt", "a.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "zorvik-cli: warning: 'a.txt' (entry 3) replaces entry 0 of the same name\n");
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"a.txt", kMapUtf8}));
  EXPECT_EQ(ReadFile(out / "a.txt"), std::string(60, 'A'));
}

// One good name among the bad ones must not lead to a partial result. The missing destination
// shows that names are checked before the folder is created; both unknown names are reported, in
// the order given.
TEST_F(CliTest, AnUnknownNameWritesNothing) {
  Archive(LodBuilder().Add("a.txt", std::string(60, 'a')));
  const fs::path dest = out / "never";
  const Result r = Cli({"extract", "-C", dest.string(), archive, "a.txt", "nope", "карта"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zorvik-cli: no entry named 'nope'\n"
            "zorvik-cli: no entry named 'карта'\n");
  EXPECT_FALSE(fs::exists(dest));
}

// A skipped name is a warning and not a failure, so the status stays 0 and the acceptable entry
// after it is still written.
TEST_F(CliTest, RefusedNamesAreSkippedWithAWarning) {
  Archive(LodBuilder()
              .Add("..", std::string(60, 'd'))
              .Add("sub/x.txt", std::string(60, 's'))
              .Add("ok.txt", std::string(60, 'o')));
  const Result r = Cli({"extract", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "zorvik-cli: warning: '..' skipped: the name could leave the folder\n"
            "zorvik-cli: warning: 'sub/x.txt' skipped: the name could leave the folder\n");
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"ok.txt"});
}

// Good and failing entries alternate, so a test can tell stopping at the first failure from going
// on past it. The two bad entries fail in different ways, which gives each its own message.
LodBuilder GoodBadGoodBad() {
  return std::move(LodBuilder()
                       .Add("one.txt", Packed(kText))
                       .Add("cut.bin", clitest::CutPacked())
                       .Add("three.txt", std::string(60, '3'))
                       .Add("sum.bin", clitest::BadChecksumPacked())
                       .Add("five.txt", std::string(60, '5')));
}

TEST_F(CliTest, TheFirstFailureEndsExtraction) {
  Archive(GoodBadGoodBad());
  // Puts a file where the failing entry would go, to show that a failed entry does not truncate or
  // replace what was already there.
  WriteFile(out / "cut.bin", "old content");
  const Result r = Cli({"extract", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zorvik-cli: cut.bin: buffer error.\n");
  // The file written before the failure stays; the failing one keeps its content.
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"cut.bin", "one.txt"}));
  EXPECT_EQ(ReadFile(out / "cut.bin"), "old content");
}

// Going on does not hide the failures: the status is still 1, the messages follow catalog order,
// and the last line counts failures against all five entries. The failed entries leave no file
// behind.
TEST_F(CliTest, KeepGoingReportsEveryFailure) {
  Archive(GoodBadGoodBad());
  const Result r = Cli({"extract", "--keep-going", "-C", out.folder(), archive});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zorvik-cli: cut.bin: buffer error.\n"
            "zorvik-cli: sum.bin: data error.\n"
            "zorvik-cli: 2 of 5 entries failed\n");
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"five.txt", "one.txt", "three.txt"}));
}

TEST_F(CliTest, ExtractIntoAPathThatIsAFileFails) {
  Archive(LodBuilder().Add("a.txt", std::string(60, 'a')));
  WriteFile(out / "file", "");
  const Result r = Cli({"extract", "-C", (out / "file").string(), archive});
  EXPECT_EQ(r.status, 1);
  // Only the start of the message is compared, as the rest is the system's own wording for the
  // error. rfind with position 0 matches at the very beginning or not at all.
  EXPECT_EQ(r.err.rfind("zorvik-cli: cannot create folder '" + (out / "file").string() + "': ", 0),
            0u)
      << r.err;
}

TEST_F(CliTest, ExtractFailuresUseTheErrorBoxText) {
  // Data that lies past the archive's end, and an entry whose name is the
  // archive's own, written into the archive's folder.
  Archive(LodBuilder()
              .Add(LodBuilder::Record{"far.bin", "", 1000000u, 10u})
              .Add("game.lod", std::string(60, 'g')));
  // The destination is the archive's own folder, so the entry game.lod would land on the file
  // being read. Going on after the first error is what lets both messages appear in one run.
  Result r = Cli({"extract", "--keep-going", "-C", src.folder(), archive});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zorvik-cli: far.bin: Read beyond end of file.\n"
            "zorvik-cli: game.lod: Output file is the archive being read.\n"
            "zorvik-cli: 2 of 2 entries failed\n");
}

TEST_F(CliTest, ProgressLineIsClearedBeforeOtherTextAndAtTheEnd) {
  Archive(LodBuilder().Add("b/c", "x").Add("a.txt", std::string(60, 'a')));
  const Result r = Cli({"extract", "-C", out.folder(), archive}, /*progress=*/true);
  EXPECT_EQ(r.status, 0);
  // Carriage return plus ESC[K goes back to the start of the line and erases it. That has to come
  // before the warning, or the warning would be glued to the progress text, and once more at the
  // end so that no progress stays on the screen. The skipped entry still counts as step 1 of 2.
  EXPECT_EQ(r.err,
            "\r\033[K[1/2] b/c\r\033[K"
            "zorvik-cli: warning: 'b/c' skipped: the name could leave the folder\n"
            "\r\033[K[2/2] a.txt\r\033[K");
  EXPECT_EQ(ReadFile(out / "a.txt"), std::string(60, 'a'));
}

// Testing writes no files, so a name that extract would skip is no reason to leave an entry out:
// x/y is among the three counted.
TEST_F(CliTest, TestPassesAGoodArchive) {
  Archive(LodBuilder()
              .Add("a.txt", Packed(kText))
              .Add(kMapCp1251, std::string(60, 'm'))
              .Add("x/y", "refused names are read too" + std::string(60, '.')));
  const Result r = Cli({"test", archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "3 entries tested, 0 failed\n");
  EXPECT_EQ(r.err, "");
}

// The failing entries are this command's result, so they go to standard output and standard error
// stays empty. It runs through to the last entry without --keep-going, and the status still tells
// that something failed.
TEST_F(CliTest, TestListsEveryFailingEntry) {
  Archive(GoodBadGoodBad().Add(LodBuilder::Record{kMapCp1251, "", 1000000u, 10u}));
  const Result r = Cli({"test", archive});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "cut.bin: buffer error.\n"
            "sum.bin: data error.\n"
            "карта.bin: Read beyond end of file.\n"
            "6 entries tested, 3 failed\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(OutFiles().empty());
}

TEST_F(CliTest, TestOfAnEmptyArchive) {
  Archive(LodBuilder());
  const Result r = Cli({"test", archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 entries tested, 0 failed\n");
}

// Every subcommand reports a load that fails with the window's text.
TEST_F(CliTest, LoadFailuresUseTheWindowsTexts) {
  WriteFile(src / "notlod.bin", "PK\x03\x04 not an archive at all");
  // The explicit length keeps the terminating zero as a fourth byte; built from the literal alone,
  // the string would end after three.
  WriteFile(src / "short.lod", std::string("LOD\0", 4));  // too short for the count
  std::string cut = ThreeEntries().Build();
  // Cuts at byte 330, while two records need 288 + 64 = 352. The first record is whole and the
  // second has only 10 of its 32 bytes.
  cut.resize(288 + 32 + 10);  // the second record is cut
  WriteFile(src / "cut.lod", cut);
  struct Case {
    std::string path, err;
  };
  const Case cases[] = {
      {(src / "missing.lod").string(), "zorvik-cli: Файл не найден.\n"},
      {src.path().string(), "zorvik-cli: Файл не найден.\n"},  // a folder is no file
      {(src / "notlod.bin").string(), "zorvik-cli: Файл не соответствует формату LOD\n"},
      {(src / "short.lod").string(), "zorvik-cli: Read beyond end of file.\n"},
      {(src / "cut.lod").string(), "zorvik-cli: Read beyond end of file.\n"},
  };
  for (const Case& c : cases) {
    // Each bad path goes through four command lines, with the same text expected from all of them.
    // Standard output must stay empty, so that list --json, for one, does not print half a
    // document before it fails.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"list", c.path}, {"list", "--json", c.path}, {"extract", "-C", out.folder(), c.path},
             {"test", c.path}}) {
      const Result r = Cli(args);
      EXPECT_EQ(r.status, 1) << args[0] << ' ' << c.path;
      EXPECT_EQ(r.out, "") << args[0] << ' ' << c.path;
      EXPECT_EQ(r.err, c.err) << args[0] << ' ' << c.path;
    }
  }
  EXPECT_TRUE(OutFiles().empty());
}

// The archive exists and is valid, so these runs can fail only for their command lines. Just the
// frame of the message is checked here: the program name in front and the hint about --help at the
// end.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
  Archive(LodBuilder());
  const std::vector<std::vector<std::string>> cases = {
      {}, {"lsit", archive}, {"list"}, {"list", "--jsn", archive}, {"extract", "-C"},
      {"cat", archive}, {"extract", "-j", "0", archive}, {"list", archive, archive},
  };
  for (const auto& args : cases) {
    const Result r = Cli(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("zorvik-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nRun with --help for more information.\n"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Cli({}).err,
            "zorvik-cli: a subcommand is required: list, extract, cat, test\n"
            "Run with --help for more information.\n");
}

// A bad value of --jobs is named as such, however it is given: also one
// that starts with '-', which is the option's value, not an option.
TEST_F(CliTest, ABadJobsValueIsNamed) {
  Archive(LodBuilder().Add("a.txt", std::string(60, 'a')));
  const std::string d = out.folder();
  struct Case {
    std::vector<std::string> jobs;
    std::string shown;  // the value as the message shows it
  };
  // The accepted form is plain decimal digits from 1 to 256, so a sign, a space, a hex prefix or a
  // fraction is refused. 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32 bits. An
  // overlong value is shown as its first 80 characters and three dots.
  const Case cases[] = {
      {{"-j", "-1"}, "-1"},   {{"--jobs=-1"}, "-1"},   {{"--jobs", "-1"}, "-1"}, {{"-j-1"}, "-1"},
      {{"-j", "abc"}, "abc"}, {{"-j", "0"}, "0"},      {{"-j0"}, "0"},           {{"-j", "257"}, "257"},
      {{"--jobs="}, ""},      {{"-j", "+3"}, "+3"},    {{"-j", " 3"}, " 3"},     {{"-j", "0x10"}, "0x10"},
      {{"-j", "1.5"}, "1.5"}, {{"-j", "4294967297"}, "4294967297"},
      {{"-j", "--keep-going"}, "--keep-going"},
      {{"-j", std::string(300, '9')}, std::string(80, '9') + "..."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"extract"};
    args.insert(args.end(), c.jobs.begin(), c.jobs.end());
    args.insert(args.end(), {"-C", d, archive});
    const Result r = Cli(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.jobs);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zorvik-cli: --jobs: Value " + c.shown +
                         " not in range 1 to 256\nRun with --help for more information.\n")
        << ::testing::PrintToString(c.jobs);
  }
  EXPECT_TRUE(OutFiles().empty());
  // The counterpart: both ends of the range, leading zeros read as decimal, and -j as the last
  // letter of a group, with its value either attached or in the next argument.
  for (const auto& jobs : std::vector<std::vector<std::string>>{
           {"-j", "1"}, {"-j256"}, {"--jobs=7"}, {"--jobs", "007"}, {"-kj", "2"}, {"-kj3"}}) {
    std::vector<std::string> args{"extract"};
    args.insert(args.end(), jobs.begin(), jobs.end());
    args.insert(args.end(), {"-C", d, archive});
    const Result r = Cli(args);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(jobs) << r.err;
    EXPECT_EQ(ReadFile(out / "a.txt"), std::string(60, 'a'));
  }
}

// Every way of giving an option's value; a value is taken as typed, also one
// that starts with '-'.
TEST_F(CliTest, OptionValuesAreTakenAsTyped) {
  Archive(LodBuilder().Add("a.txt", std::string(60, 'a')));
  struct Case {
    std::vector<std::string> args;  // before the archive; '@' stands for the folder
    std::string folder;             // relative to the working folder
  };
  // Folder names that look like an option, like the end-of-options mark or like a list must each
  // be taken whole as the name. With folder x, "-kC@" becomes "-kCx": the flag -k, then -C with
  // its value attached.
  const Case cases[] = {
      {{"-C", "@"}, "x"},           {{"-C@"}, "x"},           {{"--directory", "@"}, "x"},
      {{"--directory=@"}, "x"},     {{"-kC", "@"}, "x"},      {{"-kC@"}, "x"},
      {{"--raw", "-C", "@"}, "x"},  {{"-C", "@", "--"}, "x"}, {{"-C", "@"}, "-x"},
      {{"--directory", "@"}, "-k"}, {{"-C", "@"}, "--"},      {{"-C", "@"}, "[a,b]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.folder);
    std::vector<std::string> args{"extract"};
    // Takes a copy of the argument, because the placeholder is replaced in it while the table is
    // const.
    for (std::string arg : c.args) {
      if (const std::size_t at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, c.folder);
      args.push_back(arg);
    }
    args.push_back(archive);
    TempDir work;
    // The folder is relative, so the run needs a working folder of its own. The child process gets
    // one without changing that of the test process, which the other tests share.
    const Result r = clitest::RunTool(args, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // The one item in the working folder must be the expected one; a value split or read as an
    // option would leave another name or none.
    EXPECT_EQ(lodtest::FilesIn(work.path()), std::vector<std::string>{c.folder});
    EXPECT_EQ(ReadFile(work / c.folder / "a.txt"), std::string(60, 'a'));
  }
}

// The usage errors with their exact texts. Asked for help first, the same
// command line gives it: the help of the subcommand named, or the program's.
TEST_F(CliTest, UsageErrorsSayWhatIsWrong) {
  Archive(LodBuilder());
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::string helpOf;  // empty: the program's
  };
  const std::string a = archive;
  // Text taken from the command line is made fit to show: 300 letters are cut to 80 and three
  // dots, and an escape character turns into '?', so it cannot control the terminal.
  const Case cases[] = {
      {{"lsit", a}, "unknown subcommand 'lsit'; the subcommands are list, extract, cat, test", ""},
      {{"-x", "list", a}, "unknown option '-x'", "list"},
      {{"--", "-x"}, "unknown subcommand '-x'; the subcommands are list, extract, cat, test", ""},
      {{"list"}, "ARCHIVE is required", "list"},
      {{"cat", a}, "NAME is required", "cat"},
      {{"cat", "--", a}, "NAME is required", "cat"},
      {{"list", a, "b", "c"}, "The following arguments were not expected: b c", "list"},
      {{"list", a, "--", "-b"}, "The following argument was not expected: -b", "list"},
      {{"extract", a, "-C"}, "--directory: 1 required TEXT missing", "extract"},
      {{"extract", a, "--jobs"}, "--jobs: 1 required N:UINT in [1 - 256] missing", "extract"},
      {{"extract", "-C", "x", "--directory=y", a}, "--directory: At Most 1 required but received 2", "extract"},
      {{"extract", "-j", "2", "-j2", a}, "--jobs: At Most 1 required but received 2", "extract"},
      {{"list", "--json=1", a}, "--json: takes no value", "list"},
      {{"--version=1"}, "--version: takes no value", ""},
      {{"list", "--version", a}, "unknown option '--version'", "list"},
      {{"list", "-lx", a}, "unknown option '-lx'", "list"},
      // An unknown option is told before any other error.
      {{"extract", "-C", "x", "-C", "y", "-q", a},
       "unknown option '-q'; a NAME that starts with '-' goes after '--': zorvik-cli extract ARCHIVE -- -q", "extract"},
      {{"list", a, std::string(300, 'b')},
       "The following argument was not expected: " + std::string(80, 'b') + "...", "list"},
      {{"list", a, "\x1b[2J"}, "The following argument was not expected: ?[2J", "list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zorvik-cli: " + c.err + "\nRun with --help for more information.\n");
    std::vector<std::string> withHelp = c.args;
    // --help goes in front of the faulty arguments, so it must win over errors that come after it.
    // The subcommand is still looked for behind it, which is why "-x list" gives the help of list.
    withHelp.insert(withHelp.begin(), "--help");
    const Result h = Cli(withHelp);
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(h.out, Cli(c.helpOf.empty() ? std::vector<std::string>{"-h"}
                                          : std::vector<std::string>{c.helpOf, "-h"}).out);
  }
}

TEST_F(CliTest, HelpAndVersion) {
  Result r = Cli({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "zorvik-cli " ZORVIK_VERSION "\n");
  r = Cli({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Only looks for the words, so the help text can be reworded freely as long as each subcommand
  // and option is still mentioned.
  for (const char* word : {"list", "extract", "cat", "test", "--version"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  r = Cli({"extract", "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"--raw", "--keep-going", "--keep-old-files", "--jobs", "-C", "ARCHIVE", "NAME"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST_F(CliTest, AnOutputThatCannotBeWrittenFails) {
  Archive(ThreeEntries());
  std::ostringstream out, err;
  // A stream with badbit set discards what is written to it, much like a closed or full output.
  // The command must notice this and fail instead of ending with status 0.
  out.setstate(std::ios::badbit);
  zorvik::cli::Output io{out, err, false};
  const char* argv[] = {"zorvik-cli", "list", archive.c_str()};
  EXPECT_EQ(zorvik::cli::RunCli(3, argv, io), 1);
  EXPECT_EQ(err.str(), "zorvik-cli: cannot write to standard output\n");
}

// Keeps what it is given, and runs `first` when the first text reaches it.
class FirstWordBuf : public std::stringbuf {
 public:
  explicit FirstWordBuf(std::function<void()> first) : first_(std::move(first)) {}

 protected:
  // Stream output arrives as blocks here, or as single characters in overflow when the buffer has
  // no room. Both are overridden so that the first text is caught either way, and the callback
  // runs before that text is stored.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Fire();
    return std::stringbuf::xsputn(s, n);
  }
  int_type overflow(int_type c) override {
    Fire();
    return std::stringbuf::overflow(c);
  }

 private:
  void Fire() {
    // Empties first_ before the call, so a nested or later write finds nothing to run and the
    // callback happens once. The temporary returned by exchange keeps the function alive while it
    // runs.
    if (first_) std::exchange(first_, nullptr)();
  }
  std::function<void()> first_;
};

// The archive rewritten in place (same size, a new time) right after the
// first entry's outcome was written out: every entry read after that fails
// with a message of its own, nothing of it is written, and the run fails.
TEST_F(CliTest, AnArchiveRewrittenWhileEntriesAreReadFailsThem) {
  const std::string a(100, 'a'), b(100, 'b');
  const std::string bytes = LodBuilder()
                                .Add("../first", "refused or bad")
                                .Add("first", clitest::BadChecksumPacked())
                                .Add("a.txt", a)
                                .Add("b.txt", b)
                                .Build();
  // Opening for both reading and writing leaves the file's length alone, and the two runs of 100
  // letters are overwritten with as many x. The size therefore gives no hint of the change; only
  // the bytes and the time differ.
  const auto rewrite = [&] {
    const auto then = fs::last_write_time(archive);
    std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
    for (const std::string& entry : {a, b}) {
      f.seekp(static_cast<std::streamoff>(bytes.find(entry)));
      f.write(std::string(entry.size(), 'x').data(), static_cast<std::streamsize>(entry.size()));
    }
    ASSERT_TRUE(f.flush());
    f.close();
    // Set after closing, so that no later write can move the time again. Ten seconds past the old
    // time is a clear difference even where file times are coarse or the test runs fast.
    fs::last_write_time(archive, then + std::chrono::seconds(10));
  };
  const std::string changed = ": Archive changed while it was read.\n";
  struct Case {
    std::vector<std::string> args;
    bool onOut;  // the first outcome goes to standard output
    std::string out, err;
  };
  // What comes out first decides when the rewrite happens. For cat it is the content of a.txt,
  // already read by then, so only b.txt fails; for extract it is the warning, so a.txt is the
  // first to fail. The skipped entry counts in "2 of 3" as an entry but not as a failure.
  const std::vector<Case> cases = {
      // The refused name's warning comes first; with one job each entry is
      // read right before it is written.
      {{"extract", "-j", "1", "-C", out.folder(), archive, "../first", "a.txt", "b.txt"}, false, "",
       "zorvik-cli: warning: '../first' skipped: the name could leave the folder\n"
       "zorvik-cli: a.txt" + changed},
      {{"extract", "-j", "1", "--keep-going", "-C", out.folder(), archive, "../first", "a.txt", "b.txt"},
       false, "",
       "zorvik-cli: warning: '../first' skipped: the name could leave the folder\n"
       "zorvik-cli: a.txt" + changed + "zorvik-cli: b.txt" + changed +
           "zorvik-cli: 2 of 3 entries failed\n"},
      {{"cat", archive, "a.txt", "b.txt"}, true, a, "zorvik-cli: b.txt" + changed},
      {{"test", archive, "first", "a.txt", "b.txt"}, true,
       "first: data error.\na.txt" + changed + "b.txt" + changed + "3 entries tested, 3 failed\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    // Puts the original bytes back, since the previous case left the archive rewritten.
    WriteFile(archive, bytes);
    // Exactly one of the two buffers gets the rewrite; the other gets an empty function and just
    // records.
    FirstWordBuf outBuf(c.onOut ? std::function<void()>(rewrite) : nullptr);
    FirstWordBuf errBuf(c.onOut ? nullptr : std::function<void()>(rewrite));
    std::ostream outStream(&outBuf), errStream(&errBuf);
    zorvik::cli::Output io{outStream, errStream, false};
    std::vector<const char*> argv{"zorvik-cli"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    EXPECT_EQ(zorvik::cli::RunCli(static_cast<int>(argv.size()), argv.data(), io), 1);
    EXPECT_EQ(outBuf.str(), c.out);
    EXPECT_EQ(errBuf.str(), c.err);
    // Holds for the extract cases too: a.txt and b.txt failed, so neither they nor any temporary
    // file may remain.
    EXPECT_TRUE(OutFiles().empty());
  }
}

TEST(Printable, ControlsAndBrokenSequencesBecomeQuestionMarks) {
  struct Case {
    std::string in, out;
  };
  // A well-formed control character becomes one '?' whatever its length, so the two bytes of
  // U+0098 give one. In a broken sequence each byte gives its own: two for the overlong form,
  // three for the surrogate. Printable characters pass unchanged.
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"карта.bin", "карта.bin"},
      {"a\x1b[31mb", "a?[31mb"},
      {"tab\there\n", "tab?here?"},
      {"del\x7f", "del?"},
      {"c1\xc2\x98\xc2\x9b", "c1??"},          // U+0098, U+009B
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},          // U+00A0 is printable
      {"euro\xe2\x82\xac", "euro\xe2\x82\xac"},  // U+20AC
      {"bad\xff\xfe", "bad??"},
      {"cut\xd0", "cut?"},
      {"overlong\xc0\xaf", "overlong??"},
      {"surrogate\xed\xa0\x80", "surrogate???"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(zorvik::cli::Printable(c.in), c.out) << c.in;
}

}  // namespace
