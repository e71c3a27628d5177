// How large an image the preview shows: the one bound every decoder of an
// entry's picture (ours for PCX, the toolkits' for the rest) is held to.
#pragma once

#include <cstdint>

namespace window {

// The most pixel memory an image may need, at 4 bytes a pixel, to be shown
// as an image; a larger declared size is shown as hex, so that a hostile
// header cannot make a decoder allocate more.
inline constexpr std::uint64_t kMaxImageBytes = 256u * 1024 * 1024;

// True for a size of at least one pixel each way whose pixels fit in
// kMaxImageBytes. Sizes up to 2^32 - 1 each way are taken without overflow;
// anything that passes is below 2^26 each way, so it fits a signed int.
constexpr bool FitsImageBound(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageBytes / 4 &&
         height <= kMaxImageBytes / 4 / width;
}
static_assert(FitsImageBound(8192, 8192) && !FitsImageBound(8192, 8193));
static_assert(!FitsImageBound(0, 1) && !FitsImageBound(0xffffffffu, 0xffffffffu));

}  // namespace window
