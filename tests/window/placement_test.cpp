// Where the window opens on screens of every size and scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "window/Placement.h"

namespace {

using window::PlaceBeside;
using window::PlaceOnScreen;
using window::PreviewSmallest;
using window::PreviewWanted;
using window::ScreenPoint;
using window::ScreenRect;
using window::ScreenSize;

// Area two rectangles share, in square pixels, or 0 when they are apart or only touch. The sweep
// test below uses it to tell a window standing edge to edge with another, which is allowed, from
// one that covers it.
long long Overlap(const ScreenRect& a, const ScreenRect& b) {
  // Each sum is widened before it is added, since a left near INT_MAX plus a width would overflow
  // int.
  const long long across = std::min<long long>(a.left + static_cast<long long>(a.width), b.left + static_cast<long long>(b.width)) -
                           std::max(a.left, b.left);
  const long long down = std::min<long long>(a.top + static_cast<long long>(a.height), b.top + static_cast<long long>(b.height)) -
                         std::max(a.top, b.top);
  // Both extents have to be positive before they are multiplied: rectangles apart on both axes
  // give two negatives, and -10 times -5 would count as 50 covered pixels.
  return across > 0 && down > 0 ? across * down : 0;
}

// Shared edges count as inside, so a window exactly filling the area passes. An empty rectangle
// within the area passes too, so a caller that needs a real window has to check the size as well.
bool Inside(const ScreenRect& r, const ScreenRect& area) {
  return r.left >= area.left && r.top >= area.top &&
         static_cast<long long>(r.left) + r.width <= static_cast<long long>(area.left) + area.width &&
         static_cast<long long>(r.top) + r.height <= static_cast<long long>(area.top) + area.height;
}

// The size never changes here, only the position. The window is pulled back from the right and
// bottom edges first, and the left and top edges win when both cannot be kept: 530 wide on an area
// of 400 would start at -130, so it starts at 0 and runs over on the right.
TEST(PlacementTest, KeepsThePlaceWhereTheWindowFitsElseMovesOntoTheScreen) {
  // With 530 x 375 the window ends at 777 and 532. That is why an area of 777 x 532 is the exact
  // fit and a width of 776 moves it one pixel left, to 246.
  const ScreenPoint form{247, 157};
  struct Case {
    const char* what;
    int width, height;
    ScreenRect available;
    ScreenPoint placed;
  };
  const Case cases[] = {
      {"fits", 530, 375, {0, 0, 1280, 1024}, {247, 157}},
      {"fits exactly", 530, 375, {0, 0, 777, 532}, {247, 157}},
      {"one pixel too wide", 530, 375, {0, 0, 776, 532}, {246, 157}},
      {"scale 2 on 1280x1024", 530, 375, {0, 0, 640, 512}, {110, 137}},
      {"a panel at the top", 530, 375, {0, 200, 1280, 824}, {247, 200}},
      {"a panel at the left", 530, 375, {300, 0, 980, 1024}, {300, 157}},
      {"a second screen on the left", 530, 375, {-1920, 0, 1920, 1080}, {-530, 157}},
      {"taller than the screen", 530, 375, {0, 0, 1280, 300}, {247, 0}},
      {"larger than the screen", 530, 375, {0, 24, 400, 300}, {0, 24}},
      {"no free area", 530, 375, {0, 0, 0, 0}, {247, 157}},
      {"huge numbers", INT_MAX, INT_MAX, {INT_MAX - 10, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX - 10, INT_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceOnScreen(form, c.width, c.height, c.available), c.placed);
  }
}

// The main window as it opens at (247, 157), its frame included, and the
// sizes that open beside it: a text preview, a picture's, the find dialog.
constexpr ScreenRect kMain{247, 157, 538, 404};
// The find dialog is passed below as both wanted and smallest size, so a strip either holds it
// whole or is passed over; the text preview may shrink.
constexpr ScreenSize kText{640, 480}, kFind{316, 124};
// The same size PreviewSmallest gives at 96 dpi, as the last test checks.
constexpr ScreenSize kSmallest{320, 240};
constexpr ScreenRect k1920{0, 0, 1920, 1040};

// A side is taken as soon as its strip holds the smallest size, even if the wanted size has to
// shrink to it. From kMain the right strip starts at 247 + 538 = 785. With the owner at 1000 and
// 601 wide, 319 pixels are left, so the window goes left; with 600 there are 320, and it stays
// right at that width.
TEST(PlacementTest, BesideTheMainWindowRightLeftBelowAboveElseAtTheRightEdge) {
  struct Case {
    const char* what;
    ScreenRect owner;
    // A wanted size below the smallest is not enlarged: 200 x 100 is placed as 200 x 100.
    ScreenSize wanted, smallest;
    ScreenRect available;
    // When set, this rectangle is cut out of the strips. A find dialog at top 157, 124 high,
    // leaves the right strip free from 281 down, which is where the preview then starts.
    std::optional<ScreenRect> avoid;
    ScreenRect placed;
  };
  // In the last resort the window takes its smallest size at the right edge, at the top or bottom.
  // On 1024 x 740 it stands at 1024 - 320 = 704; at the bottom it covers 81 x 61 pixels of kMain,
  // at the top 81 x 83, so the bottom is chosen.
  const Case cases[] = {
      // One screen of 1920 x 1080 with a panel.
      {"to the right, lined up with the top", kMain, kText, kSmallest, k1920, {}, {785, 157, 640, 480}},
      {"a large picture shrinks to the strip, moved up onto the area", kMain, {2000, 1500}, kSmallest, k1920,
       {}, {785, 0, 1135, 1040}},
      {"near the right edge: to the left", {1300, 100, 538, 404}, kText, kSmallest, k1920, {},
       {660, 100, 640, 480}},
      {"the right strip one pixel short of the smallest: to the left", {1000, 100, 601, 404}, kText, kSmallest,
       k1920, {}, {360, 100, 640, 480}},
      {"the right strip exactly the smallest", {1000, 100, 600, 404}, kText, kSmallest, k1920, {},
       {1600, 100, 320, 480}},
      {"as wide as the screen: below", {0, 0, 1920, 500}, kText, kSmallest, k1920, {}, {0, 500, 640, 480}},
      {"below, shrunk", {100, 0, 1820, 760}, kText, kSmallest, k1920, {}, {100, 760, 640, 280}},
      {"low on the screen: above", {0, 600, 1920, 440}, kText, kSmallest, k1920, {}, {0, 120, 640, 480}},
      {"a window smaller than the smallest keeps its size", {1800, 0, 120, 1040}, {200, 100}, kSmallest, k1920,
       {}, {1600, 0, 200, 100}},
      // 1024 x 768: no side has room for 320 x 240.
      {"1024x768: at the right edge, at the bottom, which covers less", kMain, kText, kSmallest,
       {0, 0, 1024, 740}, {}, {704, 500, 320, 240}},
      {"1024x768: the find dialog fits below", kMain, kFind, kFind, {0, 0, 1024, 740}, {},
       {247, 561, 316, 124}},
      // 1280 x 1024 at scale 2: in Qt's pixels a 640 x 512 screen; in
      // Win32's the window and the smallest size are twice as large.
      {"scale 2, device-independent pixels", {102, 108, 538, 404}, kText, kSmallest, {0, 0, 640, 512}, {},
       {320, 0, 320, 240}},
      {"scale 2, physical pixels", {204, 157, 1076, 808}, {1280, 960}, PreviewSmallest(192),
       {0, 0, 1280, 984}, {}, {640, 0, 640, 480}},
      {"scale 2: the find dialog at the top, which covers less", {204, 157, 1076, 808}, {632, 248},
       {632, 248}, {0, 0, 1280, 984}, {}, {648, 0, 632, 248}},
      // Two monitors: the one the main window is on.
      {"on the second monitor, to the right", {1950, 100, 538, 404}, kText, kSmallest, {1920, 0, 1280, 984},
       {}, {2488, 100, 640, 480}},
      {"at the first monitor's right edge: left, not onto the second", {1382, 100, 538, 404}, kText, kSmallest,
       k1920, {}, {742, 100, 640, 480}},
      {"a monitor left of the first: the strip up to 0", {-1000, 100, 538, 404}, kText, kSmallest,
       {-1280, 0, 1280, 1024}, {}, {-462, 100, 462, 480}},
      // The find dialog and the preview keep clear of each other.
      {"the preview below the find dialog at the right", kMain, kText, kSmallest, k1920,
       ScreenRect{785, 157, 316, 124}, {785, 281, 640, 480}},
      {"the find dialog above the preview at the right", kMain, kFind, kFind, k1920,
       ScreenRect{785, 157, 640, 480}, {785, 33, 316, 124}},
      {"the right strip taken: to the left", {600, 100, 538, 404}, kText, kSmallest, k1920,
       ScreenRect{1138, 0, 782, 1040}, {0, 100, 600, 480}},
      {"below, beside what is to be avoided", kMain, kText, kSmallest, k1920, ScreenRect{785, 0, 1135, 1040},
       {145, 561, 640, 479}},
      {"above, the larger part beside the find dialog", {247, 400, 538, 340}, kText, kSmallest,
       {0, 0, 1024, 740}, ScreenRect{247, 0, 316, 124}, {563, 0, 461, 400}},
      {"no room clear of it: it is covered", {0, 0, 1280, 1040}, kText, kSmallest, k1920,
       ScreenRect{1280, 200, 640, 640}, {1280, 0, 640, 480}},
      {"1024x768: the right edge, at the top, clear of the find dialog", kMain, kText, kSmallest,
       {0, 0, 1024, 740}, ScreenRect{708, 616, 316, 124}, {704, 0, 320, 240}},
      // Nothing to place on.
      {"no free area", kMain, kText, kSmallest, {0, 0, 0, 0}, {}, {247, 157, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenRect placed = PlaceBeside(c.owner, c.wanted, c.smallest, c.available, c.avoid);
    EXPECT_EQ(placed, c.placed);
    // Whatever the case, on the area where the area is large enough.
    if (c.available.width >= c.smallest.width && c.available.height >= c.smallest.height) {
      // The condition leaves out the case with no free area, where the wanted size at the owner's
      // corner is expected and cannot lie inside an empty rectangle.
      EXPECT_TRUE(Inside(placed, c.available));
    }
  }
}

// The rule's promises on a sweep of main windows across a screen: on the
// area always; clear of the main window whenever a side has room for the
// smallest size; clear of the other window whenever that leaves room.
TEST(PlacementTest, BesideNeverCoversTheMainWindowWhereASideHasRoom) {
  const ScreenRect area{0, 0, 1280, 1000};
  const ScreenRect dialog{900, 40, 316, 124};
  // The sweep starts with the main window partly off the left and top edges and ends with it
  // wholly past the right edge at 1280, so strips have to be measured within the area and not from
  // the owner alone.
  for (int x = -100; x <= 1300; x += 50) {
    for (int y = -100; y <= 1000; y += 50) {
      SCOPED_TRACE(testing::Message() << "main window at " << x << ", " << y);
      const ScreenRect owner{x, y, 538, 404};
      const ScreenRect placed = PlaceBeside(owner, kText, kSmallest, area, dialog);
      EXPECT_TRUE(Inside(placed, area));
      // The wanted 640 x 480 exceeds the smallest on both axes, so shrinking has to stop at the
      // smallest.
      EXPECT_GE(placed.width, kSmallest.width);
      EXPECT_GE(placed.height, kSmallest.height);
      // Worked out here from the numbers, independently of PlaceBeside: right, left, below, above.
      // At x = 400 the right side has room, since 400 + 538 + 320 = 1258 is within 1280.
      const bool room = x + 538 + 320 <= 1280 || x >= 320 || y + 404 + 240 <= 1000 || y >= 240;
      if (room) {
        EXPECT_EQ(Overlap(placed, owner), 0);
      }
      // Covering the dialog only where nothing clear of it had room: then
      // as if there were no dialog.
      if (Overlap(placed, dialog) > 0) {
        EXPECT_EQ(placed, PlaceBeside(owner, kText, kSmallest, area, std::nullopt));
      }
    }
  }
}

TEST(PlacementTest, HostileNumbersStayOnTheArea) {
  // The right edge falls exactly on INT_MAX and the bottom on -1, while the owner's right edge and
  // the wanted size go far past what int holds. Any edge added up in int would overflow.
  const ScreenRect area{INT_MAX - 1000, INT_MIN, 1000, INT_MAX};
  const ScreenRect placed =
      PlaceBeside({INT_MAX - 500, 0, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, area,
                  ScreenRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
  EXPECT_TRUE(Inside(placed, area));
  // Inside would accept a window of no width, so this is checked separately.
  EXPECT_GT(placed.width, 0);
}

// Picture plus chrome, then each axis raised on its own to the smallest size for the dpi: 1000 x
// 10 becomes 1020 x 70, and only the height is lifted, to 240. Sums past INT_MAX stop there
// instead of wrapping.
TEST(PlacementTest, APreviewAsksForItsPictureWithItsFrameButNotLessThanTheSmallest) {
  struct Case {
    const char* what;
    // Without a picture the opened size comes back as it is, with neither chrome nor dpi applied.
    std::optional<ScreenSize> picture;
    ScreenSize chrome;
    int dpi;
    ScreenSize wanted;
  };
  // No other case expects this size, so a result of 700 x 480 can only be the opened one.
  const ScreenSize opened{700, 480};
  const Case cases[] = {
      {"text or hex: as it opened", std::nullopt, {20, 60}, 96, opened},
      {"a picture with its chrome", ScreenSize{800, 600}, {20, 60}, 96, {820, 660}},
      {"an icon: the smallest", ScreenSize{16, 16}, {20, 60}, 96, {320, 240}},
      {"an icon at scale 2", ScreenSize{16, 16}, {40, 120}, 192, {640, 480}},
      {"wide and low", ScreenSize{1000, 10}, {20, 60}, 96, {1020, 240}},
      {"hostile sizes", ScreenSize{INT_MAX, INT_MAX}, {INT_MAX, 60}, 96, {INT_MAX, INT_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PreviewWanted(opened, c.picture, c.chrome, c.dpi), c.wanted);
  }
  EXPECT_EQ(PreviewSmallest(96), (ScreenSize{320, 240}));
  // The size grows in proportion to 96 dpi: 320 x 144 / 96 = 480 and 240 x 144 / 96 = 360.
  EXPECT_EQ(PreviewSmallest(144), (ScreenSize{480, 360}));
  EXPECT_EQ(PreviewSmallest(192), (ScreenSize{640, 480}));
  // A hex dump keeps its whole rows.
  EXPECT_EQ(PreviewSmallest(96, 700), (ScreenSize{700, 240}));
  // The second argument is a least width in pixels that is not scaled itself: 500 is below the
  // scaled 640 and changes nothing, whereas doubled it would have given 1000. The height does not
  // depend on it.
  EXPECT_EQ(PreviewSmallest(192, 500), (ScreenSize{640, 480}));
}

}  // namespace
