// A preview's own commands: its menu built from the table, each command run
// from its key or its item alike and only where it may run, and the save of
// a picture as PNG with the name it proposes and the file it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/errors.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "window/Keys.h"
#include "window/MainWindow.h"
#include "window/preview/PreviewCommand.h"
#include "window/preview/PreviewMenu.h"
#include "window/preview/SavePicture.h"

namespace fs = std::filesystem;
using keys::Command;
using lodtest::TempDir;
using Log = std::vector<std::string>;

namespace {

// One row of the PngName table: a caption as a preview carries it, and the whole file name
// expected from it.
struct NameCase {
  const char* caption;
  const char* proposed;
};

// The folder goes first, cut at either kind of slash, so the dot in "dir.d" is never taken for an
// extension. Then only what follows the last dot is replaced: "a.b.c.bmp" gives "a.b.c.png". A
// leading dot starts a name, so ".hidden" keeps it. Control characters, bytes that are not UTF-8
// and "?" become one underscore each; the two bytes c2 85 are one character and so give a single
// "_".
const NameCase kNames[] = {
    {"sprite.bmp", "sprite.png"},
    {"Карта.pcx", "Карта.png"},
    {"noext", "noext.png"},
    {"a.b.c.bmp", "a.b.c.png"},
    {"trailing.", "trailing.png"},
    {"already.png", "already.png"},
    {".hidden", ".hidden.png"},
    {"a\\b.bmp", "b.png"},
    {"dir/sub\\x.y.gif", "x.y.png"},
    {"dir.d\\noext", "noext.png"},
    {"line\nend\t.bmp", "line_end_.png"},
    {"esc\x1b[31m.ico", "esc_[31m.png"},
    {"c1\xc2\x85.bmp", "c1_.png"},
    {"bad\xff.bmp", "bad_.png"},
    {"what?.bmp", "what_.png"},
    {"", ".png"},
};

TEST(PngNameTest, TheEntrysNameWithPngForItsExtension) {
  for (const NameCase& c : kNames) EXPECT_EQ(window::PngName(c.caption), c.proposed) << c.caption;
}

TEST(PreviewKeyTextTest, TheFirstKeyOfTheCommandWhereItHolds) {
  using keys::Place;
  EXPECT_EQ(keys::KeyText(Place::kPreview, Command::kSavePicture), "Ctrl+S");
  EXPECT_EQ(keys::KeyText(Place::kPreview, Command::kClose), "Esc");
  EXPECT_EQ(keys::KeyText(Place::kPreview, Command::kZoomIn), "Ctrl++");
  EXPECT_EQ(keys::KeyText(Place::kPreview, Command::kZoomOut), "Ctrl+-");
  // Shift+F10 stands for a different command in a preview than in the list, so the place is part
  // of the lookup and not just the command.
  EXPECT_EQ(keys::KeyText(Place::kPreview, Command::kPreviewMenu), "Shift+F10");
  EXPECT_EQ(keys::KeyText(Place::kPreview, Command::kLastRow), "Ctrl+End");
  EXPECT_EQ(keys::KeyText(Place::kList, Command::kRowMenu), "Shift+F10");
  EXPECT_EQ(keys::KeyText(Place::kControl, Command::kFind), "Ctrl+F");
  // Where no key runs it.
  EXPECT_EQ(keys::KeyText(Place::kList, Command::kSavePicture), "");
  // Ctrl+F was found for this command at kControl above; in the editor the same command has no
  // key, and the text is empty.
  EXPECT_EQ(keys::KeyText(Place::kEditor, Command::kFind), "");
  EXPECT_EQ(keys::KeyText(Place::kPreview, Command::kNone), "");
}

// The items as "text|key", '-' before a greyed one, "[x] " or "[ ] "
// before a checkable one, "--" for a separator.
std::vector<std::string> Shown(const window::PreviewMenuState& state) {
  std::vector<std::string> shown;
  for (const window::PreviewMenuItem& item : window::PreviewMenu(state)) {
    // A separator is a row with no command, so it is told apart before its other fields are read.
    if (item.command == Command::kNone) {
      shown.push_back("--");
      continue;
    }
    // An item that can't be checked gets no box at all, which keeps it distinct from a checkable
    // one that is off.
    const std::string check = !item.checkable ? "" : item.checked ? "[x] " : "[ ] ";
    // An item without a key still ends in "|", as the line wrap's does in the lists below.
    shown.push_back((item.enabled ? "" : "-") + check + item.text + "|" + item.keyText);
  }
  return shown;
}

TEST(PreviewMenuTest, EveryCommandWithItsKeyAndWhereItRuns) {
  const Log steps{"Следующий файл|Ctrl+PgDown", "Предыдущий файл|Ctrl+PgUp", "--"};
  // Works on a copy of the steps, so each expected menu starts from the same three rows.
  const auto with = [&](const Log& rest) {
    Log all = steps;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  // The second field of the state ticks the fit item and the third the line wrap. On a picture,
  // selecting all and wrapping are greyed, while zoom and saving are open.
  EXPECT_EQ(Shown({window::Shown::kImage, true, false}),
            with({"[x] По размеру окна|Ctrl+9", "Масштаб 1:1|Ctrl+0", "Увеличить|Ctrl++", "Уменьшить|Ctrl+-", "--",
                  "Копировать|Ctrl+C", "-Выделить все|Ctrl+A", "-[ ] Переносить строки|", "--",
                  "Сохранить как PNG...|Ctrl+S", "--", "Закрыть|Esc"}));
  // Index 3 is the first item after the two steps and their separator; only its box changes when
  // the picture is not fitted.
  EXPECT_EQ(Shown({window::Shown::kImage, false, false})[3], "[ ] По размеру окна|Ctrl+9");
  // The part that text and hex share: zoom greyed, copying and selecting open. The two menus
  // differ only in the wrap item that follows.
  const Log zoomGreyed{"-[ ] По размеру окна|Ctrl+9", "-Масштаб 1:1|Ctrl+0", "-Увеличить|Ctrl++",
                       "-Уменьшить|Ctrl+-", "--", "Копировать|Ctrl+C", "Выделить все|Ctrl+A"};
  Log text = with(zoomGreyed);
  text.insert(text.end(), {"[x] Переносить строки|", "--", "-Сохранить как PNG...|Ctrl+S", "--", "Закрыть|Esc"});
  EXPECT_EQ(Shown({window::Shown::kText, false, true}), text);
  // Hex never wraps.
  Log hex = with(zoomGreyed);
  hex.insert(hex.end(), {"-[ ] Переносить строки|", "--", "-Сохранить как PNG...|Ctrl+S", "--", "Закрыть|Esc"});
  EXPECT_EQ(Shown({window::Shown::kHex, false, false}), hex);
}

TEST(PreviewMenuTest, EveryItemsKeyRunsItsCommand) {
  // What the menu shows beside an item is a key that the table runs there:
  // the item's text and the key agree for every row, added ones included.
  for (const window::PreviewMenuRow& row : window::kPreviewMenu) {
    // Separators are rows of the table too and have no key to look up.
    if (row.command == Command::kNone) continue;
    // The line wrap has no key: Ctrl+W closes windows on Linux.
    if (row.command == Command::kWrapLines) {
      EXPECT_EQ(keys::KeyText(keys::Place::kPreview, row.command), "");
      continue;
    }
    EXPECT_NE(keys::KeyText(keys::Place::kPreview, row.command), "") << row.text;
  }
}

// A preview window's face and view, logging what runs.
struct Logged : window::PreviewWindowView, window::PaneView {
  // Both interfaces write to this one log, so a case sees what was called whether the command went
  // through the window's face or the pane's.
  Log log;
  void showMenuFromKey() override { log.push_back("menu"); }
  void savePicture() override { log.push_back("save"); }
  // Anything but kNextEntry is logged as "previous".
  void step(Command command) override { log.push_back(command == Command::kNextEntry ? "next" : "previous"); }
  void showPlace() override { log.push_back("place"); }
  // A zoom or a copy's note also changes the status line: not logged.
  void showStatus() override {}
  void closePreview() override { log.push_back("close"); }
  void copyText(const std::string& text) override { log.push_back("text:" + text.substr(0, 6)); }
  void copyPicture() override { log.push_back("picture"); }
};

// `ran` is what RunPreviewCommand returns and `log` the calls it makes; a command that may not run
// gives false and an empty log.
struct RunCase {
  const char* name;
  bool picture;
  Command command;
  bool ran;
  Log log;
};

// Zoom and wrap both show up as "place", as each has the pane shown again. With nothing selected,
// copying a text takes the current row, here the first.
const RunCase kRuns[] = {
    {"save a picture", true, Command::kSavePicture, true, {"save"}},
    {"save a text", false, Command::kSavePicture, false, {}},
    {"menu on a picture", true, Command::kPreviewMenu, true, {"menu"}},
    {"menu on a text", false, Command::kPreviewMenu, true, {"menu"}},
    {"zoom a picture", true, Command::kZoomIn, true, {"place"}},
    {"zoom a text", false, Command::kZoomOut, false, {}},
    {"close a picture", true, Command::kClose, true, {"close"}},
    {"close a text", false, Command::kClose, true, {"close"}},
    {"step on from a picture", true, Command::kNextEntry, true, {"next"}},
    {"step back from a text", false, Command::kPreviousEntry, true, {"previous"}},
    {"copy a picture", true, Command::kCopy, true, {"picture"}},
    {"copy a text", false, Command::kCopy, true, {"text:line 0"}},
    {"wrap a text", false, Command::kWrapLines, true, {"place"}},
    {"wrap a picture", true, Command::kWrapLines, false, {}},
    {"fit a text", false, Command::kZoomFit, false, {}},
    {"no command", true, Command::kNone, false, {}},
    {"the main window's", true, Command::kFind, false, {}},
};

TEST(PreviewCommandsTest, RunsFromItsKeyOrItemOnlyWhereItMay) {
  for (const RunCase& c : kRuns) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
    // The span only views `text`, which is declared before the rows and the pane and so outlives
    // them.
    const window::TextRows rows(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                                window::TextEncoding::kUtf8);
    Logged face;
    // The picture is far larger than the page set below, so it opens fitted at 100 / 4000, or 2.5
    // %, and a zoom in has a step to go to.
    window::PreviewPane pane = c.picture ? window::PreviewPane::Picture(face, 4000, 4000)
                                         : window::PreviewPane::Rows(face, window::Shown::kText, rows);
    pane.setPage(100, 100);
    // Setting the page may already call the face; clearing here leaves only the command's own
    // calls.
    face.log.clear();
    EXPECT_EQ(window::RunPreviewCommand(c.command, face, pane), c.ran) << c.name;
    EXPECT_EQ(face.log, c.log) << c.name;
  }
  // The window's own commands run wherever the focus is in it.
  EXPECT_TRUE(window::IsWindowCommand(Command::kSavePicture));
  EXPECT_TRUE(window::IsWindowCommand(Command::kPreviewMenu));
  EXPECT_TRUE(window::IsWindowCommand(Command::kNextEntry));
  // Moving by a line belongs to the pane, not to the window as a whole.
  EXPECT_FALSE(window::IsWindowCommand(Command::kLineDown));
}

// The iterators don't convert to unsigned char, so the braces pick the vector's range constructor
// and the string is copied byte by byte.
std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class SavePictureTest : public ::testing::Test {
 protected:
  // The catalog and its count are globals. They are emptied before and after each test, so an
  // archive opened in one is not still open in the next.
  SavePictureTest() {
    lod::LODCat.clear();
    lod::LODCount = 0;
  }
  ~SavePictureTest() override {
    lod::LODCat.clear();
    lod::LODCount = 0;
  }

  // Saves through the main window as the preview of `caption` does, the
  // encoder counting its runs.
  void save(const std::string& caption, const std::string& png = "\x89PNG made") {
    // The lambda refers to `png` and to the fixture, so it has to run before this call returns;
    // the tests read the file and the count straight afterwards.
    window.savePicture(caption, [&] {
      ++encoded;
      return Bytes(png);
    });
  }

  ScriptedView view;
  ScriptedDialogs dialogs;
  // Declared after the view and the dialogs because members are built in order and the window is
  // given both.
  window::MainWindow window{view, dialogs};
  TempDir out;
  int encoded = 0;
};

TEST_F(SavePictureTest, WritesTheEncodedPictureWhereTheDialogSays) {
  const fs::path target = out / "chosen.png";
  // Each save takes one scripted answer, so a second save needs its own.
  dialogs.pictureAnswers.push_back(target.string());
  save("dir\\sprite.bmp");
  EXPECT_EQ(dialogs.log, (Log{"png:sprite.png"}));
  EXPECT_EQ(lodtest::ReadFile(target), "\x89PNG made");
  // The listing also shows that no helper file stays behind beside the target.
  EXPECT_EQ(lodtest::FilesIn(out.path()), (std::vector<std::string>{"chosen.png"}));

  // Over a file that is there: replaced whole.
  dialogs.pictureAnswers.push_back(target.string());
  // Six bytes over the nine written before: a tail left from the longer content would show in the
  // comparison.
  save("sprite.bmp", "second");
  EXPECT_EQ(lodtest::ReadFile(target), "second");
}

TEST_F(SavePictureTest, CancelledEncodesAndWritesNothing) {
  // No answer is scripted, which the dialogs log as "(unscripted)" and the window takes as a
  // cancel.
  save("sprite.bmp");
  EXPECT_EQ(dialogs.log, (Log{"png:sprite.png", "(unscripted)"}));
  // The encoder runs only once a path has been chosen, so a cancel costs no encoding.
  EXPECT_EQ(encoded, 0);
  EXPECT_TRUE(lodtest::FilesIn(out.path()).empty());
}

TEST_F(SavePictureTest, AFailedEncodeLeavesTheFileAsItWas) {
  const fs::path target = out / "kept.png";
  lodtest::WriteFile(target, "old");
  dialogs.pictureAnswers.push_back(target.string());
  // The exception must end in an error box and not leave savePicture, and it comes before the
  // target is touched.
  window.savePicture("a.bmp", []() -> std::vector<unsigned char> { throw std::bad_alloc(); });
  EXPECT_EQ(dialogs.log, (Log{"png:a.png", "error:Зорвик LOD файлов|Out of memory."}));
  EXPECT_EQ(lodtest::ReadFile(target), "old");
  EXPECT_EQ(lodtest::FilesIn(out.path()), (std::vector<std::string>{"kept.png"}));
}

TEST_F(SavePictureTest, TheSystemsReasonInTheErrorBox) {
  // A folder that is not there (the system's "path not found"), and the
  // name of a folder.
  dialogs.pictureAnswers.push_back((out / "missing" / "x.png").string());
  save("x.bmp");
  EXPECT_EQ(dialogs.log, (Log{"png:x.png", "error:Зорвик LOD файлов|Invalid filename."}));
  // A folder under the chosen name exists but can't be written as a file, which is reported as
  // access denied.
  fs::create_directory(out / "folder.png");
  dialogs.log.clear();
  dialogs.pictureAnswers.push_back((out / "folder.png").string());
  save("folder.bmp");
  // Stops the test here if no error box came, since the next line reads the second entry.
  ASSERT_EQ(dialogs.log.size(), 2u);
  EXPECT_EQ(dialogs.log[1], "error:Зорвик LOD файлов|" + lod::ErrorBoxText(lod::EInOutError(lod::kAccessDenied)));
  EXPECT_TRUE(fs::is_directory(out / "folder.png"));
}

TEST_F(SavePictureTest, NeverOverTheOpenArchive) {
  TempDir dir;
  const std::string archive = windowtest::WriteArchive(dir, windowtest::ThreeEntries());
  dialogs.openAnswers.push_back(archive);
  // Opening goes through the window, so that the catalog holds this archive when the save is
  // checked against it.
  window.openFile();
  const std::string before = lodtest::ReadFile(archive);
  // Drops what opening the archive logged, leaving the save's entries alone to compare.
  dialogs.log.clear();
  dialogs.pictureAnswers.push_back(archive);
  save("sprite.bmp");
  EXPECT_EQ(dialogs.log,
            (Log{"png:sprite.png", "error:Зорвик LOD файлов|Output file is the archive being read."}));
  // The error box alone would not show that the refusal came before any write; comparing the bytes
  // does.
  EXPECT_EQ(lodtest::ReadFile(archive), before);
}

}  // namespace
