// Where the window opens: at the form's own place when it fits on the
// screen, else moved onto it. In the screen's coordinates, in the units the
// face gives (Qt's device-independent pixels, Win32's physical ones).
#pragma once

namespace window {

struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// The top-left corner for a window of `width` x `height` (its frame
// included) that wants to be at `wanted`, on a screen whose free area (no
// task bars, no panels) is `available`. The window stays where it wants to
// be when it fits there; else it moves, as little as it must, onto the area;
// a window larger than the area keeps its top-left corner in it, so that the
// title bar and the first controls show. An empty area changes nothing.
ScreenPoint PlaceOnScreen(ScreenPoint wanted, int width, int height, ScreenRect available);

}  // namespace window
