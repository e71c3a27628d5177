// The preview's view, against a scripted face: the zoom series, keeping the
// middle (keys) or the point under the mouse (wheel) in place, the place held
// within the content, line and page steps, Home/End, Esc, and what a preview
// is shown as.
#include <gtest/gtest.h>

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
  void showPlace() override { ++shows; }
  void closePreview() override { ++closes; }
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
  // Smaller than the pane: at the top left.
  for (int i = 0; i < 3; ++i) pane.key(Key::kMinus, kCtrl);
  EXPECT_EQ(pane.zoomEighths(), 1);
  EXPECT_EQ(pane.x(), 0);
  EXPECT_EQ(pane.y(), 0);
}

TEST(PreviewPaneTest, CtrlWheelZoomsAboutThePointUnderTheMouse) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 1000, 800);
  pane.setPage(200, 100);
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
  // Larger than the picture: no room to move at all.
  pane.setPage(400, 400);
  EXPECT_EQ(pane.x(), 0);
  EXPECT_EQ(pane.y(), 0);
}

// A picture moves 20 pixels a key at 96 dpi, scaled with the screen.
TEST(PreviewPaneTest, ArrowsMoveAPictureByItsStep) {
  ScriptedPane face;
  PreviewPane pane = PreviewPane::Picture(face, 1000, 1000);
  pane.setPage(100, 100);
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
  RowsPaneTest() : pane(PreviewPane::Rows(face, Shown::kText, 1000)) {
    pane.setCell(8, 16);
    pane.setPage(400, 160 + 7);  // ten whole rows
    pane.rowsDrawn(120 * 8);     // rows of 120 characters on screen
  }
  ScriptedPane face;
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
  PreviewPane pane = PreviewPane::Rows(face, Shown::kText, 1000);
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

// In text and hex, Home and End go to the start and the end of the rows
// where the view is; with Ctrl to the first and the last row.
TEST_F(RowsPaneTest, KeysMoveByRowsPagesAndToTheEnds) {
  const long long farRight = 120 * 8 + 8 - 400;
  const struct {
    const char* name;
    Key key;
    keys::Modifiers modifiers;
    long long x, y;
  } steps[] = {
      {"Down", Key::kDown, keys::kNone, 0, 1},
      {"PgDn", Key::kPageDown, keys::kNone, 0, 11},
      {"Right", Key::kRight, keys::kNone, 8, 11},
      {"End", Key::kEnd, keys::kNone, farRight, 11},
      {"Up", Key::kUp, keys::kNone, farRight, 10},
      {"Home", Key::kHome, keys::kNone, 0, 10},
      {"Ctrl+End", Key::kEnd, kCtrl, farRight, 990},
      {"Down at the last page", Key::kDown, keys::kNone, farRight, 990},
      {"PgUp", Key::kPageUp, keys::kNone, farRight, 980},
      {"Left", Key::kLeft, keys::kNone, farRight - 8, 980},
      {"Ctrl+Home", Key::kHome, kCtrl, 0, 0},
      {"Up at the top", Key::kUp, keys::kNone, 0, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(pane.key(s.key, s.modifiers));
    EXPECT_EQ(pane.x(), s.x);
    EXPECT_EQ(pane.y(), s.y);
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
