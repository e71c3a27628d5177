#include "window/Placement.h"

#include <algorithm>
#include <climits>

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

// A rectangle by its edges, in 64 bits, so that no sum of screen numbers
// overflows.
struct Box {
  long long left, top, right, bottom;
  long long width() const { return std::max(0LL, right - left); }
  long long height() const { return std::max(0LL, bottom - top); }
};

Box BoxOf(ScreenRect r) {
  return {r.left, r.top, static_cast<long long>(r.left) + r.width, static_cast<long long>(r.top) + r.height};
}

long long Overlap(const Box& a, const Box& b) {
  const long long across = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return across > 0 && down > 0 ? across * down : 0;
}

int Narrowed(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

ScreenRect RectOf(long long left, long long top, long long width, long long height) {
  return {Narrowed(left), Narrowed(top), Narrowed(width), Narrowed(height)};
}

enum class Side { kRight, kLeft, kBelow, kAbove };
constexpr Side kSides[] = {Side::kRight, Side::kLeft, Side::kBelow, Side::kAbove};

// The area's strip on `side` of the owner.
Box Strip(Side side, const Box& owner, const Box& area) {
  switch (side) {
    case Side::kRight: return {std::max(owner.right, area.left), area.top, area.right, area.bottom};
    case Side::kLeft: return {area.left, area.top, std::min(owner.left, area.right), area.bottom};
    case Side::kBelow: return {area.left, std::max(owner.bottom, area.top), area.right, area.bottom};
    case Side::kAbove: return {area.left, area.top, area.right, std::min(owner.top, area.bottom)};
  }
  return {};
}

struct Wish {
  long long width, height;          // wanted
  long long leastWidth, leastHeight;  // shrunk at most to this
};

// The window in `part` of the strip on `side`: as large as it fits up to
// the wish, against the owner's side of the part, lined up with the owner.
std::optional<Box> PlaceIn(Side side, const Box& part, const Box& owner, const Wish& wish) {
  if (part.width() < wish.leastWidth || part.height() < wish.leastHeight) return std::nullopt;
  const long long w = std::min(wish.width, part.width()), h = std::min(wish.height, part.height());
  long long x = 0, y = 0;
  if (side == Side::kRight || side == Side::kLeft) {
    x = side == Side::kRight ? part.left : part.right - w;
    y = std::clamp(owner.top, part.top, part.bottom - h);
  } else {
    y = side == Side::kBelow ? part.top : part.bottom - h;
    x = std::clamp(owner.left, part.left, part.right - w);
  }
  return Box{x, y, x + w, y + h};
}

// The window on `side`, clear of `avoid` when given; nothing when it has no
// room there.
std::optional<Box> OnSide(Side side, const Box& owner, const Box& area, const Wish& wish,
                          const std::optional<Box>& avoid) {
  const Box strip = Strip(side, owner, area);
  if (!avoid || Overlap(strip, *avoid) == 0) return PlaceIn(side, strip, owner, wish);
  const Box& o = *avoid;
  const bool across = side == Side::kRight || side == Side::kLeft;
  // The strip's parts clear of `avoid`: before and after it along the
  // owner's edge, then nearer the owner and farther from it.
  const Box before = across ? Box{strip.left, strip.top, strip.right, o.top}
                            : Box{strip.left, strip.top, o.left, strip.bottom};
  const Box after = across ? Box{strip.left, o.bottom, strip.right, strip.bottom}
                           : Box{o.right, strip.top, strip.right, strip.bottom};
  Box nearer{}, farther{};
  switch (side) {
    case Side::kRight:
      nearer = {strip.left, strip.top, o.left, strip.bottom};
      farther = {o.right, strip.top, strip.right, strip.bottom};
      break;
    case Side::kLeft:
      nearer = {o.right, strip.top, strip.right, strip.bottom};
      farther = {strip.left, strip.top, o.left, strip.bottom};
      break;
    case Side::kBelow:
      nearer = {strip.left, strip.top, strip.right, o.top};
      farther = {strip.left, o.bottom, strip.right, strip.bottom};
      break;
    case Side::kAbove:
      nearer = {strip.left, o.bottom, strip.right, strip.bottom};
      farther = {strip.left, strip.top, strip.right, o.top};
      break;
  }
  std::optional<Box> best;
  for (const Box& part : {before, after, nearer, farther}) {
    const std::optional<Box> placed = PlaceIn(side, part, owner, wish);
    if (placed && (!best || placed->width() * placed->height() > best->width() * best->height()))
      best = placed;
  }
  return best;
}

}  // namespace

ScreenPoint PlaceOnScreen(ScreenPoint wanted, int width, int height, ScreenRect available) {
  if (available.width <= 0 || available.height <= 0) return wanted;
  return {Fit(wanted.x, width, available.left, available.width),
          Fit(wanted.y, height, available.top, available.height)};
}

ScreenSize PreviewSmallest(int dpi, int wholeRows) {
  if (dpi <= 0) dpi = 96;
  const auto scaled = [dpi](long long length) { return Narrowed((length * dpi + 48) / 96); };
  return {std::max(scaled(320), wholeRows), scaled(240)};
}

std::optional<ScreenSize> DeclaredPicture(const Classification& kind) {
  if (kind.kind != ContentKind::kImage) return std::nullopt;
  // The image bound keeps both within an int.
  return ScreenSize{Narrowed(kind.width), Narrowed(kind.height)};
}

ScreenSize PreviewWanted(ScreenSize opened, std::optional<ScreenSize> picture, ScreenSize chrome,
                         int dpi) {
  if (!picture) return opened;
  const ScreenSize least = PreviewSmallest(dpi);
  return {Narrowed(std::max<long long>(static_cast<long long>(picture->width) + chrome.width, least.width)),
          Narrowed(std::max<long long>(static_cast<long long>(picture->height) + chrome.height, least.height))};
}

ScreenRect PlaceBeside(ScreenRect owner, ScreenSize wanted, ScreenSize smallest, ScreenRect available,
                       std::optional<ScreenRect> avoid) {
  if (available.width <= 0 || available.height <= 0)
    return {owner.left, owner.top, wanted.width, wanted.height};
  const Box area = BoxOf(available), main = BoxOf(owner);
  const Wish wish{std::max(1, wanted.width), std::max(1, wanted.height),
                  std::clamp(smallest.width, 1, std::max(1, wanted.width)),
                  std::clamp(smallest.height, 1, std::max(1, wanted.height))};
  const auto onSomeSide = [&](const std::optional<Box>& clear) -> std::optional<Box> {
    for (const Side side : kSides)
      if (const std::optional<Box> placed = OnSide(side, main, area, wish, clear)) return placed;
    return std::nullopt;
  };
  std::optional<Box> placed;
  if (avoid && avoid->width > 0 && avoid->height > 0) placed = onSomeSide(BoxOf(*avoid));
  if (!placed) placed = onSomeSide(std::nullopt);
  if (placed) return RectOf(placed->left, placed->top, placed->width(), placed->height());
  // No room beside it: the least cover of the owner and `avoid` at the
  // area's right.
  const long long w = std::min(wish.leastWidth, area.width()), h = std::min(wish.leastHeight, area.height());
  const Box top{area.right - w, area.top, area.right, area.top + h};
  const Box bottom{area.right - w, area.bottom - h, area.right, area.bottom};
  const auto covered = [&](const Box& b) {
    return Overlap(b, main) + (avoid ? Overlap(b, BoxOf(*avoid)) : 0);
  };
  const Box& least = covered(bottom) < covered(top) ? bottom : top;
  return RectOf(least.left, least.top, w, h);
}

}  // namespace window
