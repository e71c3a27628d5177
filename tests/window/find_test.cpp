// Find through the scripted view: "Далее" and "Выделить все" on the rows'
// shown names, the texts the dialog answers with, and the focus given back.
#include "window/Find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "window/FindForm.h"
#include "window/MainWindow.h"
#include "window/TypeAhead.h"

namespace {

using Rows = std::vector<std::size_t>;

const std::vector<std::string> kNames = {"readme.txt", "Карта.txt", "icon.bmp", "карта2.pcx",
                                         "КАРТА.bmp", "sprite.bmp"};

struct NextCase {
  const char* what;
  const char* text;
  std::optional<std::size_t> current;
  std::string status;
  std::optional<std::size_t> found;  // none: the list is left as it was
};

TEST(Find, TheFoundNameIsShownWithoutControlCharacters) {
  ScriptedView view;
  view.rows = {"readme.txt", "map\n\x1b[2Jx.txt"};
  window::Find find(view);
  EXPECT_EQ(find.next("map"), "map??[2Jx.txt: 1 из 1");
  EXPECT_EQ(view.current, std::optional<std::size_t>{1});
}

TEST(Find, NextSelectsTheNextMatchAfterTheCurrentRowAndWraps) {
  const NextCase cases[] = {
      {"no current row: the first match", "карта", std::nullopt, "Карта.txt: 1 из 3", 1},
      {"after the current row", "карта", 1, "карта2.pcx: 2 из 3", 3},
      {"from a row that does not match", "карта", 2, "карта2.pcx: 2 из 3", 3},
      {"wraps after the last match", "карта", 4, "Карта.txt: 1 из 3", 1},
      {"wraps from the last row", "карта", 5, "Карта.txt: 1 из 3", 1},
      {"one match finds itself again", "icon", 2, "icon.bmp: 1 из 1", 2},
      {"a pattern on the whole name", "*.BMP", 2, "КАРТА.bmp: 2 из 3", 4},
      {"a pattern is not found inside a name", "*.bm", 0, "Ничего не найдено.", std::nullopt},
      {"nothing matches", "zzz", 3, "Ничего не найдено.", std::nullopt},
      {"empty text", "", 3, "Ничего не найдено.", std::nullopt},
  };
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedView view;
    view.rows = kNames;
    view.current = c.current;
    view.selected = {0, 5};
    window::Find find(view);
    EXPECT_EQ(find.next(c.text), c.status);
    if (c.found) {
      EXPECT_EQ(view.selected, Rows{*c.found});
      EXPECT_EQ(view.current, c.found);
      EXPECT_EQ(view.scrolledTo, c.found);
    } else {
      EXPECT_EQ(view.selected, (Rows{0, 5}));
      EXPECT_EQ(view.current, c.current);
      EXPECT_EQ(view.scrolledTo, std::nullopt);
    }
  }
}

// "Далее" again and again walks every match in list order and comes round.
TEST(Find, NextWalksEveryMatchInTurn) {
  ScriptedView view;
  view.rows = kNames;
  window::Find find(view);
  std::vector<std::string> said;
  for (int i = 0; i < 4; ++i) said.push_back(find.next(".bmp"));
  EXPECT_EQ(said, (std::vector<std::string>{"icon.bmp: 1 из 3", "КАРТА.bmp: 2 из 3",
                                            "sprite.bmp: 3 из 3", "icon.bmp: 1 из 3"}));
}

TEST(Find, PreviousSelectsTheMatchBeforeTheCurrentRowAndWraps) {
  const NextCase cases[] = {
      {"no current row: the first match", "карта", std::nullopt, "Карта.txt: 1 из 3", 1},
      {"before the current row", "карта", 3, "Карта.txt: 1 из 3", 1},
      {"from a row that does not match", "карта", 2, "Карта.txt: 1 из 3", 1},
      {"from the last row", "карта", 5, "КАРТА.bmp: 3 из 3", 4},
      {"wraps before the first match", "карта", 1, "КАРТА.bmp: 3 из 3", 4},
      {"wraps from the first row", "карта", 0, "КАРТА.bmp: 3 из 3", 4},
      {"one match finds itself again", "icon", 2, "icon.bmp: 1 из 1", 2},
      {"nothing matches", "zzz", 3, "Ничего не найдено.", std::nullopt},
  };
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedView view;
    view.rows = kNames;
    view.current = c.current;
    view.selected = {0, 5};
    window::Find find(view);
    EXPECT_EQ(find.previous(c.text), c.status);
    if (c.found) {
      EXPECT_EQ(view.selected, Rows{*c.found});
      EXPECT_EQ(view.current, c.found);
      EXPECT_EQ(view.scrolledTo, c.found);
    } else {
      EXPECT_EQ(view.selected, (Rows{0, 5}));
      EXPECT_EQ(view.current, c.current);
    }
  }
}

// "Назад" walks the matches backwards, and "Далее" then forwards from where
// it stopped.
TEST(Find, PreviousAndNextWalkBothWays) {
  ScriptedView view;
  view.rows = kNames;
  view.current = 0;
  window::Find find(view);
  std::vector<std::string> said;
  for (int i = 0; i < 4; ++i) said.push_back(find.previous(".bmp"));
  said.push_back(find.next(".bmp"));
  EXPECT_EQ(said, (std::vector<std::string>{"sprite.bmp: 3 из 3", "КАРТА.bmp: 2 из 3", "icon.bmp: 1 из 3",
                                            "sprite.bmp: 3 из 3", "icon.bmp: 1 из 3"}));
}

// Each button and the field's label has one Alt+letter key, its letter
// after '&', and no two share one (whatever the case).
TEST(Find, TheDialogsAltLettersAreDistinct) {
  std::vector<std::string> letters;
  for (const findform::Control& c : findform::kControls) {
    const std::string text = c.text;
    const std::size_t amp = text.find('&');
    if (c.kind == findform::Kind::kButton || c.id == findform::kNameLabel) {
      ASSERT_NE(amp, std::string::npos) << c.name;
      EXPECT_EQ(text.find('&', amp + 1), std::string::npos) << c.name;
      // The letter, as UTF-8: one byte, or two for a Cyrillic one.
      const unsigned char lead = static_cast<unsigned char>(text[amp + 1]);
      const std::string letter = text.substr(amp + 1, lead < 0x80 ? 1 : 2);
      EXPECT_EQ(lod::Printable(letter), letter);
      letters.push_back(lod::Printable(letter));
    } else {
      EXPECT_EQ(amp, std::string::npos) << c.name;
    }
  }
  ASSERT_EQ(letters.size(), 5u);
  // All capitals of the alphabet in these captions: distinct as written is
  // distinct whatever the case.
  std::sort(letters.begin(), letters.end());
  EXPECT_EQ(std::adjacent_find(letters.begin(), letters.end()), letters.end());
}

TEST(Find, SelectAllSelectsEveryMatch) {
  struct Case {
    const char* text;
    std::string status;
    Rows selected;
  };
  const Case cases[] = {
      {"КАРТА", "Выделено: 3", {1, 3, 4}},
      {"*.txt", "Выделено: 2", {0, 1}},
      {"[iк]*", "Выделено: 4", {1, 2, 3, 4}},  // a set holds either case
      {"nothing", "Ничего не найдено.", {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedView view;
    view.rows = kNames;
    view.selected = {5};
    view.current = 5;
    window::Find find(view);
    EXPECT_EQ(find.selectAll(c.text), c.status);
    EXPECT_EQ(view.selected, c.selected);
    EXPECT_EQ(view.current, c.selected.front());
  }
}

// The names matched are the ones the rows show: a name typed over an
// entry's is found, the entry's own is not.
TEST(Find, MatchesTheShownNames) {
  ScriptedView view;
  view.rows = kNames;
  view.rows[2] = "renamed.bmp";
  window::Find find(view);
  EXPECT_EQ(find.next("icon"), "Ничего не найдено.");
  EXPECT_EQ(find.next("RENAMED"), "renamed.bmp: 1 из 1");
}

TEST(Find, AnEmptyListFindsNothing) {
  ScriptedView view;
  window::Find find(view);
  EXPECT_EQ(find.next("a"), "Ничего не найдено.");
  EXPECT_EQ(find.selectAll("*"), "Ничего не найдено.");
  EXPECT_TRUE(view.selected.empty());
}

TEST(Find, CtrlFShowsTheDialogAndClosingFocusesTheList) {
  ScriptedView view;
  ScriptedDialogs dialogs;
  window::MainWindow window(view, dialogs);
  window.find();
  EXPECT_EQ(view.findShown, 1);
  window::Find find(view);
  find.close();
  EXPECT_EQ(view.listFocused, 1);
  EXPECT_TRUE(dialogs.log.empty());
}

// During Save all, Find works between two entries as the window's other
// commands do, and the walk goes on over the whole catalog.
TEST(Find, WorksDuringSaveAll) {
  lodtest::TempDir dir;
  const std::string archive = windowtest::WriteArchive(dir, windowtest::ThreeEntries());
  ScriptedView view;
  ScriptedDialogs dialogs;
  window::MainWindow window(view, dialogs);
  dialogs.openAnswers.push_back(archive);
  window.openFile();
  ASSERT_EQ(view.rows.size(), 3u);
  window::Find find(view);
  std::vector<std::string> said;
  view.onPump = [&] { said.push_back(find.next("ПРИВЕТ")); };
  const lodtest::TempDir out;
  dialogs.dirAnswers.push_back(out.path().string());
  window.saveAll();
  EXPECT_EQ(said, std::vector<std::string>(3, "Привет.txt: 1 из 1"));
  EXPECT_EQ(view.selected, Rows{2});
  const auto written = std::filesystem::directory_iterator(out.path());
  EXPECT_EQ(std::distance(begin(written), end(written)), 3);
  lod::LODCat.clear();
  lod::LODCount = 0;
}

// The list's type-ahead: the first row from the one the list names whose
// shown name starts with the typed letters, case ignored, Cyrillic too,
// round past the end when the list asks so.
TEST(TypeAhead, FindsTheNextRowWhoseNameStartsWithTheLetters) {
  const auto caption = [](std::size_t row) { return kNames.at(row); };
  const struct {
    const char* what;
    const char* typed;
    std::size_t start;
    bool wrap;
    window::TypeAheadMatch match;
    std::optional<std::size_t> row;
  } cases[] = {
      {"from the first row", "i", 0, true, window::TypeAheadMatch::kStart, 2},
      {"the start row itself", "карта", 1, true, window::TypeAheadMatch::kStart, 1},
      {"after the start row, case ignored", "К", 2, true, window::TypeAheadMatch::kStart, 3},
      {"upper case typed", "КАРТА2", 0, true, window::TypeAheadMatch::kStart, 3},
      {"round past the end", "к", 5, true, window::TypeAheadMatch::kStart, 1},
      {"not round when not asked", "к", 5, false, window::TypeAheadMatch::kStart, std::nullopt},
      {"a start past the end goes round", "r", 99, true, window::TypeAheadMatch::kStart, 0},
      {"only the start of a name", "txt", 0, true, window::TypeAheadMatch::kStart, std::nullopt},
      {"no name starts so", "z", 3, true, window::TypeAheadMatch::kStart, std::nullopt},
      {"nothing typed", "", 0, true, window::TypeAheadMatch::kStart, std::nullopt},
      {"the whole name, when asked", "КАРТА.TXT", 0, true, window::TypeAheadMatch::kWhole, 1},
      {"a start is no whole name", "карта", 0, true, window::TypeAheadMatch::kWhole, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(window::TypeAheadRow(c.typed, c.start, kNames.size(), caption, c.wrap, c.match), c.row);
  }
  EXPECT_EQ(window::TypeAheadRow("a", 0, 0, caption), std::nullopt);  // no rows
}

// However the list left its selection (Shift held for a capital letter
// extends it from the anchor on a platform's list), the type-ahead ends on
// the row it found, selected alone, so F3 and Save take it.
TEST(TypeAhead, LandsOnTheFoundRowSelectedAlone) {
  const struct {
    const char* what;
    Rows selectedBefore;
    std::optional<std::size_t> currentBefore;
  } cases[] = {
      {"a range extended by Shift", {0, 1, 2, 3, 4}, 4},
      {"nothing selected, no current row", {}, std::nullopt},
      {"the found row among others", {3, 5}, 5},
      {"the found row alone already", {4}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedView view;
    view.rows = kNames;
    view.selected = c.selectedBefore;
    view.current = c.currentBefore;
    const std::optional<std::size_t> row = window::TypeAheadRow(
        "КАРТА.B", view.current.value_or(0), view.rows.size(), [&](std::size_t r) { return view.rows.at(r); });
    ASSERT_EQ(row, std::optional<std::size_t>{4});
    window::TypeAheadLanded(view, *row);
    EXPECT_EQ(view.selected, Rows{4});
    EXPECT_EQ(view.current, std::optional<std::size_t>{4});
    EXPECT_EQ(view.scrolledTo, std::optional<std::size_t>{4});
    EXPECT_EQ(view.selectedCount(), 1u);
  }
}

}  // namespace
