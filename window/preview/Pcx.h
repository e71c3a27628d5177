// Our own decoder of PCX images (the platforms' image readers have none):
// 8 bits per pixel with a 256-colour palette at the end of the file, and 24
// bits in three planes of 8, both run-length encoded. Files come from
// strangers, so every size is checked before anything is allocated.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace window {

// The fields of a PCX header this decoder reads.
struct PcxHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned planes = 0;  // 1 (palette) or 3 (red, green, blue)
  std::uint32_t bytesPerLine = 0;
};

inline constexpr std::size_t kPcxHeaderSize = 128;

// The header of a PCX file that DecodePcx can decode (signature 0A, RLE,
// 8 bits per plane, 1 or 3 planes, a width within bytesPerLine); nothing for
// any other file. Reads only the first kPcxHeaderSize bytes.
std::optional<PcxHeader> ReadPcxHeader(std::span<const unsigned char> file);

// An image as 32-bit pixels, top row first, each 0xAARRGGBB (alpha always
// 0xFF): in memory on a little-endian machine the bytes are B, G, R, A, as
// Qt's Format_RGB32 and WIC's 32bppBGRA lay them out.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;  // width * height
};

// A PCX file checked before any pixel is allocated: its header, its
// run-length encoded scan lines and, for 8 bits, its palette.
struct PcxSource {
  PcxHeader header;
  std::span<const unsigned char> data;
  std::span<const unsigned char> palette;  // 256 RGB triples, for one plane
};

// Checks `file` as DecodePcx does before it allocates: nothing, with the
// reason in `error` when given, for a file it would refuse so far.
std::optional<PcxSource> OpenPcx(std::span<const unsigned char> file, std::string* error = nullptr);

// Decodes `source` straight into `pixels`, rows of `stride` pixels each
// (at least its width), top row first, laid out as DecodedImage's. False,
// with the reason in `error`, when the data is cut short, or when `stop`
// is given and set (looked at before each row: a decode nobody waits for
// ends within a row); the rows up to there are written.
bool DecodePcxRows(const PcxSource& source, std::uint32_t* pixels, std::size_t stride,
                   std::string* error = nullptr, const std::atomic<bool>* stop = nullptr);

// Decodes a whole PCX file into pixels of its own. Nothing, with the reason in `error` when given,
// for a file it refuses: not a PCX it decodes, more than kMaxImageBytes of
// pixels, a run or the image data cut short, an 8-bit image without its
// palette. Never reads outside `file`; allocates only once the header and
// the file's length allow the image. Throws std::bad_alloc only when the
// pixels themselves cannot be had.
std::optional<DecodedImage> DecodePcx(std::span<const unsigned char> file,
                                      std::string* error = nullptr);

}  // namespace window
