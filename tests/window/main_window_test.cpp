// The window's behaviour through a scripted view and scripted dialogs: the
// load's reactions, Save, Save all and its guard, the keys, About and the
// quit, and the error box for every failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/archive_changes.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "window/MainWindow.h"

namespace fs = std::filesystem;
using lodtest::LodBuilder;
using lodtest::TempDir;
using windowtest::kCyrillicName;
using windowtest::ThreeEntries;
using windowtest::WriteArchive;
using Log = std::vector<std::string>;

namespace {

// The scripted dialogs log a line as its kind, a colon and the text shown. The tests compare whole
// lines, so a changed wording or a different kind of box both show up as a mismatch.
const std::string kSelectOne = "message:Нужно выделить из списка один файл.";
const std::string kSaveAllPrompt = "dir:Укажите каталог для записи распакованных файлов";
const std::string kQuestion = "confirm:Завершить работу программы?";

// Gives a marker instead of failing when there is no regular file at the path, so a file that was
// not written appears in the EXPECT_EQ message as "<no file>" beside the content that was
// expected. A directory of that name gives the marker too.
std::string ReadOrMark(const fs::path& path) {
  if (!fs::is_regular_file(path)) return "<no file>";
  return lodtest::ReadFile(path);
}

// Drives a real MainWindow with a scripted view and scripted dialogs: a test queues the answers,
// calls a command, then reads what the view and the dialog log recorded. The catalog is global
// state (LODCat and LODCount), not a member of the window, so the fixture empties it around each
// test.
class MainWindowTest : public ::testing::Test {
 protected:
  // Runs after the members below are built, so the window already exists when the catalog is
  // emptied.
  MainWindowTest() {
    lod::LODCat.clear();
    lod::LODCount = 0;
  }
  // Leaves no entries behind for whatever test runs next in the same process.
  ~MainWindowTest() override {
    lod::LODCat.clear();
    lod::LODCount = 0;
  }

  // The answer has to be queued first, because openFile asks for it during the call. The log keeps
  // the "open" line, which tests using this helper expect to see.
  void open(const std::string& path) {
    dialogs.openAnswers.push_back(path);
    window.openFile();
  }
  // Opens `path` and forgets the dialogs shown so far.
  void opened(const std::string& path) {
    // Forgets the log and the progress positions only. The rest that the load left in the view
    // stays, such as rows, maximum and the record of the bar's shows, so a later check of those
    // may be seeing the load's values.
    open(path);
    dialogs.log.clear();
    view.positions.clear();
  }

  // The view and the dialogs must stay declared before the window: members are built in this order
  // and destroyed in reverse, and the window is constructed from both.
  ScriptedView view;
  ScriptedDialogs dialogs;
  window::MainWindow window{view, dialogs};
};

TEST_F(MainWindowTest, OpenListsTheCatalog) {
  TempDir dir;
  const std::string path = WriteArchive(dir, ThreeEntries());
  open(path);
  EXPECT_EQ(dialogs.log, Log{"open"});
  EXPECT_EQ(view.rows, (Log{"readme.txt", "sprite.bmp", "Привет.txt"}));
  EXPECT_EQ(view.archive, path);
  EXPECT_EQ(view.count, "3");
  EXPECT_EQ(view.title, "Зорвик LODов - " + path);
  EXPECT_EQ(view.maximum, 3);
  // One position per entry, counted from zero: three entries give 0, 1, 2 against a maximum of 3,
  // so the bar is hidden without a position equal to the maximum.
  EXPECT_EQ(view.positions, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(view.progressShown);

  // A second archive replaces every row.
  open(WriteArchive(dir, LodBuilder().Add("only.txt", "x"), "other.lod"));
  EXPECT_EQ(view.rows, Log{"only.txt"});
  EXPECT_EQ(view.count, "1");
}

// A cancelled dialog answers nullopt. The empty list of positions shows that no load was begun,
// not merely that it left the captions alone.
TEST_F(MainWindowTest, OpenCancelledChangesNothing) {
  dialogs.openAnswers.push_back(std::nullopt);
  window.openFile();
  EXPECT_EQ(dialogs.log, Log{"open"});
  EXPECT_EQ(view.archive, "нет");
  EXPECT_EQ(view.title, "Зорвик LODов");
  EXPECT_TRUE(view.positions.empty());
}

TEST_F(MainWindowTest, EmptyArchiveShowsAndHidesTheBar) {
  TempDir dir;
  const std::string path = WriteArchive(dir, LodBuilder());
  open(path);
  // Even with no entries the bar is shown once and hidden once; the loop between the two simply
  // has nothing to do.
  EXPECT_EQ(view.shows, (std::vector<bool>{true, false}));
  EXPECT_TRUE(view.rows.empty());
  EXPECT_EQ(view.archive, path);
  EXPECT_EQ(view.count, "0");
  EXPECT_EQ(view.maximum, 0);
  EXPECT_FALSE(view.progressShown);
}

TEST_F(MainWindowTest, MissingFileKeepsTheArchiveOpenBefore) {
  TempDir dir;
  const std::string path = WriteArchive(dir, ThreeEntries());
  opened(path);
  open((dir / "no-such.lod").string());
  // A path that does not exist is reported by a plain message, not by the error box, and it is
  // noticed before the open archive is given up.
  EXPECT_EQ(dialogs.log, (Log{"open", "message:Файл не найден."}));
  EXPECT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.archive, path);

  // It can still be saved from.
  TempDir out;
  // A save reads the archive again by its path, so a correct file here proves that the window
  // still holds the first archive's path and not just its rows.
  view.selected = {0};
  dialogs.saveAnswers.push_back((out / "readme.txt").string());
  window.saveFile();
  EXPECT_EQ(ReadOrMark(out / "readme.txt"), "plain text");
}

TEST_F(MainWindowTest, NotAnArchiveEmptiesTheListThenReports) {
  TempDir dir;
  const std::string path = WriteArchive(dir, ThreeEntries());
  opened(path);
  const fs::path junk = dir / "junk.lod";
  lodtest::WriteFile(junk, "PK\3\4 not an archive");
  // A start value the check below cannot accept: if the message were not shown, 99 would stay and
  // the test would fail instead of passing on a zero it had not measured.
  std::size_t rowsDuring = 99;
  std::string archiveDuring;
  dialogs.onShow = [&](const std::string& line) {
    // rfind with position 0 tests for a prefix. It skips other dialogs, so the state is taken at
    // the moment the message is up.
    if (line.rfind("message:", 0) != 0) return;
    // Rows already in the list and rows still waiting to be put there are added up, so zero means
    // that neither kind is left.
    rowsDuring = view.rows.size() + view.pending.size();
    archiveDuring = view.archive;
  };
  open(junk.string());
  EXPECT_EQ(dialogs.log, (Log{"open", "message:Файл не соответствует формату LOD"}));
  EXPECT_EQ(rowsDuring, 0u);
  // Pins the order: the list is emptied first, then the message shown, and only after it is the
  // archive caption set back to "нет". While the message is up, the old path is still displayed.
  EXPECT_EQ(archiveDuring, path);
  EXPECT_EQ(view.title, "Зорвик LODов");
  EXPECT_EQ(view.archive, "нет");
  EXPECT_EQ(view.count, "0");
  EXPECT_TRUE(lod::LODCat.empty());
}

TEST_F(MainWindowTest, ReadFailureDuringLoadKeepsTheRowsReadSoFar) {
  TempDir dir;
  // The header promises five records; the file ends inside the third.
  std::string bytes = LodBuilder().Add("one", "").Add("two", "").Count(5).Build();
  // Too few bytes for a whole record, so the third read starts inside the file and runs off its
  // end.
  bytes += std::string(20, 'z');
  const fs::path path = dir / "short.lod";
  lodtest::WriteFile(path, bytes);
  open(path.string());
  EXPECT_EQ(dialogs.log, (Log{"open", "error:Зорвик LOD файлов|Read beyond end of file."}));
  EXPECT_EQ(view.rows, (Log{"one", "two"}));
  // The count shown is the header's 5, not the 2 rows that were read.
  EXPECT_EQ(view.count, "5");
  // The failure leaves the load before the bar is hidden. It stays at 1, the index of the last
  // record read whole.
  EXPECT_TRUE(view.progressShown);
  EXPECT_EQ(view.position, 1);

  // The next full load hides the bar again.
  open(WriteArchive(dir, ThreeEntries()));
  EXPECT_EQ(view.rows.size(), 3u);
  EXPECT_FALSE(view.progressShown);
}

// A dropped file goes straight to openArchive, the path that openFile would have got from its
// dialog, and must end in the same state.
TEST_F(MainWindowTest, DroppedFileOpensWithoutTheDialog) {
  TempDir dir;
  const std::string path = WriteArchive(dir, ThreeEntries());
  window.openArchive(path);
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.title, "Зорвик LODов - " + path);
}

TEST_F(MainWindowTest, SaveNeedsExactlyOneRow) {
  TempDir dir;
  opened(WriteArchive(dir, ThreeEntries()));
  struct Case {
    std::vector<std::size_t> selected;
    bool byEnter;
    Log log;
  };
  // Zero and two selected rows must give the same message, through the Save command and through
  // Enter alike; one row leads to the save dialog with the name that row shows.
  const Case cases[] = {
      {{}, false, {kSelectOne}},
      {{0, 2}, false, {kSelectOne}},
      {{}, true, {kSelectOne}},
      {{1, 0}, true, {kSelectOne}},
      {{1}, false, {"save:sprite.bmp"}},
      {{2}, true, {"save:Привет.txt"}},
  };
  for (const Case& c : cases) {
    dialogs.log.clear();
    view.selected = c.selected;
    if (c.byEnter) {
      // Enter passes through the form's handler first and then the list's, sharing one variable.
      // The form must leave it unchanged, or the list would not see Enter and no save would start.
      char key = window::kEnter;
      window.formKey(key);
      window.listKey(key);
    } else {
      window.saveFile();
    }
    // The save dialog gets no answer: cancelled, nothing written.
    Log expected = c.log;
    // With no answer queued, the scripted dialog adds this line of its own and counts as
    // cancelled.
    if (c.selected.size() == 1) expected.push_back("(unscripted)");
    EXPECT_EQ(dialogs.log, expected) << c.selected.size() << " rows, enter " << c.byEnter;
  }
  // The folder still holds nothing but the archive itself.
  EXPECT_EQ(lodtest::FilesIn(dir.path()), Log{"test.lod"});
}

TEST_F(MainWindowTest, SaveWritesTheConfirmedFile) {
  TempDir dir;
  opened(WriteArchive(dir, ThreeEntries()));
  TempDir out;
  view.selected = {1};

  // Kept name: the packed entry comes out inflated.
  dialogs.saveAnswers.push_back((out / "sprite.bmp").string());
  window.saveFile();
  // The entry is stored packed, so plain text here shows that unpacking took place. With the
  // switch off, the next save must give the packed bytes unchanged.
  EXPECT_EQ(ReadOrMark(out / "sprite.bmp"), "the inflated picture");

  // A typed name, "Распаковать" clear: that file, raw.
  view.unpackOn = false;
  dialogs.saveAnswers.push_back((out / "copy.raw").string());
  window.saveFile();
  EXPECT_EQ(ReadOrMark(out / "copy.raw"), lodtest::Packed("the inflated picture"));

  // An edited caption is proposed; the record's data is written.
  view.rows[0] = "notes.txt";
  view.selected = {0};
  dialogs.saveAnswers.push_back((out / "notes.txt").string());
  window.saveFile();
  EXPECT_EQ(ReadOrMark(out / "notes.txt"), "plain text");
  // Editing a caption changes the view's row alone. The catalog keeps the record's name, and the
  // save finds its data by the row, not by the text shown.
  EXPECT_EQ(lod::LODCat[0].Name, "readme.txt");

  EXPECT_EQ(dialogs.log, (Log{"save:sprite.bmp", "save:sprite.bmp", "save:notes.txt"}));
  EXPECT_EQ(lodtest::FilesIn(out.path()), (Log{"copy.raw", "notes.txt", "sprite.bmp"}));
}

// The record's own name decides here, not the one typed: both saves are confirmed as typed.txt,
// yet ".." and "a\b" write nothing. The refusal is silent, so the log holds the two save dialogs
// and no error line.
TEST_F(MainWindowTest, SaveOfARefusedNameWritesNothing) {
  TempDir dir;
  opened(WriteArchive(dir, LodBuilder().Add("..", "up").Add("a\\b", "sub")));
  TempDir out;
  for (std::size_t r : {0u, 1u}) {
    view.selected = {r};
    dialogs.saveAnswers.push_back((out / "typed.txt").string());
    window.saveFile();
  }
  EXPECT_EQ(dialogs.log, (Log{"save:..", "save:a\\b"}));
  EXPECT_TRUE(lodtest::FilesIn(out.path()).empty());
}

TEST_F(MainWindowTest, SaveFailureShowsTheErrorBoxAndTheWindowRunsOn) {
  TempDir dir;
  const std::string archive = WriteArchive(dir, ThreeEntries());
  opened(archive);
  fs::remove(archive);  // every write opens the archive anew
  TempDir out;
  view.selected = {0};
  dialogs.saveAnswers.push_back((out / "readme.txt").string());
  window.saveFile();
  // The save dialog comes first and the failure after it: the missing archive is noticed when the
  // confirmed save opens it, not when the row is chosen.
  EXPECT_EQ(dialogs.log, (Log{"save:readme.txt", "error:Зорвик LOD файлов|File not found."}));
  EXPECT_TRUE(lodtest::FilesIn(out.path()).empty());

  open(WriteArchive(dir, ThreeEntries(), "again.lod"));
  EXPECT_EQ(view.rows.size(), 3u);
}

// Every save opens the archive again by its path. Where that finds another
// file than the one the list was read from, or the same file written to since
// (grown, cut, rewritten), the list no longer describes its bytes: Save, Save
// all and a drag write nothing and say so. Changes that touch no byte (a
// rename back, a link, a chmod …) leave the saves as they were, and opening
// the archive again makes the list true again.
TEST_F(MainWindowTest, SavesRefuseAnArchiveChangedSinceTheLoad) {
  // A change made to the archive file between load and save. `real` tells whether the saves must
  // refuse it; the harmless changes added below carry false and must save as usual.
  struct Change {
    std::string what;
    std::function<void(const std::string&)> make;
    bool real;
  };
  // A valid archive with the same three entries. When it replaces the file, a refusal can come
  // only from the file being another one, not from damaged or different contents.
  const std::string bytes = ThreeEntries().Build() + std::string(64, '\0');
  std::vector<Change> changes = {
      {"another file at the path",
       [&](const std::string& p) { lodtest::ReplaceByRename(p, bytes); }, true},
      {"grown",
       [](const std::string& p) {
         std::ofstream(p, std::ios::binary | std::ios::app) << "more";
         lodtest::LaterModificationTime(p);
       },
       true},
      {"cut",
       [](const std::string& p) {
         fs::resize_file(p, fs::file_size(p) - 10);
         lodtest::LaterModificationTime(p);
       },
       true},
      {"rewritten",
       [&](const std::string& p) {
         std::string other = bytes;
         // Both texts are ten characters long, so the file keeps its size and a check of the size
         // alone would miss this change. The searched text must be present: with npos, replace
         // would throw.
         other.replace(other.find("plain text"), 10, "PLAIN TEXT");
         lodtest::RewriteInPlace(p, other);
       },
       true},
  };
  for (const lodtest::HarmlessChange& h : lodtest::HarmlessChanges()) changes.push_back({h.what, h.make, false});
  const Log refused{"error:Зорвик LOD файлов|Archive changed while it was read."};
  const Log written{"readme.txt", "sprite.bmp", "Привет.txt"};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // Each command gets fresh folders and a fresh archive, so what one of them leaves behind
    // cannot affect the next.
    for (const std::string command : {"save", "save all", "drag"}) {
      SCOPED_TRACE(command);
      TempDir dir, out;
      const std::string path = WriteArchive(dir, ThreeEntries());
      opened(path);
      c.make(path);
      Log files;
      if (command == "save") {
        // Three separate saves, so a changed archive is refused three times, once after each
        // dialog. Save all and the drag below report it once for the whole run.
        for (std::size_t row = 0; row < 3; ++row) {
          view.selected = {row};
          dialogs.saveAnswers.push_back(out.folder() + view.rows[row]);  // UTF-8, as the dialog gives it
          window.saveFile();
        }
        Log expected{"save:readme.txt", "save:sprite.bmp", "save:Привет.txt"};
        // Puts the refusal after each save line. The positions allow for the lines already
        // inserted: at 1 the list becomes save, error, save, save; at 3 the second error follows
        // the second save; at 5 the last goes to the end. They must be taken in rising order.
        if (c.real)
          for (std::size_t at : {1u, 3u, 5u}) expected.insert(expected.begin() + at, refused[0]);
        EXPECT_EQ(dialogs.log, expected);
      } else if (command == "save all") {
        dialogs.dirAnswers.push_back(out.path().string());
        window.saveAll();
        Log expected{kSaveAllPrompt};
        if (c.real) expected.push_back(refused[0]);
        EXPECT_EQ(dialogs.log, expected);
      } else {
        // The drag gets back the paths of the files written: three normally, and an empty list
        // when the archive is refused.
        files = window.saveRows({0, 1, 2}, out.folder());
        EXPECT_EQ(dialogs.log, c.real ? refused : Log{});
        EXPECT_EQ(files.size(), c.real ? 0u : 3u);
      }
      EXPECT_EQ(lodtest::FilesIn(out.path()), c.real ? Log{} : Log(written.begin(), written.end()))
          << "expected in sorted order";
      if (!c.real) {
        EXPECT_EQ(ReadOrMark(out / "sprite.bmp"), "the inflated picture");
      }
      // Opened again, the archive as it now is saves as usual.
      if (c.real && command == "drag" && fs::exists(path)) {
        opened(path);
        EXPECT_EQ(window.saveRows({0}, out.folder()).size(), 1u);
        EXPECT_EQ(dialogs.log, Log{});
        // The rewritten archive gives its new text, which shows that the second load took the file
        // as it is now. The other changes leave the first entry's text alone.
        EXPECT_EQ(ReadOrMark(out / "readme.txt"), c.what == "rewritten" ? "PLAIN TEXT" : "plain text");
      }
      lodtest::Undo(path);
      // The dialogs belong to the fixture and outlive this pass, so the lines logged here must not
      // reach the next one.
      dialogs.log.clear();
    }
  }
}

TEST_F(MainWindowTest, SaveAllWritesEveryEntryInOrder) {
  for (bool unpack : {true, false}) {
    TempDir dir;
    opened(WriteArchive(dir, ThreeEntries()));
    view.unpackOn = unpack;
    TempDir out;
    // A file of the same name is already there. It must be replaced without a question, so the
    // prompt for the folder stays the only dialog.
    lodtest::WriteFile(out / "readme.txt", "an older file of that name");
    dialogs.dirAnswers.push_back(out.path().string());
    std::vector<bool> walkingAtPump;
    // Samples the view's flag and the window's own together at each pump. Three true values then
    // prove two things: the view was pumped once per entry, and both flags were set each time.
    view.onPump = [&] { walkingAtPump.push_back(view.walkingShown && window.walking()); };
    window.saveAll();

    EXPECT_EQ(dialogs.log, Log{kSaveAllPrompt});
    // Three files and not four: the older readme.txt was overwritten, not kept beside a new one.
    EXPECT_EQ(lodtest::FilesIn(out.path()).size(), 3u);
    EXPECT_EQ(ReadOrMark(out / "readme.txt"), "plain text");
    EXPECT_EQ(ReadOrMark(out / "sprite.bmp"),
              unpack ? "the inflated picture" : lodtest::Packed("the inflated picture"));
    EXPECT_EQ(view.maximum, 3);
    EXPECT_EQ(view.positions, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(walkingAtPump, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(view.progressShown);
    EXPECT_FALSE(window.walking());
    EXPECT_FALSE(view.walkingShown);
  }
}

TEST_F(MainWindowTest, SaveAllStopsAtAFailingEntry) {
  TempDir dir;
  LodBuilder b;
  b.Add("first.txt", "one").Add("second.txt", "two");
  b.Add(LodBuilder::Record{"broken.txt", "", 0x7FFFFFF0u, 10u});  // far beyond the end
  b.Add("fourth.txt", "four");
  opened(WriteArchive(dir, b));
  TempDir out;
  dialogs.dirAnswers.push_back(out.path().string());
  window.saveAll();
  EXPECT_EQ(dialogs.log, (Log{kSaveAllPrompt, "error:Зорвик LOD файлов|Read beyond end of file."}));
  // The walk ends at the failing entry. Files written before it stay, and fourth.txt is not tried
  // although its data is good.
  EXPECT_EQ(lodtest::FilesIn(out.path()), (Log{"first.txt", "second.txt"}));
  EXPECT_TRUE(view.progressShown);
  // Index 1 is second.txt, the last entry written. The bar stays where the failure stopped it, as
  // after a failed load.
  EXPECT_EQ(view.position, 1);
  // Unlike the bar, the walking state must be cleared on failure too; left set, it would make the
  // window turn down Open and a further Save all.
  EXPECT_FALSE(window.walking());
  EXPECT_FALSE(view.walkingShown);
}

// The archive's last entry lies less than 50 bytes before its end: no room
// for a stream, so it is written as stored, with unpacking on or off.
TEST_F(MainWindowTest, SaveAllWritesASmallLastEntryAsStored) {
  for (bool unpack : {true, false}) {
    TempDir dir;
    const fs::path archive = dir / "small.lod";
    // Built and written directly, so the four bytes of "tail" are the end of the file, with
    // nothing after them.
    lodtest::WriteFile(archive, LodBuilder().Add("first.txt", "one").Add("last.txt", "tail").Build());
    opened(archive.string());
    view.unpackOn = unpack;
    TempDir out;
    dialogs.dirAnswers.push_back(out.path().string());
    window.saveAll();
    EXPECT_EQ(dialogs.log, Log{kSaveAllPrompt});
    EXPECT_EQ(ReadOrMark(out / "first.txt"), "one");
    EXPECT_EQ(ReadOrMark(out / "last.txt"), "tail");
    EXPECT_FALSE(view.progressShown);
  }
}

TEST_F(MainWindowTest, SaveAllWithoutEntriesOrCancelled) {
  // No archive: a folder is still asked for, the bar shown and hidden.
  TempDir out;
  // The fixture has emptied the catalog and no archive was opened, so the walk has no entries to
  // write.
  dialogs.dirAnswers.push_back(out.path().string());
  window.saveAll();
  EXPECT_EQ(dialogs.log, Log{kSaveAllPrompt});
  EXPECT_EQ(view.maximum, 0);
  EXPECT_EQ(view.shows, (std::vector<bool>{true, false}));
  EXPECT_FALSE(view.progressShown);
  EXPECT_TRUE(lodtest::FilesIn(out.path()).empty());

  // Cancelled: nothing shown, written or changed.
  TempDir dir;
  opened(WriteArchive(dir, ThreeEntries()));
  dialogs.dirAnswers.push_back("");
  window.saveAll();
  EXPECT_EQ(dialogs.log, Log{kSaveAllPrompt});
  // The load's positions were forgotten by opened(), so an empty list means the cancelled command
  // did not start a walk.
  EXPECT_TRUE(view.positions.empty());
  EXPECT_EQ(view.maximum, 3);
}

TEST_F(MainWindowTest, CommandsBetweenTwoEntriesOfSaveAll) {
  TempDir dir;
  LodBuilder b;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
    b.Add(name, lodtest::Packed(std::string("content of ") + name));
  const std::string path = WriteArchive(dir, b);
  opened(path);
  TempDir out;
  dialogs.dirAnswers.push_back(out.path().string());
  // Made before the walk and outside the output folder, so the attempts to open it fail for no
  // other reason than the walk.
  const std::string other = WriteArchive(dir, LodBuilder().Add("x", "y"), "other.lod");

  int pumps = 0;
  bool closeAllowed = true;
  int quitsDuring = -1;
  view.onPump = [&] {
    // Acts at the second pump only. By then a.txt and b.txt are written, and c.txt and d.txt are
    // still to come.
    if (++pumps != 2) return;
    // Everything at once: Open, a drop, a second walk, Exit, the close box,
    // Esc answered Yes, and the unpack switch turned off.
    dialogs.openAnswers.push_back(other);
    // Must be turned down before its dialog: the log checked below has no "open" line, although an
    // answer is queued.
    window.openFile();
    window.openArchive(other);
    window.saveAll();
    // Exit, the close box and Esc each ask to quit. During the walk none of them quits at once;
    // the request is kept, and the three together end in a single quit.
    window.exit();
    closeAllowed = window.close();
    dialogs.confirmAnswers.push_back(true);
    char esc = window::kEsc;
    window.formKey(esc);
    quitsDuring = view.quits;
    view.unpackOn = false;
  };
  window.saveAll();

  EXPECT_FALSE(closeAllowed);
  EXPECT_EQ(quitsDuring, 0);
  EXPECT_EQ(view.quits, 1);  // once, after the walk
  EXPECT_EQ(dialogs.log, (Log{kSaveAllPrompt, kQuestion}));
  EXPECT_EQ(view.archive, path);
  EXPECT_EQ(view.rows.size(), 4u);
  EXPECT_EQ(ReadOrMark(out / "a.txt"), "content of a.txt");
  EXPECT_EQ(ReadOrMark(out / "b.txt"), "content of b.txt");
  // The unpack switch is read anew for each entry: the two written before it was turned off are
  // inflated, the two after it are raw.
  EXPECT_EQ(ReadOrMark(out / "c.txt"), lodtest::Packed("content of c.txt"));
  EXPECT_EQ(ReadOrMark(out / "d.txt"), lodtest::Packed("content of d.txt"));
  EXPECT_FALSE(window.walking());
}

TEST_F(MainWindowTest, QuitDuringAFailingWalkComesAfterItsErrorBox) {
  TempDir dir;
  LodBuilder b;
  b.Add("first.txt", "one");
  b.Add(LodBuilder::Record{"broken.txt", "", 0x7FFFFFF0u, 10u});
  opened(WriteArchive(dir, b));
  TempDir out;
  dialogs.dirAnswers.push_back(out.path().string());
  view.onPump = [&] { window.exit(); };
  // Starts at -1, so the check for 0 also fails when no error box is shown at all.
  int quitsAtErrorBox = -1;
  dialogs.onShow = [&](const std::string& line) {
    if (line.rfind("error:", 0) == 0) quitsAtErrorBox = view.quits;
  };
  window.saveAll();
  EXPECT_EQ(quitsAtErrorBox, 0);
  EXPECT_EQ(view.quits, 1);
}

TEST_F(MainWindowTest, EscAsksBeforeQuitting) {
  struct Case {
    char key;
    std::optional<bool> answer;
    int quits;
  };
  const Case cases[] = {
      {window::kEsc, true, 1}, {window::kEsc, false, 0}, {'a', std::nullopt, 0},
      {window::kEnter, std::nullopt, 0},  // Enter outside the list does nothing
  };
  for (const Case& c : cases) {
    dialogs.log.clear();
    view.quits = 0;
    // An answer is queued just for the cases that expect the question. For the other keys the
    // empty log shows that nothing was asked.
    if (c.answer) dialogs.confirmAnswers.push_back(*c.answer);
    char key = c.key;
    window.formKey(key);
    // The key is printed as a number because Esc and Enter are control characters and would be
    // unreadable in the message.
    EXPECT_EQ(view.quits, c.quits) << int(c.key);
    EXPECT_EQ(dialogs.log, c.answer ? Log{kQuestion} : Log{}) << int(c.key);
    EXPECT_EQ(key, c.key);  // passed on to the control untouched
  }
  // Esc in the list: the question, then nothing more from the list.
  dialogs.log.clear();
  dialogs.confirmAnswers.push_back(false);
  char esc = window::kEsc;
  window.formKey(esc);
  // The same Esc reaches the list after the form. It must not ask again, so the log holds one
  // question for one key press.
  window.listKey(esc);
  EXPECT_EQ(dialogs.log, Log{kQuestion});
}

TEST_F(MainWindowTest, ExitAndCloseQuitWithoutAQuestion) {
  window.exit();
  EXPECT_EQ(view.quits, 1);
  // With no walk running, close quits at once and returns true; during Save all it returns false
  // and the window stays.
  EXPECT_TRUE(window.close());
  EXPECT_EQ(view.quits, 2);
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(MainWindowTest, AboutShowsTheCredit) {
  window.about();
  // ASSERT, because the next line reads the first log entry and must not run on an empty log.
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_EQ(dialogs.log[0].rfind("about:О программе|Зорвик LOD файлов. ", 0), 0u) << dialogs.log[0];
}

TEST_F(MainWindowTest, CopyNamesPutsTheShownNamesOfTheSelectionInListOrder) {
  TempDir dir;
  opened(WriteArchive(dir, ThreeEntries()));
  view.rows[0] = "переименован.txt";  // a caption typed over the name
  struct Case {
    std::vector<std::size_t> selected;
    // The texts put on the clipboard, one element per copy. An empty list means the clipboard was
    // left alone, which differs from putting an empty text there. The case {2, 0} shows the order:
    // row 0 comes first although row 2 was selected first.
    std::vector<std::string> clipboard;
  } cases[] = {
      {{}, {}},
      {{1}, {"sprite.bmp"}},
      {{2, 0}, {"переименован.txt\nПривет.txt"}},
      {{0, 1, 2}, {"переименован.txt\nsprite.bmp\nПривет.txt"}},
  };
  // The menu's "Копировать имя" and Ctrl+C in the list alike.
  const std::function<void()> routes[] = {
      [&] { window.copyNames(); },
      [&] { EXPECT_TRUE(window.keyCommand(keys::Command::kCopyNames)); },
  };
  for (const auto& copy : routes) {
    for (const Case& c : cases) {
      view.selected = c.selected;
      view.clipboard.clear();
      copy();
      EXPECT_EQ(view.clipboard, c.clipboard) << c.selected.size() << " rows";
    }
  }
  // Copying with nothing selected is silent, unlike Save, which shows a message.
  EXPECT_EQ(dialogs.log, Log{});
}

TEST_F(MainWindowTest, CopyNamesShowsControlCharactersAsQuestionMarks) {
  TempDir dir;
  opened(WriteArchive(dir, ThreeEntries()));
  // C0 controls, DEL, a C1 control (CSI) and a byte that is no UTF-8.
  view.rows[0] = "b\nnew\tline\x01\x1b[31m\x7f";
  // The literal is split because a hex escape takes in the hex digits that follow: unsplit, \x9b
  // and the 2 would be read as one number. The two bytes C2 9B are one character and give one
  // question mark; the lone FF gives another.
  view.rows[2] = "\xc2\x9b" "2J\xff.txt";
  view.selected = {0, 1, 2};
  window.copyNames();
  // The line feeds left are the separators between names. The one inside the first name has become
  // a question mark, so three names still make three lines.
  EXPECT_EQ(view.clipboard, (std::vector<std::string>{"b?new?line??[31m?\nsprite.bmp\n?2J?.txt"}));
}

TEST_F(MainWindowTest, KeyCommandsOfTheMainWindow) {
  TempDir dir;
  opened(WriteArchive(dir, ThreeEntries()));
  // F2: the focused row when it is selected, else the first selected one.
  struct Case {
    std::vector<std::size_t> selected;
    std::optional<std::size_t> current;
    // The rows whose name editor was opened. With rows 2 and 0 selected and the focus on row 1, it
    // is row 0: the first in list order, not the first in the selection. With nothing selected no
    // editor opens, even if a row has the focus.
    std::vector<std::size_t> edited;
  } cases[] = {
      {{}, 1, {}},
      {{2}, 2, {2}},
      {{0, 2}, 2, {2}},
      {{2, 0}, 1, {0}},
      {{1}, std::nullopt, {1}},
  };
  for (const Case& c : cases) {
    view.selected = c.selected;
    view.current = c.current;
    view.namesEdited.clear();
    // True even when there was nothing to rename: the key belongs to the window and must not be
    // handed on.
    EXPECT_TRUE(window.keyCommand(keys::Command::kRename));
    EXPECT_EQ(view.namesEdited, c.edited) << c.selected.size() << " rows";
  }
  EXPECT_TRUE(window.keyCommand(keys::Command::kRowMenu));
  EXPECT_EQ(view.rowMenusFromKey, 1);
  EXPECT_TRUE(window.keyCommand(keys::Command::kFind));
  EXPECT_EQ(view.findShown, 1);
  // A preview's keys and no command at all are handed on.
  for (const keys::Command other : {keys::Command::kNone, keys::Command::kZoomIn, keys::Command::kClose,
                                    keys::Command::kFindPrevious})
    EXPECT_FALSE(window.keyCommand(other));
  EXPECT_EQ(dialogs.log, Log{});
}

// A stand-in whose answers fail, as a face's dialog might.
class FailingDialogs : public ScriptedDialogs {
 public:
  std::optional<std::string> openFile() override { throw std::runtime_error("no dialog"); }
  // Throws an int, which a handler for std::exception does not catch; the command needs a
  // catch-all as well to stop it.
  std::string selectDir(const std::string&) override { throw 42; }
};

TEST(MainWindowFailures, NothingLeavesACommand) {
  ScriptedView view;
  FailingDialogs dialogs;
  window::MainWindow window(view, dialogs);
  EXPECT_NO_THROW(window.openFile());
  EXPECT_NO_THROW(window.saveAll());
  // The exception's text is shown with a full stop added. A thrown value that carries no text
  // becomes "Unknown error."
  EXPECT_EQ(dialogs.log, (Log{"error:Зорвик LOD файлов|no dialog.",
                              "error:Зорвик LOD файлов|Unknown error."}));
  EXPECT_FALSE(window.walking());
}

TEST(MainWindowFailures, OneErrorBoxAtATime) {
  // A failure while the box shows (a control repainting under it) shows no
  // second box; the next failure after the box has gone shows its own.
  ScriptedView view;
  ScriptedDialogs dialogs;
  window::MainWindow window(view, dialogs);
  int shown = 0;
  dialogs.onShow = [&](const std::string&) {
    // Fails from inside the first box only. The counter goes up before the nested run, so the
    // later box for "next" is left undisturbed.
    if (shown++ == 0) window.run([] { throw std::runtime_error("under the box"); });
  };
  window.run([] { throw std::runtime_error("first"); });
  window.run([] { throw std::runtime_error("next"); });
  // "under the box" is missing: that failure is dropped, not kept for later. "next" is present, so
  // the guard was released when the first box closed.
  EXPECT_EQ(dialogs.log, (Log{"error:Зорвик LOD файлов|first.", "error:Зорвик LOD файлов|next."}));
}

TEST(MainWindowFailures, NothingLeavesWhenTheBoxFails) {
  ScriptedView view;
  ScriptedDialogs dialogs;
  window::MainWindow window(view, dialogs);
  // Makes the error box itself fail while it reports another failure. That second exception must
  // not leave the command either.
  dialogs.onShow = [](const std::string&) { throw std::bad_alloc(); };
  EXPECT_NO_THROW(window.run([] { throw std::runtime_error("no box"); }));
  EXPECT_NO_THROW(window.run([] { throw 42; }));
  EXPECT_NO_THROW(window.openFile());
  // The box shows again once it can.
  dialogs.onShow = nullptr;
  // Shows that a box which threw has also released the one-at-a-time guard; if it stayed set, this
  // and later failures would pass unreported.
  window.run([] { throw std::runtime_error("shown"); });
  EXPECT_EQ(dialogs.log.back(), "error:Зорвик LOD файлов|shown.");
}

}  // namespace
