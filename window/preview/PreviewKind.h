// What an entry's content is shown as: an image (by its signature, for the
// face's decoder to try), text, or a hex dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "window/preview/ImageBound.h"

namespace window {

enum class ContentKind { kImage, kText, kHex };
enum class ImageFormat { kNone, kBmp, kPng, kJpeg, kGif, kIco, kPcx };
enum class TextEncoding { kUtf8, kCp1251 };

// What an image's header declares beyond its size: what its decode holds
// in memory depends on it (window/preview/DecodeNeed.h).
struct ImageDepth {
  unsigned bitsPerPixel = 32;  // of the source as stored: 64 for 16-bit RGBA
  bool rle = false;            // a BMP run-length encoded (RLE4, RLE8)
  bool progressive = false;    // a JPEG in several scans
  // A JPEG's coefficients for every block of every component, 2 bytes each:
  // what a decoder keeps whole between the scans of a progressive one.
  std::uint64_t coefficientBytes = 0;
  // A GIF's pixels in all its frames, one byte each.
  std::uint64_t framePixels = 0;
};

struct Classification {
  ContentKind kind = ContentKind::kHex;
  ImageFormat format = ImageFormat::kNone;  // for kImage
  std::uint32_t width = 0;                  // the declared size, for kImage
  std::uint32_t height = 0;
  ImageDepth depth;                         // for kImage
  TextEncoding encoding = TextEncoding::kUtf8;  // for kText
};

// Classifies `content`. An image is one whose signature and declared size
// could be read (BMP, PNG, JPEG, GIF, ICO, and PCX of the kinds our decoder
// takes) and whose size needs at most kMaxImageBytes; the face still falls
// back to hex when its decoder refuses the data. Text is valid UTF-8, or
// else code page 1251, holding no control character but tab, line feed,
// carriage return and form feed; empty content is text. `cut` says the
// content is the start of a longer one, so that a character split at its
// end does not count against it. Everything else is hex.
Classification Classify(std::span<const unsigned char> content, bool cut = false);

}  // namespace window
