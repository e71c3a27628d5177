// Pictures of 8192 x 8192 built in memory, each small on disk and each the
// most a preview may decode or past it: a PNG of 16 bits a channel, an icon
// holding it, an RLE8 bitmap, a JPEG baseline and progressive, an 8-bit PCX.
// Every one is valid, so that a decoder asked to would decode it whole.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lodtest {

inline constexpr std::uint32_t kBigSide = 8192;

namespace big_images_detail {

inline std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
inline std::string Le16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string Le32(std::uint32_t v) { return Le16(v & 0xffff) + Le16(v >> 16); }
inline std::string Be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

inline std::string PngChunk(const char* type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(static_cast<std::uint32_t>(crc));
}

// A zlib stream of `count` zero bytes, made a mebibyte at a time.
inline std::string DeflatedZeros(std::uint64_t count) {
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflateInit");
  const std::string zeros(1 << 20, '\0');
  std::string out, buffer(1 << 16, '\0');
  for (;;) {
    const std::uint64_t n = std::min<std::uint64_t>(count, zeros.size());
    count -= n;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(n);
    const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&z, flush);
      out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return out;
}

}  // namespace big_images_detail

// A PNG of 8192 x 8192, RGBA of 16 bits a channel, all zeros: 512 MiB of
// pixels at its own depth.
inline const std::string& DeepPng() {
  using namespace big_images_detail;
  static const std::string png = [] {
    const std::string ihdr = Be32(kBigSide) + Be32(kBigSide) + std::string("\x10\x06\0\0\0", 5);
    // Each row: its filter byte, then 8 bytes a pixel.
    const std::uint64_t raw = std::uint64_t{kBigSide} * (1 + 8 * std::uint64_t{kBigSide});
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", DeflatedZeros(raw)) + PngChunk("IEND", "");
  }();
  return png;
}

// An icon whose one image is `png`, its directory saying 256 x 256.
inline std::string IconHolding(const std::string& png) {
  using namespace big_images_detail;
  return std::string("\0\0\1\0\1\0", 6) + std::string("\0\0\0\0", 4) + Le16(1) + Le16(32) +
         Le32(static_cast<std::uint32_t>(png.size())) + Le32(22) + png;
}

// A bitmap of 8192 x 8192, 8 bits run-length encoded (RLE8), one colour.
inline std::string Rle8Bmp() {
  using namespace big_images_detail;
  std::string row;
  for (std::uint32_t x = 0; x + 255 <= kBigSide; x += 255) row += std::string("\xff\x01", 2);
  row += static_cast<char>(kBigSide % 255);
  row += '\x01';
  std::string data;
  for (std::uint32_t y = 0; y < kBigSide; ++y) data += row + std::string("\0\0", 2);  // end of line
  data += std::string("\0\1", 2);  // end of bitmap
  std::string palette;
  for (int i = 0; i < 256; ++i) palette += {static_cast<char>(i), static_cast<char>(i), '\x40', '\0'};
  const std::uint32_t offset = 14 + 40 + 1024;
  return "BM" + Le32(offset + static_cast<std::uint32_t>(data.size())) + Le32(0) + Le32(offset) +
         Le32(40) + Le32(kBigSide) + Le32(kBigSide) + Le16(1) + Le16(8) + Le32(1) +
         Le32(static_cast<std::uint32_t>(data.size())) + Le32(2835) + Le32(2835) + Le32(256) +
         Le32(0) + palette + data;
}

// A JPEG of 8192 x 8192 (or `side` x `side`, a multiple of 16) in colour,
// 4:2:0, every block flat: one Huffman code of one bit for "no difference"
// and for "end of block". Progressive: a scan of the DC terms, then one of
// the AC terms for each component.
inline std::string BigJpeg(bool progressive, std::uint32_t side = kBigSide) {
  using namespace big_images_detail;
  const std::uint32_t kBigSide = side;
  const auto segment = [](char marker, const std::string& body) {
    return std::string("\xff", 1) + marker + Be16(static_cast<std::uint32_t>(body.size() + 2)) + body;
  };
  std::string s("\xff\xd8", 2);
  s += segment('\xdb', std::string(1, '\0') + std::string(64, '\x01'));
  s += segment(progressive ? '\xc2' : '\xc0',
               std::string("\x08", 1) + Be16(kBigSide) + Be16(kBigSide) +
                   std::string("\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00", 10));
  const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
  s += segment('\xc4', std::string(1, '\x00') + oneCode + std::string(1, '\x10') + oneCode);
  const std::uint64_t mcus = std::uint64_t{kBigSide / 16} * (kBigSide / 16);
  if (!progressive) {
    s += segment('\xda', std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00", 10));
    s += std::string(mcus * 6 * 2 / 8, '\0');  // 6 blocks of 2 bits
  } else {
    s += segment('\xda', std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00", 10));
    s += std::string(mcus * 6 / 8, '\0');  // 6 blocks of 1 bit
    for (char c = 1; c <= 3; ++c) {
      s += segment('\xda', std::string{1, c, 0, 1, 63, 0});
      const std::uint64_t side = c == 1 ? kBigSide / 8 : kBigSide / 16;
      s += std::string(side * side / 8, '\0');  // a block of 1 bit each
    }
  }
  return s + std::string("\xff\xd9", 2);
}

// A PCX of 8192 x 8192, 8 bits with its palette, in runs of 63: about 2 MiB.
inline std::string BigPcx() {
  using namespace big_images_detail;
  std::string s(128, '\0');
  s[0] = 0x0a;
  s[1] = 5;
  s[2] = 1;
  s[3] = 8;
  s.replace(8, 4, Le16(kBigSide - 1) + Le16(kBigSide - 1));
  s[65] = 1;
  s.replace(66, 2, Le16(kBigSide));
  std::string row;
  for (std::uint32_t x = 0; x + 63 <= kBigSide; x += 63) row += std::string("\xff\x05", 2);
  row += static_cast<char>(0xc0 | (kBigSide % 63));
  row += '\x05';
  for (std::uint32_t y = 0; y < kBigSide; ++y) s += row;
  s += '\x0c';
  for (int i = 0; i < 256; ++i) s += {static_cast<char>(i), '\x20', static_cast<char>(255 - i)};
  return s;
}

}  // namespace lodtest
