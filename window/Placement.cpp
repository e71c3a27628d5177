#include "window/Placement.h"

#include <algorithm>

namespace window {

namespace {

// `start` moved into [low, low + room - length], or to `low` when the length
// does not fit in the room. In 64 bits: a hostile screen size must not
// overflow.
int Fit(int start, int length, int low, int room) {
  const long long high = static_cast<long long>(low) + room - length;
  if (high < low) return low;
  return static_cast<int>(std::clamp<long long>(start, low, high));
}

}  // namespace

ScreenPoint PlaceOnScreen(ScreenPoint wanted, int width, int height, ScreenRect available) {
  if (available.width <= 0 || available.height <= 0) return wanted;
  return {Fit(wanted.x, width, available.left, available.width),
          Fit(wanted.y, height, available.top, available.height)};
}

}  // namespace window
