#include "window/preview/PreviewKind.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <optional>

#include "archive/bytes.h"
#include "window/preview/Pcx.h"

namespace window {

namespace {

using Bytes = std::span<const unsigned char>;

struct Size {
  std::uint64_t width;
  std::uint64_t height;
  ImageDepth depth{};
};

// The readers take a place the caller has checked to be within `b`.
std::uint32_t Le16(Bytes b, std::size_t at) { return lod::DecodeU16(b.data() + at); }
std::uint32_t Le32(Bytes b, std::size_t at) { return lod::DecodeU32(b.data() + at); }
std::uint32_t Be16(Bytes b, std::size_t at) { return lod::DecodeBigU16(b.data() + at); }
std::uint32_t Be32(Bytes b, std::size_t at) { return lod::DecodeBigU32(b.data() + at); }

bool StartsWith(Bytes b, const char* signature, std::size_t n) {
  return b.size() >= n && std::memcmp(b.data(), signature, n) == 0;
}

// The magnitude of a signed 32-bit field (a BMP's height is negative for an
// image stored top row first).
std::uint64_t Magnitude(std::uint32_t v) {
  const auto s = static_cast<std::int32_t>(v);
  return s < 0 ? -static_cast<std::int64_t>(s) : s;
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

std::optional<Size> PngSize(Bytes b) {
  // The signature, then IHDR: length, type, width and height.
  if (!StartsWith(b, kPngSignature, 8) || b.size() < 24 || std::memcmp(&b[12], "IHDR", 4) != 0)
    return std::nullopt;
  Size s{Be32(b, 16), Be32(b, 20)};
  if (b.size() >= 26) {
    // The channels of each colour type: grey, -, RGB, palette, grey and
    // alpha, -, RGBA.
    constexpr unsigned kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    const unsigned type = b[25];
    const unsigned channels = type < 7 && kChannels[type] != 0 ? kChannels[type] : 4;
    s.depth.bitsPerPixel = std::max(1u, unsigned{b[24]}) * channels;
  }
  return s;
}

std::optional<Size> BmpSize(Bytes b) {
  if (!StartsWith(b, "BM", 2) || b.size() < 26) return std::nullopt;
  const std::uint32_t header = Le32(b, 14);
  if (header == 12) {  // the OS/2 header
    Size s{Le16(b, 18), Le16(b, 20)};
    if (b.size() >= 26) s.depth.bitsPerPixel = std::max(1u, Le16(b, 24));
    return s;
  }
  if (header < 40) return std::nullopt;
  Size s{Magnitude(Le32(b, 18)), Magnitude(Le32(b, 22))};
  if (b.size() >= 34) {
    s.depth.bitsPerPixel = std::max(1u, Le16(b, 28));
    const std::uint32_t compression = Le32(b, 30);
    s.depth.rle = compression == 1 || compression == 2;  // RLE8, RLE4
  }
  return s;
}

// A JPEG's components and coefficients, from its start of frame at `at`.
// A component whose sampling cannot be read counts as sampled at every
// pixel, the most a decoder could keep for it.
void JpegDepth(Bytes b, std::size_t at, Size& s) {
  const unsigned marker = b[at + 1];
  s.depth.progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
  const unsigned components = at + 10 <= b.size() ? std::max(1u, unsigned{b[at + 9]}) : 3;
  s.depth.bitsPerPixel = 8 * components;
  unsigned hmax = 1, vmax = 1;
  const auto sampling = [&](unsigned i) -> std::pair<unsigned, unsigned> {
    const std::size_t field = at + 10 + 3 * std::size_t{i} + 1;
    if (field >= b.size()) return {0, 0};
    return {b[field] >> 4, b[field] & 15u};
  };
  for (unsigned i = 0; i < components; ++i) {
    hmax = std::max(hmax, sampling(i).first);
    vmax = std::max(vmax, sampling(i).second);
  }
  // Blocks of 8 x 8 samples, rounded up to whole units of the component's
  // sampling, as a decoder lays them out; 64 coefficients of 2 bytes each.
  const auto blocks = [](std::uint64_t pixels, unsigned factor, unsigned max) {
    const std::uint64_t samples = (pixels * factor + max - 1) / max;
    const std::uint64_t n = (samples + 7) / 8;
    return (n + factor - 1) / factor * factor;
  };
  for (unsigned i = 0; i < components; ++i) {
    auto [h, v] = sampling(i);
    if (h == 0 || v == 0) h = hmax, v = vmax;  // unreadable: the fullest
    s.depth.coefficientBytes += blocks(s.width, h, hmax) * blocks(s.height, v, vmax) * 64 * 2;
  }
}

std::optional<Size> JpegSize(Bytes b) {
  if (!StartsWith(b, "\xff\xd8\xff", 3)) return std::nullopt;
  // Segments up to the first start of frame, which gives the size.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xff) return std::nullopt;
    const unsigned marker = b[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
                       marker != 0xcc;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      Size s{Be16(b, at + 7), Be16(b, at + 5)};
      JpegDepth(b, at, s);
      return s;
    }
    if (marker == 0xd9 || marker == 0xda) return std::nullopt;  // no frame before the data
    // The start of image, the restart markers and TEM stand alone: no length
    // follows them.
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      at += 2;
      continue;
    }
    at += 2 + Be16(b, at + 2);
  }
  return std::nullopt;
}

// The pixels of every frame of a GIF, by its image descriptors: a reader
// that takes in the whole file holds them all. Counted up to where the
// blocks can no longer be followed.
std::uint64_t GifFramePixels(Bytes b) {
  const auto tableBytes = [](unsigned flags) -> std::size_t {
    return (flags & 0x80) != 0 ? std::size_t{3} << ((flags & 7) + 1) : 0;
  };
  std::uint64_t pixels = 0;
  std::size_t at = 13 + (b.size() > 10 ? tableBytes(b[10]) : 0);
  // Sub-blocks, each led by its length, up to the empty one.
  const auto skipBlocks = [&] {
    while (at < b.size() && b[at] != 0) at += 1 + std::size_t{b[at]};
    ++at;
  };
  while (at < b.size()) {
    const unsigned kind = b[at];
    if (kind == 0x2c) {  // an image descriptor
      if (at + 10 > b.size()) break;
      pixels += std::uint64_t{Le16(b, at + 5)} * Le16(b, at + 7);
      at += 10 + tableBytes(b[at + 9]) + 1;  // the table, the LZW code size
      skipBlocks();
    } else if (kind == 0x21) {  // an extension: its label, then blocks
      at += 2;
      skipBlocks();
    } else {
      break;  // the trailer, or what is not a GIF's block
    }
  }
  return pixels;
}

std::optional<Size> GifSize(Bytes b) {
  if ((!StartsWith(b, "GIF87a", 6) && !StartsWith(b, "GIF89a", 6)) || b.size() < 10)
    return std::nullopt;
  Size s{Le16(b, 6), Le16(b, 8)};
  s.depth.bitsPerPixel = 8;
  s.depth.framePixels = GifFramePixels(b);
  return s;
}

// The largest of an icon's images, by its directory and, for an image
// stored as PNG or with a bitmap header, by that header, which a decoder
// believes rather than the directory.
std::optional<Size> IcoSize(Bytes b) {
  if (!StartsWith(b, "\0\0\1\0", 4) || b.size() < 6) return std::nullopt;
  const std::size_t count = Le16(b, 4);
  if (count == 0 || 6 + 16 * count > b.size()) return std::nullopt;
  Size largest{0, 0, {}};
  const auto take = [&](Size s) {
    const std::uint64_t area = s.width * s.height, most = largest.width * largest.height;
    if (area > most || (area == most && s.depth.bitsPerPixel > largest.depth.bitsPerPixel))
      largest = s;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    Size listed{b[entry] == 0 ? 256u : b[entry], b[entry + 1] == 0 ? 256u : b[entry + 1], {}};
    listed.depth.bitsPerPixel = std::max(1u, Le16(b, entry + 6));
    take(listed);
    const std::uint64_t offset = Le32(b, entry + 12);
    if (offset >= b.size()) continue;
    const Bytes image = b.subspan(static_cast<std::size_t>(offset));
    if (const std::optional<Size> png = PngSize(image)) {
      take(*png);
    } else if (image.size() >= 12 && Le32(image, 0) >= 40) {
      // A bitmap's height counts its mask too.
      Size bitmap{Magnitude(Le32(image, 4)), Magnitude(Le32(image, 8)) / 2, {}};
      if (image.size() >= 16) bitmap.depth.bitsPerPixel = std::max(1u, Le16(image, 14));
      take(bitmap);
    }
  }
  return largest;
}

std::optional<Size> PcxSize(Bytes b) {
  const std::optional<PcxHeader> h = ReadPcxHeader(b);
  if (!h) return std::nullopt;
  return Size{h->width, h->height, {8 * h->planes}};
}

// The control characters text may hold.
bool AllowedControl(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool Printable1251(Bytes b) {
  for (const unsigned char c : b)
    if ((c < 0x20 && !AllowedControl(c)) || c == 0x7f || c == 0x98) return false;
  return true;
}

// Valid UTF-8 without overlong forms, surrogates or code points past
// U+10FFFF, and without control characters but the allowed ones. A sequence
// cut at the end counts only when the content is not `cut` short.
bool PrintableUtf8(Bytes b, bool cut) {
  std::size_t i = 0;
  const std::size_t n = b.size();
  while (i < n) {
    const unsigned char c = b[i];
    if (c < 0x80) {
      if ((c < 0x20 && !AllowedControl(c)) || c == 0x7f) return false;
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xbf;  // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    } else {
      return false;
    }
    for (std::size_t k = 1; k < len; ++k) {
      if (i + k == n) return cut;
      const unsigned char d = b[i + k];
      if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xbf)) return false;
    }
    // C1 controls.
    if (len == 2 && c == 0xc2 && b[i + 1] < 0xa0) return false;
    i += len;
  }
  return true;
}

struct Signature {
  ImageFormat format;
  std::optional<Size> (*size)(Bytes);
};

constexpr Signature kImages[] = {
    {ImageFormat::kBmp, BmpSize}, {ImageFormat::kPng, PngSize}, {ImageFormat::kJpeg, JpegSize},
    {ImageFormat::kGif, GifSize}, {ImageFormat::kIco, IcoSize}, {ImageFormat::kPcx, PcxSize},
};

}  // namespace

Classification Classify(std::span<const unsigned char> content, bool cut) {
  Classification c;
  for (const Signature& s : kImages) {
    const std::optional<Size> size = s.size(content);
    if (!size) continue;
    // Too large or empty: hex, and no decoder is asked.
    if (!FitsImageBound(size->width, size->height)) return c;
    c.kind = ContentKind::kImage;
    c.format = s.format;
    c.width = static_cast<std::uint32_t>(size->width);
    c.height = static_cast<std::uint32_t>(size->height);
    c.depth = size->depth;
    return c;
  }
  if (PrintableUtf8(content, cut)) {
    c.kind = ContentKind::kText;
    c.encoding = TextEncoding::kUtf8;
  } else if (Printable1251(content)) {
    c.kind = ContentKind::kText;
    c.encoding = TextEncoding::kCp1251;
  }
  return c;
}

}  // namespace window
