#include "window/preview/DecodeNeed.h"

#include <algorithm>

namespace window {

namespace {

// The bytes of `rows` rows of `width` pixels of `bits` each, every row
// padded to 4 bytes as bitmaps and readers lay them out.
std::uint64_t RowBytes(std::uint64_t width, unsigned bits, std::uint64_t rows) {
  return (width * bits + 31) / 32 * 4 * rows;
}

}  // namespace

std::uint64_t DecodeBytes(const Classification& image, const PlatformReader& reader) {
  if (image.kind != ContentKind::kImage) return 0;
  const std::uint64_t w = image.width, h = image.height;
  const ImageDepth& d = image.depth;
  if (image.format == ImageFormat::kPcx) return w * h * 4;  // rows decoded straight in

  const bool deep = d.bitsPerPixel > 32;
  std::uint64_t need = w * h * (deep && reader.keepsDeepPixels ? 8 : 4);
  // A run-length encoded bitmap is expanded to 32 bits before anything else.
  const unsigned held = d.rle ? 32 : d.bitsPerPixel;
  // A GIF's frames are all held, each at a byte a pixel.
  if (reader.holdsFrame) need += d.framePixels != 0 ? d.framePixels : RowBytes(w, held, h);
  if (reader.convertRows != 0) need += RowBytes(w, held, std::min<std::uint64_t>(h, reader.convertRows));
  if (image.format == ImageFormat::kIco && reader.copiesIconImage) need += w * h * 4;
  if (d.progressive) need += d.coefficientBytes;
  return need;
}

bool FitsDecodeBound(const Classification& image, const PlatformReader& reader) {
  return image.kind == ContentKind::kImage && DecodeBytes(image, reader) <= kMaxImageBytes;
}

}  // namespace window
