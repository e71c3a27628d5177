// The preview's view, against a scripted face: the zoom series, keeping the
// middle (keys) or the point under the mouse (wheel) in place, the place held
// within the content, line and page steps, Home/End, Esc, and what a preview
// is shown as.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "window/Keys.h"
#include "window/preview/PreviewPane.h"
#include "window/preview/PreviewRows.h"

using keys::Key;
using window::PanePoint;
using window::PreviewPane;
using window::Shown;

namespace {

// A face that notes what the pane asks of it.
struct ScriptedPane : window::PaneView {
  int shows = 0;
  int closes = 0;
  int statuses = 0;
  int pictures = 0;
  std::vector<std::string> copies;
  void showPlace() override { ++shows; }
  void showStatus() override { ++statuses; }
  void closePreview() override { ++closes; }
  void copyText(const std::string& text) override { copies.push_back(text); }
  void copyPicture() override { ++pictures; }
};

// Rows "r0", "r1", ...; a copy names its rows.
struct NumberedRows : window::PaneRows {
  explicit NumberedRows(std::size_t n) : n(n) {}
  std::size_t rowCount() const override { return n; }
  std::string row(std::size_t i) const override { return "r" + std::to_string(i); }
  window::CopiedText copied(std::size_t first, std::size_t last, std::size_t) const override {
    return {std::to_string(first) + ".." + std::to_string(last), last - first >= 500};
  }
  std::size_t n;
};

constexpr keys::Modifiers kCtrl = keys::kCtrl;

TEST(PreviewPaneTest, CtrlPlusAndMinusStepThroughTheZoomSeries) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 10, 10);
  EXPECT_EQ(pane.zoomPercent(), 100);
  const std::vector<int> up = {12, 16, 24, 32, 48, 64, 96, 128, 128};
  for (int eighths : up) {
    EXPECT_TRUE(pane.key(Key::kPlus, kCtrl));
    EXPECT_EQ(pane.zoomEighths(), eighths);
  }
  EXPECT_EQ(pane.zoomPercent(), 1600);
  const std::vector<int> down = {96, 64, 48, 32, 24, 16, 12, 8, 6, 4, 2, 1, 1};
  for (int eighths : down) {
    EXPECT_TRUE(pane.key(Key::kMinus, kCtrl));
    EXPECT_EQ(pane.zoomEighths(), eighths);
  }
  // The content's extent follows the zoom; never less than a pixel.
  EXPECT_EQ(pane.contentWidth(), 1);
  EXPECT_TRUE(pane.key(Key::kPlus, kCtrl | keys::kShift));
  EXPECT_EQ(pane.zoomEighths(), 2);
  EXPECT_EQ(pane.contentWidth(), 2);
  // Plus without Ctrl is no zoom.
  EXPECT_FALSE(pane.key(Key::kPlus, keys::kNone));
  EXPECT_EQ(pane.zoomEighths(), 2);
}

TEST(PreviewPaneTest, KeysZoomAboutTheMiddleOfThePane) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 1000, 800);
  pane.setPage(200, 100);
  EXPECT_TRUE(pane.key(Key::kDigit0, kCtrl));  // it opened fitted
  pane.scrollTo(300, 200);
  // The middle shows the picture's (400, 250): at 150 % that is (600, 375).
  EXPECT_TRUE(pane.key(Key::kPlus, kCtrl));
  EXPECT_EQ(pane.x(), 600 - 100);
  EXPECT_EQ(pane.y(), 375 - 50);
  EXPECT_EQ(pane.contentWidth(), 1500);
  EXPECT_EQ(pane.contentHeight(), 1200);
  EXPECT_TRUE(pane.key(Key::kMinus, kCtrl));
  EXPECT_EQ(pane.x(), 300);
  EXPECT_EQ(pane.y(), 200);
  // Near the far corner, zooming out holds the place within the picture.
  pane.scrollTo(800, 700);
  EXPECT_EQ(pane.x(), 800);
  EXPECT_EQ(pane.y(), 700);
  EXPECT_TRUE(pane.key(Key::kMinus, kCtrl));  // 75 %: 750 x 600
  EXPECT_EQ(pane.x(), 750 - 200);
  EXPECT_EQ(pane.y(), 600 - 100);
  // Smaller than the pane: centred in it.
  for (int i = 0; i < 3; ++i) pane.key(Key::kMinus, kCtrl);
  EXPECT_EQ(pane.zoomEighths(), 1);
  EXPECT_EQ(pane.x(), 0);
  EXPECT_EQ(pane.y(), 0);
  EXPECT_EQ(pane.origin().x, (200 - 125) / 2);
  EXPECT_EQ(pane.origin().y, (100 - 100) / 2);
}

TEST(PreviewPaneTest, CtrlWheelZoomsAboutThePointUnderTheMouse) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 1000, 800);
  pane.setPage(200, 100);
  EXPECT_TRUE(pane.key(Key::kDigit0, kCtrl));  // it opened fitted
  pane.scrollTo(100, 40);
  // The mouse at (10, 20) is over the picture's (110, 60), at 150 % (165, 90).
  pane.wheel(window::kWheelNotch, false, true, 3, PanePoint{10, 20});
  EXPECT_EQ(pane.zoomEighths(), 12);
  EXPECT_EQ(pane.x(), 165 - 10);
  EXPECT_EQ(pane.y(), 90 - 20);
  // Half notches add up; two notches back are two steps.
  pane.wheel(window::kWheelNotch / 2, false, true, 3, PanePoint{10, 20});
  EXPECT_EQ(pane.zoomEighths(), 12);
  pane.wheel(window::kWheelNotch / 2, false, true, 3, PanePoint{10, 20});
  EXPECT_EQ(pane.zoomEighths(), 16);
  pane.wheel(-2 * window::kWheelNotch, false, true, 3, PanePoint{10, 20});
  EXPECT_EQ(pane.zoomEighths(), 8);
  EXPECT_EQ(pane.x(), 100);
  EXPECT_EQ(pane.y(), 40);
}

TEST(PreviewPaneTest, ThePlaceStaysWithinTheContent) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 300, 200);
  pane.setPage(100, 50);
  EXPECT_TRUE(pane.key(Key::kDigit0, kCtrl));  // it opened fitted
  pane.scrollTo(0, 0);
  const int before = face.shows;
  pane.scrollTo(-5, -7);
  EXPECT_EQ(pane.x(), 0);
  EXPECT_EQ(pane.y(), 0);
  EXPECT_EQ(face.shows, before);  // nothing moved, nothing to show
  pane.scrollTo(1'000'000, 1'000'000);
  EXPECT_EQ(pane.x(), 200);
  EXPECT_EQ(pane.y(), 150);
  EXPECT_EQ(face.shows, before + 1);
  // A pane that grows pulls the place back.
  pane.setPage(250, 180);
  EXPECT_EQ(pane.x(), 50);
  EXPECT_EQ(pane.y(), 20);
  // Larger than the picture: no room to move at all, and it is centred.
  pane.setPage(400, 400);
  EXPECT_EQ(pane.x(), 0);
  EXPECT_EQ(pane.y(), 0);
  EXPECT_EQ(pane.origin().x, 50);
  EXPECT_EQ(pane.origin().y, 100);
}

// A picture moves 20 pixels a key at 96 dpi, scaled with the screen.
TEST(PreviewPaneTest, ArrowsMoveAPictureByItsStep) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 1000, 1000);
  pane.setPage(100, 100);
  EXPECT_TRUE(pane.key(Key::kDigit0, kCtrl));  // it opened fitted
  pane.scrollTo(0, 0);
  EXPECT_TRUE(pane.key(Key::kDown, keys::kNone));
  EXPECT_TRUE(pane.key(Key::kRight, keys::kNone));
  EXPECT_EQ(pane.y(), 20);
  EXPECT_EQ(pane.x(), 20);
  pane.setDpi(144);
  pane.key(Key::kDown, keys::kNone);
  EXPECT_EQ(pane.y(), 50);
  EXPECT_TRUE(pane.key(Key::kPageDown, keys::kNone));
  EXPECT_EQ(pane.y(), 150);
  // Shift+Down is no key of the preview's.
  EXPECT_FALSE(pane.key(Key::kDown, keys::kShift));
  EXPECT_EQ(pane.y(), 150);
}

class RowsPaneTest : public ::testing::Test {
 protected:
  RowsPaneTest() : rows(1000), pane(PreviewPane::Rows(face, Shown::kText, rows)) {
    pane.setCell(8, 16);
    pane.setPage(400, 160 + 7);  // ten whole rows
    pane.rowsDrawn(120 * 8);     // rows of 120 characters on screen
  }
  ScriptedPane face;
  NumberedRows rows;
  PreviewPane pane;
};

TEST_F(RowsPaneTest, PageAndContentAreRowsDownAndPixelsAcross) {
  EXPECT_EQ(pane.pageHeight(), 10);
  EXPECT_EQ(pane.contentHeight(), 1000);
  EXPECT_EQ(pane.margin(), 4);
  EXPECT_EQ(pane.contentWidth(), 120 * 8 + 2 * 4);
  EXPECT_EQ(pane.lineWidth(), 8);
  EXPECT_EQ(pane.lineHeight(), 1);
}

// The rows' extent across is the widest row drawn so far: it grows as wider
// rows come on screen and never narrows, and only a growth is shown again.
// End goes to the end of the widest row now on screen, not further.
TEST(PreviewPaneTest, RowsAreAsWideAsTheWidestDrawnSoFar) {
  ScriptedPane face;
  NumberedRows rows(1000);
  PreviewPane pane = PreviewPane::Rows(face, Shown::kText, rows);
  pane.setCell(8, 16);
  pane.setPage(400, 167);
  EXPECT_EQ(pane.contentWidth(), 8);  // nothing drawn yet: the margins
  const struct {
    const char* what;
    long long drawn;   // the widest row on screen, as drawn
    long long width;   // the content's width after it
    bool shownAgain;   // the face was told to set its bars again
    long long endX;    // where End goes
  } steps[] = {
      {"the first rows drawn", 600, 608, true, 208},
      {"narrower rows: the extent stays", 300, 608, false, 0},
      {"as wide as before", 600, 608, false, 208},
      {"a wider row comes on screen", 1000, 1008, true, 608},
      {"rows narrower than the page", 100, 1008, false, 0},
      {"nothing drawn (an empty line)", 0, 1008, false, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    pane.scrollTo(0, 0);
    const int shows = face.shows;
    pane.rowsDrawn(s.drawn);
    EXPECT_EQ(pane.contentWidth(), s.width);
    EXPECT_EQ(face.shows - shows, s.shownAgain ? 1 : 0);
    EXPECT_TRUE(pane.key(Key::kEnd, keys::kNone));
    EXPECT_EQ(pane.x(), s.endX);
    EXPECT_TRUE(pane.key(Key::kHome, keys::kNone));
    EXPECT_EQ(pane.x(), 0);
  }
  // The bar still reaches the widest row drawn, wherever the view is.
  pane.scrollTo(10'000, 0);
  EXPECT_EQ(pane.x(), 1008 - 400);
  // The same cell again changes nothing; another font is measured afresh.
  pane.setCell(8, 16);
  EXPECT_EQ(pane.contentWidth(), 1008);
  pane.setCell(16, 32);
  EXPECT_EQ(pane.contentWidth(), 8);
  EXPECT_EQ(pane.x(), 0);
  pane.rowsDrawn(1400);
  EXPECT_EQ(pane.contentWidth(), 1408);
  // A picture has no rows: its extent is its own.
  PreviewPane picture = PreviewPane::Picture(face, 50, 50);
  picture.rowsDrawn(5000);
  EXPECT_EQ(picture.contentWidth(), 50);
}

// A preview opens 640 pixels wide at 96 dpi; hex opens wider where its font
// draws a row wider than that leaves room for.
TEST(PreviewPaneTest, HexOpensWideEnoughForAWholeRow) {
  const struct {
    const char* what;
    Shown shown;
    int dpi;
    long long rowWidth, chrome, width;
  } cases[] = {
      {"hex that fits", Shown::kHex, 96, 500, 40, 640},
      {"hex that just fits", Shown::kHex, 96, 640 - 8 - 40, 40, 640},
      {"hex one pixel wider", Shown::kHex, 96, 640 - 8 - 40 + 1, 40, 641},
      {"hex in a wide font", Shown::kHex, 96, 700, 40, 748},
      {"hex at 144 dpi", Shown::kHex, 144, 900, 60, 900 + 12 + 60},
      {"hex, narrow, at 144 dpi", Shown::kHex, 144, 500, 60, 960},
      {"text never widens", Shown::kText, 96, 5000, 40, 640},
      {"nor a picture", Shown::kImage, 96, 5000, 40, 640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(window::OpeningWidth(c.shown, c.dpi, c.rowWidth, c.chrome), c.width);
  }
}

// In text and hex, Up and Down move the current row, the view following it
// only to keep it on screen; Page keys move both a page; Home and End go to
// the start and the end of the rows where the view is; with Ctrl to the
// first and the last row, which becomes the current row.
TEST_F(RowsPaneTest, KeysMoveByRowsPagesAndToTheEnds) {
  const long long farRight = 120 * 8 + 8 - 400;
  const struct {
    const char* name;
    Key key;
    keys::Modifiers modifiers;
    long long x, y;
    std::size_t current;
  } steps[] = {
      {"Down", Key::kDown, keys::kNone, 0, 0, 1},
      {"PgDn", Key::kPageDown, keys::kNone, 0, 10, 11},
      {"Right", Key::kRight, keys::kNone, 8, 10, 11},
      {"End", Key::kEnd, keys::kNone, farRight, 10, 11},
      {"Up", Key::kUp, keys::kNone, farRight, 10, 10},
      {"Up past the top of the view", Key::kUp, keys::kNone, farRight, 9, 9},
      {"Home", Key::kHome, keys::kNone, 0, 9, 9},
      {"Ctrl+End", Key::kEnd, kCtrl, farRight, 990, 999},
      {"Down at the last row", Key::kDown, keys::kNone, farRight, 990, 999},
      {"PgUp", Key::kPageUp, keys::kNone, farRight, 980, 989},
      {"Left", Key::kLeft, keys::kNone, farRight - 8, 980, 989},
      {"Ctrl+Home", Key::kHome, kCtrl, 0, 0, 0},
      {"Up at the top", Key::kUp, keys::kNone, 0, 0, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(pane.key(s.key, s.modifiers));
    EXPECT_EQ(pane.x(), s.x);
    EXPECT_EQ(pane.y(), s.y);
    EXPECT_EQ(pane.currentRow(), s.current);
    EXPECT_FALSE(pane.hasSelection());
  }
}

TEST_F(RowsPaneTest, RowsHaveNoZoomAndEscClosesTheWindow) {
  const int shows = face.shows;
  EXPECT_FALSE(pane.key(Key::kPlus, kCtrl));
  EXPECT_FALSE(pane.key(Key::kMinus, kCtrl));
  pane.wheel(window::kWheelNotch, false, true, 3, PanePoint{});
  EXPECT_EQ(pane.zoomPercent(), 100);
  EXPECT_EQ(face.shows, shows);
  EXPECT_EQ(face.closes, 0);
  EXPECT_TRUE(pane.key(Key::kEscape, keys::kNone));
  EXPECT_EQ(face.closes, 1);
}

TEST_F(RowsPaneTest, TheWheelScrollsItsLinesOrAPage) {
  pane.scrollTo(0, 100);
  pane.wheel(-window::kWheelNotch, false, false, 3, PanePoint{});  // towards the user: down
  EXPECT_EQ(pane.y(), 103);
  pane.wheel(2 * window::kWheelNotch, false, false, 3, PanePoint{});
  EXPECT_EQ(pane.y(), 97);
  pane.wheel(-window::kWheelNotch, false, false, 0, PanePoint{});  // a page a notch
  EXPECT_EQ(pane.y(), 107);
  pane.wheel(window::kWheelNotch, true, false, 3, PanePoint{});  // to the right
  EXPECT_EQ(pane.x(), 24);
  pane.scrollLines(true, 5);
  pane.scrollPages(false, 1);
  EXPECT_EQ(pane.y(), 112);
  EXPECT_EQ(pane.x(), 24 + 400);
}

// A picture larger than the pane opens at the largest factor up to 1:1 that
// shows it whole; a smaller one at 1:1; either centred. The status line
// gives the factor in percent, rounded down.
TEST(PreviewPaneTest, APictureOpensFittedAndCentred) {
  const struct {
    const char* what;
    int width, height;
    long long contentWidth, contentHeight, originX, originY;
    const char* status;
  } cases[] = {
      {"wider than the pane", 1000, 500, 400, 200, 0, 50, "Не упакован: 9 байт. · 40 %"},
      {"taller than the pane", 500, 1000, 150, 300, 125, 0, "Не упакован: 9 байт. · 30 %"},
      {"a third: rounded down", 1200, 900, 400, 300, 0, 0, "Не упакован: 9 байт. · 33 %"},
      {"as large as the pane", 400, 300, 400, 300, 0, 0, "Не упакован: 9 байт. · 100 %"},
      {"a pixel wider", 401, 300, 400, 299, 0, 0, "Не упакован: 9 байт. · 99 %"},
      {"smaller: 1:1", 100, 50, 100, 50, 150, 125, "Не упакован: 9 байт. · 100 %"},
      {"a line a pixel high", 100000, 1, 400, 1, 0, 149, "Не упакован: 9 байт. · 1 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPane face;
    PreviewPane pane = PreviewPane::Picture(face, c.width, c.height);
    pane.setPage(400, 300);
    EXPECT_TRUE(pane.fitted());
    EXPECT_EQ(pane.contentWidth(), c.contentWidth);
    EXPECT_EQ(pane.contentHeight(), c.contentHeight);
    EXPECT_LE(pane.contentWidth(), pane.pageWidth());
    EXPECT_LE(pane.contentHeight(), pane.pageHeight());
    EXPECT_EQ(pane.origin().x, c.originX);
    EXPECT_EQ(pane.origin().y, c.originY);
    EXPECT_EQ(pane.statusLine("Не упакован: 9 байт."), c.status);
  }
}

// Fitted, a resize fits again; Ctrl+plus and minus go from the fitted factor
// to the next step of the series up or down and leave fit mode, after which
// a resize keeps the factor; Ctrl+9 fits again, Ctrl+0 is 1:1. Each change
// of the percent is told to the face for the status line.
TEST(PreviewPaneTest, FitModeAndTheKeysThatLeaveIt) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 1000, 500);
  EXPECT_EQ(pane.zoomPercent(), 100);  // no page known yet
  pane.setPage(400, 300);
  EXPECT_EQ(pane.zoomPercent(), 40);
  pane.setPage(600, 300);
  EXPECT_EQ(pane.zoomPercent(), 60);
  EXPECT_TRUE(pane.fitted());
  const struct {
    const char* what;
    Key key;
    long long pageWidth;  // the pane resized after the key
    int percent;
    bool fitted;
  } steps[] = {
      {"Ctrl+plus from 60 %: 75 %", Key::kPlus, 600, 75, false},
      {"a resize keeps the factor", Key::kOther, 300, 75, false},
      {"Ctrl+9 fits", Key::kDigit9, 300, 30, true},
      {"and fits again on a resize", Key::kOther, 250, 25, true},
      {"Ctrl+minus from a step: the step below", Key::kMinus, 250, 12, false},
      {"Ctrl+9", Key::kDigit9, 200, 20, true},
      {"Ctrl+minus from 20 %: 12 %", Key::kMinus, 200, 12, false},
      {"Ctrl+minus at the smallest step stays", Key::kMinus, 200, 12, false},
      {"Ctrl+0 is 1:1", Key::kDigit0, 200, 100, false},
      {"Ctrl+9 once more", Key::kDigit9, 100, 10, true},
      {"Ctrl+minus below the smallest step leaves fit mode only", Key::kMinus, 100, 10, false},
      {"Ctrl+plus from 10 %: 12 %", Key::kPlus, 100, 12, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    const int statuses = face.statuses;
    const int before = pane.zoomPercent();
    if (s.key != Key::kOther) {
      EXPECT_TRUE(pane.key(s.key, kCtrl));
    }
    pane.setPage(s.pageWidth, 300);
    EXPECT_EQ(pane.zoomPercent(), s.percent);
    EXPECT_EQ(pane.fitted(), s.fitted);
    if (before != s.percent) {
      EXPECT_GE(face.statuses, statuses + 1);
    }
    EXPECT_LE(pane.origin().x + pane.contentWidth(), std::max(pane.pageWidth(), pane.contentWidth()));
  }
}

// Ctrl+wheel on a fitted picture steps from its factor about the point under
// the mouse, and leaves fit mode.
TEST(PreviewPaneTest, CtrlWheelOnAFittedPictureZoomsAboutTheMouse) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 1000, 500);
  pane.setPage(400, 300);  // 40 %: 400 x 200 at (0, 50)
  // The mouse at (200, 150) is over the picture's (500, 250); at 50 % that
  // is (250, 125), 500 x 250 wide: 50 across, centred down.
  pane.wheel(window::kWheelNotch, false, true, 3, PanePoint{200, 150});
  EXPECT_FALSE(pane.fitted());
  EXPECT_EQ(pane.zoomPercent(), 50);
  EXPECT_EQ(pane.x(), 50);
  EXPECT_EQ(pane.origin().x, -50);
  EXPECT_EQ(pane.origin().y, 25);
  EXPECT_EQ(pane.statusLine(""), " · 50 %");
}

// The zoom goes from one picture to the next in the same window: fit stays
// fit, fitted anew; else the factor.
TEST(PreviewPaneTest, TheZoomCarriesToTheNextPicture) {
  ScriptedPane face;
  PreviewPane first = PreviewPane::Picture(face, 1000, 500);
  first.setPage(400, 300);
  PreviewPane next = PreviewPane::Picture(face, 300, 600);
  next.setPage(400, 300);
  next.key(Key::kDigit0, kCtrl);
  next.setZoomState(first.zoomState());
  EXPECT_TRUE(next.fitted());
  EXPECT_EQ(next.zoomPercent(), 50);
  first.key(Key::kPlus, kCtrl);
  first.key(Key::kPlus, kCtrl);
  EXPECT_EQ(first.zoomPercent(), 75);
  const int statuses = face.statuses;
  next.setZoomState(first.zoomState());
  EXPECT_FALSE(next.fitted());
  EXPECT_EQ(next.zoomPercent(), 75);
  EXPECT_EQ(next.contentHeight(), 450);
  EXPECT_EQ(face.statuses, statuses + 1);
  // A state from elsewhere is held within the series' ends; rows keep 1:1.
  next.setZoomState({false, 1, 1000});
  EXPECT_EQ(next.zoomPercent(), 12);
  next.setZoomState({false, 1000, 1});
  EXPECT_EQ(next.zoomPercent(), 1600);
  NumberedRows rows(3);
  PreviewPane text = PreviewPane::Rows(face, Shown::kText, rows);
  text.setZoomState({false, 2, 1});
  EXPECT_EQ(text.zoomPercent(), 100);
  EXPECT_EQ(text.statusLine("x"), "x");
}

// Shift with the moving keys selects whole rows from where the current row
// was; a plain move selects nothing; Ctrl+A selects every row and leaves
// the view.
TEST_F(RowsPaneTest, ShiftKeysAndCtrlASelectWholeRows) {
  const struct {
    const char* name;
    Key key;
    keys::Modifiers modifiers;
    std::size_t current, first, last;
    bool selection;
    long long y;
  } steps[] = {
      {"Down", Key::kDown, keys::kNone, 1, 1, 1, false, 0},
      {"Shift+Down", Key::kDown, keys::kShift, 2, 1, 2, true, 0},
      {"Shift+PgDn", Key::kPageDown, keys::kShift, 12, 1, 12, true, 10},
      {"Shift+Up", Key::kUp, keys::kShift, 11, 1, 11, true, 10},
      {"Shift+PgUp past the anchor", Key::kPageUp, keys::kShift, 1, 1, 1, true, 0},
      {"Shift+Home", Key::kHome, keys::kShift, 0, 0, 1, true, 0},
      {"Shift+End", Key::kEnd, keys::kShift, 999, 1, 999, true, 990},
      {"Up drops the selection", Key::kUp, keys::kNone, 998, 998, 998, false, 990},
      {"Ctrl+Shift+Home", Key::kHome, kCtrl | keys::kShift, 0, 0, 998, true, 0},
      {"Ctrl+A", Key::kA, kCtrl, 999, 0, 999, true, 0},
      {"Ctrl+Shift+End", Key::kEnd, kCtrl | keys::kShift, 999, 0, 999, true, 990},
      {"Ctrl+Home", Key::kHome, kCtrl, 0, 0, 0, false, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    const int shows = face.shows;
    EXPECT_TRUE(pane.key(s.key, s.modifiers));
    EXPECT_EQ(pane.currentRow(), s.current);
    EXPECT_EQ(pane.hasSelection(), s.selection);
    EXPECT_EQ(pane.selectionFirst(), s.first);
    EXPECT_EQ(pane.selectionLast(), s.last);
    EXPECT_EQ(pane.y(), s.y);
    EXPECT_GT(face.shows, shows);  // drawn again
  }
  pane.key(Key::kDown, keys::kShift);
  EXPECT_TRUE(pane.isSelected(0));
  EXPECT_TRUE(pane.isSelected(1));
  EXPECT_FALSE(pane.isSelected(2));
}

// Ctrl+C copies the selected rows, or the current one; a copy cut at its
// limit is said in the status line until a whole copy; a picture copies the
// picture.
TEST_F(RowsPaneTest, CtrlCCopiesTheSelectionOrTheCurrentRow) {
  pane.key(Key::kDown, keys::kNone);
  pane.key(Key::kDown, keys::kNone);
  EXPECT_TRUE(pane.key(Key::kC, kCtrl));
  pane.key(Key::kDown, keys::kShift);
  pane.key(Key::kDown, keys::kShift);
  EXPECT_TRUE(pane.key(Key::kC, kCtrl));
  EXPECT_EQ(face.copies, (std::vector<std::string>{"2..2", "2..4"}));
  EXPECT_EQ(pane.statusLine("s."), "s.");
  pane.key(Key::kA, kCtrl);
  pane.key(Key::kC, kCtrl);  // NumberedRows cuts a copy of 500 rows or more
  EXPECT_EQ(pane.statusLine("s."), "s. · Скопированы только первые 16 МиБ.");
  const int statuses = face.statuses;
  pane.key(Key::kHome, kCtrl);
  pane.key(Key::kC, kCtrl);
  EXPECT_EQ(pane.statusLine("s."), "s.");
  EXPECT_EQ(face.statuses, statuses + 1);
  EXPECT_EQ(face.pictures, 0);

  ScriptedPane pictureFace;
  PreviewPane picture = PreviewPane::Picture(pictureFace, 5, 5);
  EXPECT_TRUE(picture.key(Key::kC, kCtrl));
  EXPECT_EQ(pictureFace.pictures, 1);
  EXPECT_TRUE(pictureFace.copies.empty());
  // Rows' keys are none of a picture's.
  EXPECT_FALSE(picture.key(Key::kA, kCtrl));
  EXPECT_FALSE(picture.key(Key::kDown, keys::kShift));
  // Nothing to copy of no rows.
  NumberedRows none(0);
  PreviewPane empty = PreviewPane::Rows(pictureFace, Shown::kHex, none);
  EXPECT_TRUE(empty.key(Key::kC, kCtrl));
  EXPECT_TRUE(empty.key(Key::kDown, keys::kShift));
  EXPECT_TRUE(pictureFace.copies.empty());
}

// A click makes the row under the mouse current; Shift+click and a drag
// select from it; dragging past the pane's edge scrolls.
TEST_F(RowsPaneTest, TheMouseChoosesAndSelectsRows) {
  pane.scrollTo(0, 100);
  pane.press({30, 3 * 16 + 5}, false);
  EXPECT_EQ(pane.currentRow(), 103u);
  EXPECT_FALSE(pane.hasSelection());
  pane.drag({30, 5 * 16});
  EXPECT_EQ(pane.selectionFirst(), 103u);
  EXPECT_EQ(pane.selectionLast(), 105u);
  pane.drag({30, 1000});  // below the pane: a row further, into view
  EXPECT_EQ(pane.currentRow(), 100u + 1000 / 16);
  EXPECT_EQ(pane.y(), 100 + 1000 / 16 - 9);
  pane.drag({30, -1});  // above it: the row above the view, into view
  EXPECT_EQ(pane.currentRow(), 100u + 1000 / 16 - 10);
  EXPECT_EQ(pane.y(), 100 + 1000 / 16 - 10);
  EXPECT_EQ(pane.selectionFirst(), 103u);
  pane.press({0, 0}, false);
  pane.press({0, 2 * 16}, true);
  EXPECT_EQ(pane.selectionLast() - pane.selectionFirst(), 2u);
  pane.press({0, 1'000'000}, false);  // past the last row
  EXPECT_EQ(pane.currentRow(), 999u);
}

// What Ctrl+C takes of text: the content's own text in UTF-8 (tabs kept,
// CR LF as "\n"), a long line over several rows as one line; of hex, the
// rows as drawn. A copy stops at its limit between two characters.
TEST(PreviewPaneTest, CopiedTextOfTextAndHexRows) {
  const auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  const std::string text = "one\ttab\r\n\xd0\xb6\xd0\xb6\nthree\n";
  const window::TextRows utf8(bytes(text), window::TextEncoding::kUtf8);
  ASSERT_EQ(utf8.rowCount(), 3u);
  EXPECT_EQ(utf8.copied(0, 2).text, "one\ttab\n\xd0\xb6\xd0\xb6\nthree");
  EXPECT_EQ(utf8.copied(1, 1).text, "\xd0\xb6\xd0\xb6");
  EXPECT_FALSE(utf8.copied(0, 2).cut);
  // Cut within the second letter: only the first goes.
  const window::CopiedText cut = utf8.copied(1, 2, 3);
  EXPECT_EQ(cut.text, "\xd0\xb6");
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(utf8.copied(0, 1, 8).text, "one\ttab\n");

  const std::string cp1251 = "\xc6\xc6\r\nx";
  const window::TextRows windows(bytes(cp1251), window::TextEncoding::kCp1251);
  EXPECT_EQ(windows.copied(0, 1).text, "\xd0\x96\xd0\x96\nx");

  const std::string longLine(window::TextRows::kMaxRowBytes * 2 + 10, 'a');
  const std::string longText = longLine + "\nb";
  const window::TextRows wrapped(bytes(longText), window::TextEncoding::kUtf8);
  ASSERT_EQ(wrapped.rowCount(), 4u);
  EXPECT_EQ(wrapped.copied(0, 3).text, longLine + "\nb");

  const std::string binary("LOD\0abcdefghijklx", 17);
  const window::HexRows hex(bytes(binary));
  EXPECT_EQ(hex.copied(0, 1).text, hex.row(0) + "\n" + hex.row(1));
  EXPECT_EQ(hex.copied(0, 1, 20).text, hex.row(0).substr(0, 20));
}

// At most 16 MiB go to the clipboard, cut between two characters of UTF-8.
TEST(PreviewPaneTest, ACopyStopsAtSixteenMebibytes) {
  std::string text;
  for (std::size_t i = 0; i < 3000; ++i) {
    for (int k = 0; k < 2000; ++k) text += "\xe2\x82\xac";  // three bytes a letter
    text += '\n';
  }
  ASSERT_GT(text.size(), window::kMaxCopyBytes);
  const window::TextRows rows(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                              window::TextEncoding::kUtf8);
  const window::CopiedText copy = rows.copied(0, rows.rowCount() - 1);
  EXPECT_TRUE(copy.cut);
  EXPECT_LE(copy.text.size(), window::kMaxCopyBytes);
  EXPECT_GT(copy.text.size(), window::kMaxCopyBytes - 3);
  EXPECT_EQ(copy.text.compare(0, copy.text.size(), text, 0, copy.text.size()), 0);
  EXPECT_NE(static_cast<unsigned char>(text[copy.text.size()]) & 0xc0, 0x80);  // a letter's start
}

// Wrapped at a width in characters: a Cyrillic letter of two bytes is one,
// a line breaks after its last space that fits, or between two characters;
// an empty row is a line.
TEST(PreviewPaneTest, WrappedRowsBreakAtTheWidthInCharacters) {
  const std::string text = "жжж жж жжжж\n\nabcdefghij\ta\n";
  const window::TextRows rows(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                              window::TextEncoding::kUtf8);
  const struct {
    std::size_t columns;
    std::vector<std::string> lines;
  } cases[] = {
      {80, {"жжж жж жжжж", "", "abcdefghij      a"}},
      {7, {"жжж жж ", "жжжж", "", "abcdefg", "hij    ", "  a"}},
      {3, {"жжж", " ", "жж ", "жжж", "ж", "", "abc", "def", "ghi", "j  ", "   ", " a"}},
      {0, {"ж", "ж", "ж", " ", "ж", "ж", " ", "ж", "ж", "ж", "ж", "", "a", "b", "c", "d", "e", "f", "g", "h", "i",
           "j", " ", " ", " ", " ", " ", " ", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    const window::WrappedRows wrapped(rows, c.columns);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < wrapped.rowCount(); ++i) lines.push_back(wrapped.row(i));
    EXPECT_EQ(lines, c.lines);
  }
  const window::WrappedRows wrapped(rows, 7);
  EXPECT_EQ(wrapped.sourceRow(1), 0u);
  EXPECT_EQ(wrapped.sourceRow(2), 1u);
  EXPECT_EQ(wrapped.firstLineOf(2), 3u);
  // A copy takes the whole rows of the lines.
  EXPECT_EQ(wrapped.copied(1, 4).text, "жжж жж жжжж\n\nabcdefghij\ta");
}

// The pane wraps a text at its width, again when the width changes, keeping
// the current row; hex is never wrapped.
TEST(PreviewPaneTest, TheLineWrapFollowsThePane) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += std::string(100, 'a') + "\n";
  const window::TextRows rows(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                              window::TextEncoding::kUtf8);
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Rows(face, Shown::kText, rows);
  pane.setCell(8, 16);
  pane.setPage(400 + 8, 160);  // 50 characters between the margins
  pane.rowsDrawn(800);
  for (int i = 0; i < 5; ++i) pane.key(Key::kDown, keys::kNone);
  EXPECT_FALSE(pane.wrapped());
  EXPECT_TRUE(pane.run(keys::Command::kWrapLines));
  EXPECT_TRUE(pane.wrapped());
  EXPECT_EQ(pane.rowCount(), 40u);
  EXPECT_EQ(pane.currentRow(), 10u);  // the first line of row 5
  EXPECT_EQ(pane.row(10), std::string(50, 'a'));
  EXPECT_EQ(pane.contentWidth(), 8);  // measured afresh: nothing to scroll across
  pane.setPage(200 + 8, 160);  // 25 characters
  EXPECT_EQ(pane.rowCount(), 80u);
  EXPECT_EQ(pane.currentRow(), 20u);
  pane.key(Key::kDown, keys::kNone);
  pane.key(Key::kC, kCtrl);
  EXPECT_EQ(face.copies.back(), std::string(100, 'a'));  // its whole row
  pane.setPage(40, 160);  // too narrow: lines of 16, clipped
  EXPECT_EQ(pane.rowCount(), 20u * 7);
  EXPECT_EQ(pane.currentRow(), 7u * 5);  // row 5 still
  pane.setPage(200 + 8, 160);
  EXPECT_TRUE(pane.run(keys::Command::kWrapLines));
  EXPECT_EQ(pane.rowCount(), 20u);
  EXPECT_EQ(pane.currentRow(), 5u);

  const window::HexRows hex(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  PreviewPane hexPane = PreviewPane::Rows(face, Shown::kHex, hex);
  EXPECT_FALSE(hexPane.run(keys::Command::kWrapLines));
  EXPECT_FALSE(hexPane.wrapped());
}

TEST(PreviewPaneTest, WhatAPreviewIsShownAs) {
  using window::ContentKind;
  const struct {
    ContentKind kind;
    bool decoded;
    Shown expected;
  } cases[] = {
      {ContentKind::kImage, true, Shown::kImage},
      {ContentKind::kImage, false, Shown::kHex},  // its decoder refused it
      {ContentKind::kText, false, Shown::kText},
      {ContentKind::kHex, false, Shown::kHex},
  };
  for (const auto& c : cases) {
    window::Preview preview;
    preview.kind.kind = c.kind;
    EXPECT_EQ(window::ShownAs(preview, c.decoded), c.expected);
  }
}

// The hex dump's width is stated once: a full row is that wide.
TEST(PreviewPaneTest, AHexRowIsAsWideAsItsColumns) {
  const std::string bytes("LOD\0abcdefghijklx", 17);
  const window::HexRows rows(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(rows.row(0).size(), window::HexRows::kRowColumns);
  EXPECT_EQ(rows.row(0), "00000000  4C 4F 44 00 61 62 63 64  65 66 67 68 69 6A 6B 6C  LOD.abcdefghijkl");
  EXPECT_LT(rows.row(1).size(), window::HexRows::kRowColumns);
}

}  // namespace
