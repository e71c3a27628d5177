// Where the window opens on screens of every size and scale.
#include <gtest/gtest.h>

#include <climits>

#include "window/Placement.h"

namespace {

using window::PlaceOnScreen;
using window::ScreenPoint;
using window::ScreenRect;

TEST(PlacementTest, KeepsThePlaceWhereTheWindowFitsElseMovesOntoTheScreen) {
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

}  // namespace
