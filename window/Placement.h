// Where the windows open: the main window at the form's own place, moved
// onto the screen where it must; the preview and the find dialog beside the
// main window, never over it where there is room. In the screen's
// coordinates, in the units the face gives (Qt's device-independent pixels,
// Win32's physical ones), frames included.
#pragma once

#include <optional>

#include "window/preview/PreviewKind.h"

namespace window {

struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct ScreenSize {
  int width = 0, height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// The top-left corner for a window of `width` x `height` (its frame
// included) that wants to be at `wanted`, on a screen whose free area (no
// task bars, no panels) is `available`. The window stays where it wants to
// be when it fits there; else it moves, as little as it must, onto the area;
// a window larger than the area keeps its top-left corner in it, so that the
// title bar and the first controls show. An empty area changes nothing.
ScreenPoint PlaceOnScreen(ScreenPoint wanted, int width, int height, ScreenRect available);

// The smallest a preview window is made to fit beside the main window:
// 320 x 240 at 96 dpi; a hex dump no narrower than `wholeRows`, the width
// it opened at to show whole rows (0 for text and pictures).
ScreenSize PreviewSmallest(int dpi, int wholeRows = 0);

// The size of the picture an entry classified as `kind` declares, for a
// window that opens before its picture is decoded; nothing for text and hex.
std::optional<ScreenSize> DeclaredPicture(const Classification& kind);

// The size a preview window asks for as it opens: a picture's at 1:1 with
// the window around it (`chrome`: frame, borders, status line), but not
// smaller than PreviewSmallest; text and hex (no picture) the size they
// opened at (`opened`: previewform's, or wider for hex).
ScreenSize PreviewWanted(ScreenSize opened, std::optional<ScreenSize> picture, ScreenSize chrome,
                         int dpi);

// Where a window of `wanted` size opens beside the main window `owner`, on
// the free area `available` of the owner's screen:
// - to the owner's right, else its left, else below it, else above it: on
//   the first side whose strip of the area (from the owner's edge to the
//   area's) takes the window shrunk to at most `smallest` (a smaller
//   `wanted` stays as it is). There it is as large as it can be up to
//   `wanted`, against the owner's edge, lined up with the owner's top (left
//   for below and above), moved along the edge just enough to stay on the
//   area.
// - `avoid` (the find dialog, or the preview, whichever opened first) is
//   not covered where that can be: where it lies in a side's strip, the
//   window takes the one of the strip's four parts clear of it (before it
//   along the owner's edge, after it, between it and the owner, beyond it)
//   where it can be largest, the earlier of them on a tie; only when no
//   side has room clear of `avoid` is `avoid` ignored.
// - where no side has room, the window, at `smallest` (within the area),
//   goes to the area's right edge, at its top or its bottom, whichever
//   covers less of the owner and `avoid` together (the top on a tie).
// The owner never moves. An empty area leaves the window at the owner's
// top-left corner, at `wanted`.
ScreenRect PlaceBeside(ScreenRect owner, ScreenSize wanted, ScreenSize smallest, ScreenRect available,
                       std::optional<ScreenRect> avoid = std::nullopt);

}  // namespace window
