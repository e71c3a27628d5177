// The archive the screenshots show, the same on both faces: fifteen packed
// entries of the names a game's resources have, and a packed picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "tests/support/lod_builder.h"

namespace bench {

// A 24-bit BMP of `size` x `size` pixels: rings of colour on a gradient.
std::string Picture(int size) {
  const int rowBytes = (size * 3 + 3) / 4 * 4;
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(rowBytes * size);
  std::string bmp;
  const auto put = [&bmp](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp += "BM";
  put(54 + pixelBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(size), 4);
  put(static_cast<std::uint32_t>(size), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixelBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int dx = x - size / 2, dy = y - size / 2;
      const bool ring = ((dx * dx + dy * dy) / (size * 2)) % 2 == 0;
      const int r = ring ? 200 : 40 + 150 * x / size;
      const int g = ring ? 160 : 60 + 120 * y / size;
      const int b = ring ? 40 : 180;
      bmp += static_cast<char>(b);
      bmp += static_cast<char>(g);
      bmp += static_cast<char>(r);
    }
    bmp.append(static_cast<std::size_t>(rowBytes - size * 3), '\0');
  }
  return bmp;
}

inline constexpr const char* kScreenshotNames[] = {
    "arrow.bmp",    "bridge01.pcx", "castle.bmp",     "fire.wav",  "grass_a.bmp",
    "grass_b.bmp",  "helmet.pcx",   "map_east.dat",   "map_west.dat", "scroll.bmp",
    "stone_wall.bmp", "tower.pcx",  "water01.bmp",    "water02.bmp", "\xea\xe0\xf0\xf2\xe0.txt"};
// The row of the picture, after the names.
inline constexpr int kPictureRow = static_cast<int>(std::size(kScreenshotNames));

// The archive's bytes, with the bytes after its last entry that the entry
// writer reads.
inline std::string ScreenshotArchive() {
  lodtest::LodBuilder b;
  std::string filler(300, 'x');
  for (const char* n : kScreenshotNames) {
    filler += "resource data ";
    b.Add(n, lodtest::Packed(filler));
  }
  b.Add("emblem.bmp", lodtest::Packed(Picture(160)));
  return b.Build() + std::string(64, '\0');
}

}  // namespace bench
