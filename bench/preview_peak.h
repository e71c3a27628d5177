// The pictures whose preview's peak memory is measured, on both faces: each
// is the most a preview may decode, or past it (tests/support/big_images.h),
// stored packed as a hostile archive would hold them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/big_images.h"
#include "tests/support/lod_builder.h"

namespace bench {

struct PeakPicture {
  const char* name;
  std::string content;
};

inline std::vector<PeakPicture> PeakPictures() {
  const std::string& png = lodtest::DeepPng();
  return {
      {"png 16-bit rgba", png},
      {"ico holding it", lodtest::IconHolding(png)},
      {"bmp rle8", lodtest::Rle8Bmp()},
      {"jpeg baseline", lodtest::BigJpeg(false)},
      {"jpeg progressive", lodtest::BigJpeg(true)},
      {"pcx 8-bit", lodtest::BigPcx()},
  };
}

// The archive of them all, packed, in that order.
inline std::string PeakArchive(const std::vector<PeakPicture>& pictures) {
  lodtest::LodBuilder b;
  for (const PeakPicture& p : pictures) b.Add(p.name, lodtest::Packed(p.content));
  return b.Build() + std::string(64, '\0');
}

// The margin a preview's peak may grow by: the pixel bound, the entry's
// content, and 32 MiB for the rest.
inline double MarginMiB(const PeakPicture& p) {
  return 256.0 + static_cast<double>(p.content.size()) / (1024 * 1024) + 32.0;
}

}  // namespace bench
