// What decoding an entry's picture takes in memory, reckoned from its
// header before any decoder is asked: the shown pixels are not the whole of
// it, since a platform's reader may hold the frame in its own format, convert
// it through a copy, or keep a JPEG's coefficients between its scans.
#pragma once

#include <cstdint>

#include "window/preview/PreviewKind.h"

namespace window {

// How a platform's image reader spends memory beyond the pixels it is shown
// in. Each face picks the one that describes its reader.
struct PlatformReader {
  // The reader decodes the whole frame in the source's own format before it
  // hands pixels out; a run-length encoded bitmap at 32 bits a pixel, every
  // frame of a GIF at a byte a pixel.
  bool holdsFrame = false;
  // Pixels of 16 bits a channel stay at 8 bytes in the shown image.
  bool keepsDeepPixels = false;
  // Rows of the source converted at once into the shown pixels through a
  // copy in the source's format; 0 when the reader writes them straight in.
  std::uint32_t convertRows = 0;
  // An icon's image is decoded into a 32-bit copy of its own first.
  bool copiesIconImage = false;
};

// A reader that writes rows straight into the image it returns, keeping 16
// bits a channel (Qt's readers).
inline constexpr PlatformReader kRowsIntoImage{false, true, 0, true};
// A reader that decodes the whole frame and converts it, band by band of
// kConvertRows rows, into the caller's 32-bit pixels (WIC's, as wine has
// them).
inline constexpr std::uint32_t kConvertRows = 256;
inline constexpr PlatformReader kFrameThenConvert{true, false, kConvertRows, true};

// The bytes decoding `image` (a classification of kind kImage) through
// `reader` takes at its peak: its shown pixels, and what the reader holds
// besides. Our own PCX decoder writes into the shown pixels whatever the
// reader. 0 for anything that is not an image.
std::uint64_t DecodeBytes(const Classification& image, const PlatformReader& reader);

// True when `image` may be decoded through `reader`: it is an image whose
// decode takes at most kMaxImageBytes. Anything else is shown as hex.
bool FitsDecodeBound(const Classification& image, const PlatformReader& reader);

}  // namespace window
