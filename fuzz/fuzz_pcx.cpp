// Feeds arbitrary files to the PCX decoder: it must refuse or decode without
// reading outside the file, and a decoded image must have the size its
// header declares, within the pixel limit. Classify runs on the same bytes,
// since it reads every image header a preview meets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "window/preview/Pcx.h"
#include "window/preview/PreviewKind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> file(data, size);
  const window::Classification kind = window::Classify(file);
  const auto image = window::DecodePcx(file);
  const auto header = window::ReadPcxHeader(file);
  if (image) {
    if (!header || image->width != header->width || image->height != header->height ||
        image->pixels.size() != std::size_t{image->width} * image->height ||
        image->pixels.size() * 4 > window::kMaxImageBytes)
      std::abort();
    // Whatever decodes is shown as an image.
    if (kind.kind != window::ContentKind::kImage || kind.format != window::ImageFormat::kPcx)
      std::abort();
  }
  return 0;
}
