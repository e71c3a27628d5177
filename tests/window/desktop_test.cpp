// The additions for the desktop in the window's behaviour: an archive named
// on the command line, and the rows written for a drag out of the list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/io/paths.h"
#include "archive/io/utf8.h"
#include "tests/support/in_folder.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "window/CommandLine.h"
#include "window/DragFolders.h"
#include "window/MainWindow.h"

namespace fs = std::filesystem;
using lodtest::InFolder;
using lodtest::LodBuilder;
using lodtest::TempDir;
using windowtest::kCyrillicName;
using windowtest::ThreeEntries;
using windowtest::WriteArchive;
using Log = std::vector<std::string>;

namespace {

// Paths in UTF-8 both ways: narrow paths are in the ANSI code page on
// Windows.
using lod::io::PathFromUtf8;
using lod::io::Utf8FromPath;

// The archive a command line opens, if any: the one it names when it opens
// the window.
std::optional<std::string> ArchiveOf(const std::vector<std::string>& args) {
  // `line` is left non-const so that its archive can be moved out below.
  window::CommandLine line = window::ParseCommandLine(args);
  // Both a line that names no archive and one that the program answers itself give nullopt here,
  // so the table below cannot tell the two apart. AnswersAsAProgramDoes checks the action itself.
  if (line.action != window::CommandLine::Action::kOpen) return std::nullopt;
  // A member of a local is not moved implicitly on return, hence the explicit move.
  return std::move(line.archive);
}

// Opens what `args` name, as a face's start does.
void OpenCommandLine(window::MainWindow& window, const std::vector<std::string>& args) {
  // The test is whether an archive was named, not whether its name has text: an argument of ""
  // still reaches openArchive.
  if (const std::optional<std::string> archive = ArchiveOf(args)) window.openArchive(*archive);
}

// A window on a scripted view and scripted dialogs: a test sets selections and answers in them,
// drives the window, then reads back what it showed and asked. The catalog is global and outlives
// each window, so it is emptied on both sides of a test and no rows pass from one to the next.
class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() {
    lod::LODCat.clear();
    lod::LODCount = 0;
  }
  ~DesktopTest() override {
    lod::LODCat.clear();
    lod::LODCount = 0;
  }

  // The window is built on the view and the dialogs, so it is declared after them: it is
  // constructed last and destroyed first.
  ScriptedView view;
  ScriptedDialogs dialogs;
  window::MainWindow window{view, dialogs};
};

TEST(CommandLineTest, NamesTheArchiveMadeAbsolute) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  // Declared after `dir`, so it is destroyed before the folder it stands in.
  InFolder in(dir / "sub");
  // Read back from the system after the change of folder, not built from `dir`: the two spellings
  // can differ, for instance when the temporary folder is reached through a link.
  const fs::path cwd = fs::current_path();
  const fs::path up = cwd.parent_path();
  struct Case {
    Log args;
    std::optional<std::string> archive;
  };
  // `sub` is empty, so neither "in" nor "b" exists and their dots are undone by the text alone: in
  // "in/../../b/./a.lod" the first ".." cancels "in", the second leaves `cwd` for `up`, and
  // "b/a.lod" is added. A lone "-" is a file name, not an option. After "--" even "--help" is only
  // a surplus archive. An empty name stays empty and does not become the current folder.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"--"}, std::nullopt},
      {{"a.lod"}, Utf8FromPath(cwd / "a.lod")},
      {{"./in/./a.lod"}, Utf8FromPath(cwd / "in" / "a.lod")},
      {{"../a.lod"}, Utf8FromPath(up / "a.lod")},
      {{"in/../../b/./a.lod"}, Utf8FromPath(up / "b" / "a.lod")},
      {{Utf8FromPath(cwd / ".." / "a.lod")}, Utf8FromPath(up / "a.lod")},
      {{"--", "-a.lod"}, Utf8FromPath(cwd / "-a.lod")},
      {{"-"}, Utf8FromPath(cwd / "-")},
      {{"first.lod", "second.lod"}, Utf8FromPath(cwd / "first.lod")},
      {{"first.lod", "--", "--help"}, Utf8FromPath(cwd / "first.lod")},
      {{Utf8FromPath(cwd / PathFromUtf8("Архив.lod"))}, Utf8FromPath(cwd / PathFromUtf8("Архив.lod"))},
      {{"Архив.lod"}, Utf8FromPath(cwd / PathFromUtf8("Архив.lod"))},
      {{""}, ""},
      // No archive opens when the program answers instead of opening.
      {{"-a.lod"}, std::nullopt},
      {{"a.lod", "--help"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, and the first case has no arguments.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    EXPECT_EQ(ArchiveOf(c.args), c.archive);
  }
}

TEST(CommandLineTest, AnswersAsAProgramDoes) {
  using Action = window::CommandLine::Action;
  const std::string version = std::string("zorvik ") + ZORVIK_VERSION + "\n";
  const std::string usage = "Run with --help for more information.\n";
  struct Case {
    Log args;
    Action action;
    std::string out, err;
    int status;
  };
  // Version wins over an unknown option after it. Of several unknown options only the first is
  // reported, so "-y" after "--hlep" goes unmentioned. Surplus archives are no error: the action
  // stays kOpen with status 0, and each gets a line of its own. After "--" the text "--version" is
  // such a surplus archive.
  const Case cases[] = {
      {{"--version"}, Action::kVersion, version, "", 0},
      {{"a.lod", "--version"}, Action::kVersion, version, "", 0},
      {{"--version", "--bogus"}, Action::kVersion, version, "", 0},
      {{"-x"}, Action::kUsageError, "", "zorvik: unknown option '-x'\n" + usage, 2},
      {{"a.lod", "--hlep", "-y"}, Action::kUsageError, "", "zorvik: unknown option '--hlep'\n" + usage, 2},
      {{"--help=1"}, Action::kUsageError, "", "zorvik: unknown option '--help=1'\n" + usage, 2},
      {{"a.lod", "b.lod", "c d.lod"}, Action::kOpen, "",
       "zorvik: only one archive opens at a time; not opening 'b.lod'\n"
       "zorvik: only one archive opens at a time; not opening 'c d.lod'\n", 0},
      {{"--", "-a.lod", "--version"}, Action::kOpen, "",
       "zorvik: only one archive opens at a time; not opening '--version'\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const window::CommandLine line = window::ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.out, c.out);
    EXPECT_EQ(line.err, c.err);
    EXPECT_EQ(line.status, c.status);
  }
  // Help wins over everything before or after it.
  for (const Log& args : {Log{"--help"}, Log{"-h"}, Log{"-platform", "x", "--help"},
                          Log{"a.lod", "--version", "-h"}}) {
    // "-platform" is unknown here, as no toolkit table is passed, yet the help is still given and
    // nothing goes to `err`.
    SCOPED_TRACE(args.front());
    const window::CommandLine line = window::ParseCommandLine(args);
    EXPECT_EQ(line.action, Action::kHelp);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the usage line. The whole text is compared in the next test.
    EXPECT_EQ(line.out.rfind("Usage: zorvik [OPTION]... [--] [ARCHIVE]\n", 0), 0u) << line.out;
    EXPECT_EQ(line.err, "");
    EXPECT_EQ(line.status, 0);
  }
}

// One table of options: the help lists each in it, and so does the manual
// page, and the parser knows each by every spelling.
TEST(CommandLineTest, TheOptionsTableDrivesTheHelpAndTheManual) {
  // Compared whole, so a new option or a changed wording in the table must be carried over here
  // and to the manual text below.
  EXPECT_EQ(window::ParseCommandLine({"--help"}).out,
            "Usage: zorvik [OPTION]... [--] [ARCHIVE]\n"
            "Shows the entries of the LOD archive ARCHIVE (.lod, .dod, .mm6) in a window\n"
            "and saves them as files; without ARCHIVE the window starts empty.\n"
            "\n"
            "  -h, --help     show this help and exit\n"
            "      --version  show the version and exit\n"
            "  --             end of options: the next argument is the archive, even if\n"
            "                 it starts with '-'\n"
            "\n"
            "Only one archive opens at a time. zorvik-cli lists, extracts and checks\n"
            "archives without a window.\n");
  // The text is roff source: "\-" prints a plain minus, and .BR alternates bold and roman, which
  // leaves the comma between the two spellings unbolded.
  EXPECT_EQ(window::ManualOptions(),
            ".TP\n.BR \\-h \", \" \\-\\-help\n"
            "prints a short help on standard output and exits, without a window.\n"
            ".TP\n.B \\-\\-version\n"
            "prints the version on standard output and exits, without a window.\n"
            ".TP\n.B \\-\\-\n"
            "ends the options: the next argument is the archive, even if it starts with a dash.\n");
  using Action = window::CommandLine::Action;
  using Kind = window::Option::Kind;
  for (const window::Option& o : window::kOptions) {
    SCOPED_TRACE(o.longName);
    for (const char* name : {o.shortName, o.longName}) {
      // An option with a single spelling has a null here, and a std::string cannot be built from a
      // null pointer.
      if (name == nullptr) continue;
      const window::CommandLine line = window::ParseCommandLine({name, "a.lod"});
      // An option that is neither help nor version must leave the line opening "a.lod", the
      // argument after it.
      EXPECT_EQ(line.action, o.kind == Kind::kHelp      ? Action::kHelp
                             : o.kind == Kind::kVersion ? Action::kVersion
                                                        : Action::kOpen);
    }
  }
}

// The toolkit's options are set aside with their values, in order, for the
// toolkit; ours and the usage errors are decided as without them.
TEST(CommandLineTest, SetsTheToolkitsOptionsAsideWithTheirValues) {
  using Action = window::CommandLine::Action;
  using Value = window::ToolkitOption::Value;
  // One option for each way of taking a value: the next argument only, the next argument or one
  // joined by '=', and none at all.
  const window::ToolkitOption toolkit[] = {
      {"-platform", Value::kNext}, {"-style", Value::kNextOrJoined}, {"-reverse", Value::kNone}};
  const std::string usage = "Run with --help for more information.\n";
  const std::string version = std::string("zorvik ") + ZORVIK_VERSION + "\n";
  struct Case {
    Log args;
    Action action;
    std::optional<std::string> archive;  // a name in the current folder
    Log passed;
    std::string out, err;
  };
  const auto error = [&](const std::string& problem) {
    return "zorvik: " + problem + "\n" + usage;
  };
  const Action open = Action::kOpen, wrong = Action::kUsageError;
  // A value is taken before anything else is made of it: in {"-platform", "a.lod"} the archive's
  // name is used up and no archive is left, and "-x" after "-platform" is no unknown option. But
  // "--" and an option from the table are not accepted as values, so "-style -reverse" is an
  // error. Options keep their spelling, "--platform" included. Errors go by the first one met, and
  // then nothing is passed on, not even the valid "-style Fusion" before "-x".
  const Case cases[] = {
      {{"-platform", "offscreen", "a.lod"}, open, "a.lod", {"-platform", "offscreen"}, "", ""},
      {{"a.lod", "--platform", "xcb", "-reverse", "-style=Fusion", "-style", "Windows"}, open,
       "a.lod", {"--platform", "xcb", "-reverse", "-style=Fusion", "-style", "Windows"}, "", ""},
      {{"-platform", "a.lod"}, open, std::nullopt, {"-platform", "a.lod"}, "", ""},
      {{"-platform", "-x", "a.lod"}, open, "a.lod", {"-platform", "-x"}, "", ""},
      {{"--", "-platform", "offscreen"}, open, "-platform", {}, "",
       "zorvik: only one archive opens at a time; not opening 'offscreen'\n"},
      {{"-reverse", "--", "-reverse"}, open, "-reverse", {"-reverse"}, "", ""},
      {{"-style", "Fusion", "-x"}, wrong, std::nullopt, {}, "", error("unknown option '-x'")},
      {{"a.lod", "-platform"}, wrong, std::nullopt, {}, "",
       error("option '-platform' needs a value")},
      {{"-platform", "--", "a.lod"}, wrong, std::nullopt, {}, "",
       error("option '-platform' needs a value")},
      {{"-style", "-reverse"}, wrong, std::nullopt, {}, "", error("option '-style' needs a value")},
      {{"-platform=offscreen"}, wrong, std::nullopt, {}, "",
       error("unknown option '-platform=offscreen'")},
      {{"-reverse=1"}, wrong, std::nullopt, {}, "", error("unknown option '-reverse=1'")},
      {{"-x", "-platform"}, wrong, std::nullopt, {}, "", error("unknown option '-x'")},
      {{"-platform", "--version"}, Action::kVersion, std::nullopt, {}, version, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const window::CommandLine line = window::ParseCommandLine(c.args, toolkit);
    EXPECT_EQ(line.action, c.action);
    // The expected path is made by the same AbsolutePath, so this table checks only which argument
    // is taken as the archive; how the path is formed is checked in the other tests.
    EXPECT_EQ(line.archive,
              c.archive ? std::optional(window::AbsolutePath(*c.archive)) : std::nullopt);
    EXPECT_EQ(line.toolkit, c.passed);
    EXPECT_EQ(line.out, c.out);
    EXPECT_EQ(line.err, c.err);
  }
  // Help wins even where it stands in place of a value.
  for (const Log& args : {Log{"-platform", "--help"}, Log{"-style", "-h", "-x"}}) {
    SCOPED_TRACE(args.front());
    const window::CommandLine line = window::ParseCommandLine(args, toolkit);
    EXPECT_EQ(line.action, Action::kHelp);
    // The program answers by itself here, so the toolkit gets nothing, not even the option whose
    // value the help stands for.
    EXPECT_TRUE(line.toolkit.empty());
  }
  // Without the table, as in the Win32 face, they are unknown options.
  EXPECT_EQ(window::ParseCommandLine({"-platform", "offscreen"}).err,
            "zorvik: unknown option '-platform'\n" + usage);
}

#ifndef _WIN32
// The system takes ".." after a symbolic link as the folder above the link's
// target; the path shown must name the file that opens.
TEST(CommandLineTest, DotDotAfterASymbolicLinkKeepsTheFileThatOpens) {
  // `here/link` points at `real/deep`. From `here`, undoing "link/.." by text alone would give
  // `here/a.lod`, the decoy, while the system goes to the folder above `deep` and opens
  // `real/a.lod`.
  TempDir dir;
  fs::create_directories(dir / "real" / "deep" / "sub");
  fs::create_directories(dir / "here");
  lodtest::WriteFile(dir / "real" / "a.lod", "real");
  lodtest::WriteFile(dir / "here" / "a.lod", "decoy");
  lodtest::WriteFile(dir / "real" / "deep" / "a.lod", "deep");
  fs::create_directory_symlink(dir / "real" / "deep", dir / "here" / "link");
  // The current folder is reported with its links resolved, so the expected paths must be too; the
  // temporary folder may itself lie behind a link.
  const fs::path real = fs::canonical(dir / "real");
  const fs::path here = fs::canonical(dir / "here");
  InFolder in(dir / "here");
  struct Case {
    std::string arg;
    std::string shown;
  };
  // A missing file changes nothing: the folder before it is still resolved. In "link/sub/../a.lod"
  // the ".." undoes `sub`, a real folder, so "link" stays in the path shown. "../here/link/.."
  // leaves `here`, comes back and crosses the link, and ends in `real` as well.
  const Case cases[] = {
      {"link/../a.lod", Utf8FromPath(real / "a.lod")},
      {"link/../missing.lod", Utf8FromPath(real / "missing.lod")},
      {"link/..", Utf8FromPath(real)},
      // The link itself stays as named: only what ".." undoes is resolved.
      {"link/sub/../a.lod", Utf8FromPath(here / "link" / "a.lod")},
      {"../here/link/../a.lod", Utf8FromPath(real / "a.lod")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(window::AbsolutePath(c.arg), c.shown);
  }
}
#endif

TEST_F(DesktopTest, CommandLineOpensAsTheOpenDialogWould) {
  TempDir dir;
  const std::string good = WriteArchive(dir, ThreeEntries());
  const fs::path junk = dir / "junk.lod";
  lodtest::WriteFile(junk, "not an archive at all");
  const std::string title = "Зорвик LODов";
  struct Case {
    std::string arg;
    Log log;
    std::size_t rows;
    std::string archive;
  };
  // The order counts, as all cases share one window: the two failures come first, while nothing is
  // open and zero rows are right, and the good archive comes last so that it is open for the check
  // after the loop.
  const Case cases[] = {
      {(dir / "missing.lod").string(), {"message:Файл не найден."}, 0, "нет"},
      {junk.string(), {"message:Файл не соответствует формату LOD"}, 0, "нет"},
      {good, {}, 3, good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // The dialogs' log grows from call to call, so it is emptied to hold this case's boxes only.
    dialogs.log.clear();
    OpenCommandLine(window, {c.arg});
    EXPECT_EQ(dialogs.log, c.log);
    EXPECT_EQ(view.rows.size(), c.rows);
    EXPECT_EQ(view.archive, c.archive);
    // The archive's path is appended to the title only when one is open.
    EXPECT_EQ(view.title, c.rows == 0 ? title : title + " - " + c.archive);
  }

  // A missing file keeps the archive open before, as the dialog does.
  dialogs.log.clear();
  // `good` is still open from the last case, so its three rows must survive the failure.
  OpenCommandLine(window, {(dir / "gone.lod").string()});
  EXPECT_EQ(dialogs.log, Log{"message:Файл не найден."});
  EXPECT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.archive, good);
}

TEST_F(DesktopTest, NoArgumentLeavesTheWindowAsItStarts) {
  // Neither line yields an archive, so openArchive is not called and the view must still hold what
  // the window gave it when built.
  OpenCommandLine(window, {});
  OpenCommandLine(window, {"--"});
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(view.archive, "нет");
  EXPECT_EQ(view.title, "Зорвик LODов");
  EXPECT_TRUE(view.shows.empty());
}

TEST_F(DesktopTest, RelativeArchiveStaysUsableFromAnotherFolder) {
  TempDir dir;
  WriteArchive(dir, ThreeEntries());
  {
    // The block ends the stay in `dir` before the save below, so the bare "test.lod" would no
    // longer name the archive by then.
    InFolder in(dir.path());
    OpenCommandLine(window, {"test.lod"});
  }
  EXPECT_EQ(fs::path(view.archive), fs::absolute(dir / "test.lod"));
  // Later writes open the archive by the path shown, from wherever the
  // program now runs.
  TempDir out;
  view.selected = {0};
  // The scripted answer to the save box: the file goes to `out`, while the log shows the name the
  // box was offered.
  dialogs.saveAnswers.push_back((out / "readme.txt").string());
  window.saveFile();
  EXPECT_EQ(dialogs.log, Log{"save:readme.txt"});
  EXPECT_EQ(lodtest::ReadFile(out / "readme.txt"), "plain text");
}

// The result follows the order of the rows passed, 2 before 1, unlike dragRows, which goes by the
// list. With unpacking off, sprite.bmp is written as its packed bytes; Привет.txt reads "hello" in
// both rounds.
TEST_F(DesktopTest, SaveRowsWritesTheRowsUnderTheirNames) {
  TempDir dir;
  window.openArchive(WriteArchive(dir, ThreeEntries()));
  for (const bool unpack : {true, false}) {
    SCOPED_TRACE(unpack);
    TempDir out;
    view.unpackOn = unpack;
    const std::string folder = out.path().string() + lod::io::kSeparator;
    const Log written = window.saveRows({2, 1}, folder);
    EXPECT_EQ(written, (Log{folder + "Привет.txt", folder + "sprite.bmp"}));
    EXPECT_EQ(lodtest::FilesIn(out.path()).size(), 2u);
    EXPECT_EQ(lodtest::ReadFile(out / "sprite.bmp"),
              unpack ? "the inflated picture" : lodtest::Packed("the inflated picture"));
    // The returned paths are UTF-8 and this name is Cyrillic, so it must be converted rather than
    // used as a narrow path.
    EXPECT_EQ(lodtest::ReadFile(PathFromUtf8(written[0])), "hello");
  }
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(DesktopTest, SaveRowsLeavesOutNamesItMustNotWrite) {
  TempDir dir;
  // Rows 0 to 2 have names that would leave the folder, reach into another or name no file; they
  // are passed over without a box, and so is row 99, which does not exist. Rows 3 and 4 share a
  // name: the file ends up with the later row's "two", and its path is returned once.
  window.openArchive(WriteArchive(
      dir, LodBuilder().Add("..", "up").Add("a\\b", "sub").Add("", "none").Add("twice", "one")
               .Add("twice", "two").Add("ok", "fine")));
  TempDir out;
  const std::string folder = out.path().string() + lod::io::kSeparator;
  EXPECT_EQ(window.saveRows({0, 1, 2, 3, 4, 5, 99}, folder),
            (Log{folder + "twice", folder + "ok"}));
  EXPECT_EQ(lodtest::FilesIn(out.path()), (Log{"ok", "twice"}));
  EXPECT_EQ(lodtest::ReadFile(out / "twice"), "two");
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(DesktopTest, SaveRowsFailureShowsTheErrorBox) {
  TempDir dir;
  const std::string archive = WriteArchive(dir, ThreeEntries());
  window.openArchive(archive);
  // The rows stay in the catalog after the file is gone, so the failure comes from the writing and
  // not from an empty list.
  fs::remove(archive);  // every write opens the archive anew
  TempDir out;
  // Two rows are asked for but one box is expected: the first failure ends the run.
  EXPECT_TRUE(window.saveRows({0, 1}, out.path().string() + lod::io::kSeparator).empty());
  EXPECT_EQ(dialogs.log, Log{"error:Зорвик LOD файлов|File not found."});
  EXPECT_TRUE(lodtest::FilesIn(out.path()).empty());
}

TEST_F(DesktopTest, SaveRowsIsRefusedDuringSaveAll) {
  TempDir dir;
  window.openArchive(WriteArchive(dir, ThreeEntries()));
  // Separate folders show which of the two calls wrote a file.
  TempDir all, dragged;
  Log during;
  // The view calls this from inside saveAll, so saveRows is entered while the other run is under
  // way. A refusal leaves `during` empty and the next pump asks again; a call that wrote something
  // would fill it and fail the check below.
  view.onPump = [&] {
    if (during.empty())
      during = window.saveRows({0}, dragged.path().string() + lod::io::kSeparator);
  };
  dialogs.dirAnswers.push_back(all.path().string());
  window.saveAll();
  EXPECT_TRUE(during.empty());
  EXPECT_TRUE(lodtest::FilesIn(dragged.path()).empty());
  EXPECT_EQ(lodtest::FilesIn(all.path()).size(), 3u);
  // Save all's own question is the only entry: the refusal shows no box, and all three files are
  // still written.
  EXPECT_EQ(dialogs.log, Log{"dir:Укажите каталог для записи распакованных файлов"});
}

// Points the system's temporary folder at `folder` while it lives.
class TemporaryFolderAt {
 public:
  explicit TemporaryFolderAt(const fs::path& folder) {
    // The value is copied, because the pointer from getenv may no longer hold once the variable is
    // changed. `old_` stays empty if the variable was not set.
    if (const char* was = std::getenv(kVariable)) old_ = was;
    Set(folder.string());
  }
  // An empty value stands for "not set": _putenv_s removes a variable given one, and the other
  // branch calls unsetenv.
  ~TemporaryFolderAt() { Set(old_.value_or("")); }
  // A copy would put the old value back a second time, at the end of its own life.
  TemporaryFolderAt(const TemporaryFolderAt&) = delete;
  TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

 private:
#ifdef _WIN32
  // GetTempPath looks at TMP before TEMP, so setting this one is enough.
  static constexpr const char* kVariable = "TMP";
  static void Set(const std::string& value) { _putenv_s(kVariable, value.c_str()); }
#else
  static constexpr const char* kVariable = "TMPDIR";
  static void Set(const std::string& value) {
    if (value.empty())
      unsetenv(kVariable);
    else
      setenv(kVariable, value.c_str(), 1);
  }
#endif
  std::optional<std::string> old_;
};

// The drag out of the list, whole: the selected rows in list order, each
// drag in a new private folder of the temporary folder, the clean-up timer
// started by the first folder kept and by no other, an empty folder removed
// at once, failures in the error box, nothing during Save all, and every
// folder gone with the window.
TEST_F(DesktopTest, DragRowsWritesTheSelectionIntoAFolderOfItsOwn) {
  TempDir dir, temp, all;
  const TemporaryFolderAt at(temp.path());
  const std::string archive = WriteArchive(dir, ThreeEntries());
  // Held in an optional so that the test can end the window's life at a chosen point and then look
  // at the temporary folder.
  std::optional<window::MainWindow> w;
  w.emplace(view, dialogs);
  w->openArchive(archive);

  // No folder may be left behind either, which the next check shows.
  EXPECT_TRUE(w->dragRows().empty());  // nothing selected
  EXPECT_TRUE(lodtest::FilesIn(temp.path()).empty());

  // Selected out of order on purpose: row 0, readme.txt, must still come first in the result.
  view.selected = {2, 0};
  const Log first = w->dragRows();
  ASSERT_EQ(first.size(), 2u);
  // The folder's name is not known beforehand, so it is taken from the first path and then checked
  // for its place and its form.
  const fs::path folder = PathFromUtf8(first[0]).parent_path();
  EXPECT_EQ(first, (Log{Utf8FromPath(folder / "readme.txt"), Utf8FromPath(folder) + lod::io::kSeparator + "Привет.txt"}));
  EXPECT_EQ(folder.parent_path(), temp.path());
  EXPECT_TRUE(window::IsDragFolderName(Utf8FromPath(folder.filename())));
  EXPECT_EQ(lodtest::ReadFile(folder / "readme.txt"), "plain text");
  EXPECT_EQ(view.dragTimers, (std::vector<std::optional<std::chrono::milliseconds>>{window::kDragFilesKept}));

  view.selected = {1};
  const Log second = w->dragRows();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(PathFromUtf8(second[0]).parent_path(), folder);
  EXPECT_EQ(view.dragTimers.size(), 1u);  // runs already
  EXPECT_EQ(lodtest::FilesIn(temp.path()).size(), 2u);

  // Due before the folders are old enough: they stay, and the timer is set
  // for the oldest.
  w->dragTimerDue();
  // The second entry is the new wait. It is counted from when the first folder was made, so it is
  // a little shorter than kDragFilesKept; the lower bound allows the test a minute to get here.
  ASSERT_EQ(view.dragTimers.size(), 2u);
  ASSERT_TRUE(view.dragTimer.has_value());
  EXPECT_LE(*view.dragTimer, window::kDragFilesKept);
  EXPECT_GT(*view.dragTimer, window::kDragFilesKept - std::chrono::minutes(1));
  EXPECT_EQ(lodtest::FilesIn(temp.path()).size(), 2u);

  // Nothing written: the folder goes at once, the box says why.
  fs::remove(archive);
  EXPECT_TRUE(w->dragRows().empty());
  EXPECT_EQ(dialogs.log, Log{"error:Зорвик LOD файлов|File not found."});
  // Still the two earlier folders: the one made for the failed drag is gone, and the timer was not
  // set again.
  EXPECT_EQ(lodtest::FilesIn(temp.path()).size(), 2u);
  EXPECT_EQ(view.dragTimers.size(), 2u);

  // Nor during Save all.
  w->openArchive(WriteArchive(dir, ThreeEntries()));
  view.selected = {0};
  dialogs.log.clear();
  // The mark tells "never asked" from "refused": it is replaced at the first pump, so an empty
  // result proves that dragRows was called during the run, and it is called once only.
  Log during{"not asked"};
  view.onPump = [&] {
    if (during == Log{"not asked"}) during = w->dragRows();
  };
  dialogs.dirAnswers.push_back(all.path().string());
  w->saveAll();
  // The function refers to locals of this test, while the view belongs to the fixture and outlives
  // them.
  view.onPump = nullptr;
  EXPECT_TRUE(during.empty());
  EXPECT_EQ(lodtest::FilesIn(temp.path()).size(), 2u);

  // No temporary folder: its failure in the box.
  dialogs.log.clear();
  {
    // Nested in `at`: at the end of the block the variable points at `temp` again, not at the
    // system's folder. Row 0 is still selected, so the empty result comes from the missing folder.
    const TemporaryFolderAt missing(temp / "no such folder");
    EXPECT_TRUE(w->dragRows().empty());
  }
  EXPECT_EQ(dialogs.log, Log{"error:Зорвик LOD файлов|Temporary folder " +
                             Utf8FromPath(temp / "no such folder") + " not found."});

  // Two folders are left at this point, neither of them expired; only the window's end can remove
  // them.
  w.reset();
  EXPECT_TRUE(lodtest::FilesIn(temp.path()).empty());
}

}  // namespace
