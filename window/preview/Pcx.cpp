#include "window/preview/Pcx.h"

#include <algorithm>

#include "archive/bytes.h"
#include "window/preview/ImageBound.h"

namespace window {

namespace {

// The header's fields.
constexpr std::size_t kManufacturer = 0;  // 0x0A
constexpr std::size_t kEncoding = 2;      // 1: run-length encoded
constexpr std::size_t kBitsPerPixel = 3;  // per plane
constexpr std::size_t kWindow = 4;        // xmin, ymin, xmax, ymax
constexpr std::size_t kPlanes = 65;
constexpr std::size_t kBytesPerLine = 66;  // per plane

// The palette of an 8-bit image: a marker byte and 256 RGB triples, the
// file's last bytes.
constexpr unsigned char kPaletteMarker = 0x0c;
constexpr std::size_t kPaletteSize = 1 + 256 * 3;

// A byte whose top two bits are set starts a run: its low six bits repeat
// the next byte, so one pair gives at most 63 bytes.
constexpr unsigned kRunFlag = 0xc0;
constexpr std::size_t kMaxRun = 0x3f;

}  // namespace

std::optional<PcxHeader> ReadPcxHeader(std::span<const unsigned char> file) {
  if (file.size() < kPcxHeaderSize || file[kManufacturer] != 0x0a || file[kEncoding] != 1 ||
      file[kBitsPerPixel] != 8)
    return std::nullopt;
  const unsigned planes = file[kPlanes];
  if (planes != 1 && planes != 3) return std::nullopt;
  const unsigned char* window = file.data() + kWindow;
  const std::uint32_t xmin = lod::DecodeU16(window), ymin = lod::DecodeU16(window + 2);
  const std::uint32_t xmax = lod::DecodeU16(window + 4), ymax = lod::DecodeU16(window + 6);
  if (xmax < xmin || ymax < ymin) return std::nullopt;
  PcxHeader h;
  h.width = xmax - xmin + 1;
  h.height = ymax - ymin + 1;
  h.planes = planes;
  h.bytesPerLine = lod::DecodeU16(file.data() + kBytesPerLine);
  if (h.bytesPerLine < h.width) return std::nullopt;
  return h;
}

std::optional<PcxSource> OpenPcx(std::span<const unsigned char> file, std::string* error) {
  const auto refuse = [&](const char* why) -> std::optional<PcxSource> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  const std::optional<PcxHeader> h = ReadPcxHeader(file);
  if (!h) return refuse("not a PCX image of 8 bits a plane in 1 or 3 planes");
  if (!FitsImageBound(h->width, h->height)) return refuse("image too large");

  PcxSource source{*h, file.subspan(kPcxHeaderSize), {}};
  std::span<const unsigned char>& data = source.data;
  if (h->planes == 1) {
    if (data.size() < kPaletteSize || data[data.size() - kPaletteSize] != kPaletteMarker)
      return refuse("no 256-colour palette");
    source.palette = data.subspan(data.size() - kPaletteSize + 1);
    data = data.first(data.size() - kPaletteSize);
  }

  // The data could not make that many bytes even as the longest runs: cut
  // short, refused before the image is allocated.
  const std::uint64_t needed = std::uint64_t{h->planes} * h->bytesPerLine * h->height;
  if (needed > std::uint64_t{data.size()} / 2 * kMaxRun + data.size() % 2)
    return refuse("image data cut short");
  return source;
}

bool DecodePcxRows(const PcxSource& source, std::uint32_t* pixels, std::size_t stride,
                   std::string* error, const std::atomic<bool>* stop) {
  const PcxHeader& h = source.header;
  const std::span<const unsigned char> data = source.data, palette = source.palette;
  const auto refuse = [&](const char* why) {
    if (error != nullptr) *error = why;
    return false;
  };
  // Every scan line holds bytesPerLine bytes for each plane; the bytes past
  // the width are padding. Runs may go on from one line into the next.
  const std::size_t line = std::size_t{h.planes} * h.bytesPerLine;
  std::vector<unsigned char> scan(line);

  std::size_t in = 0;
  std::size_t pending = 0;  // bytes still to repeat of a run
  unsigned char value = 0;
  for (std::uint32_t y = 0; y < h.height; ++y) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return refuse("stopped");
    for (std::size_t x = 0; x < line;) {
      if (pending == 0) {
        if (in == data.size()) return refuse("image data cut short");
        const unsigned char c = data[in++];
        if ((c & kRunFlag) == kRunFlag) {
          if (in == data.size()) return refuse("run cut short");
          pending = c & kMaxRun;
          value = data[in++];
          continue;
        }
        pending = 1;
        value = c;
      }
      const std::size_t n = std::min(pending, line - x);
      std::fill_n(scan.begin() + static_cast<std::ptrdiff_t>(x), n, value);
      x += n;
      pending -= n;
    }
    std::uint32_t* row = pixels + std::size_t{y} * stride;
    for (std::uint32_t x = 0; x < h.width; ++x) {
      std::uint32_t r, g, b;
      if (h.planes == 1) {
        const std::size_t at = std::size_t{scan[x]} * 3;
        r = palette[at];
        g = palette[at + 1];
        b = palette[at + 2];
      } else {
        r = scan[x];
        g = scan[h.bytesPerLine + x];
        b = scan[2 * std::size_t{h.bytesPerLine} + x];
      }
      row[x] = 0xff000000u | (r << 16) | (g << 8) | b;
    }
  }
  return true;
}

std::optional<DecodedImage> DecodePcx(std::span<const unsigned char> file, std::string* error) {
  const std::optional<PcxSource> source = OpenPcx(file, error);
  if (!source) return std::nullopt;
  DecodedImage image;
  image.width = source->header.width;
  image.height = source->header.height;
  image.pixels.resize(std::size_t{image.width} * image.height);
  if (!DecodePcxRows(*source, image.pixels.data(), image.width, error)) return std::nullopt;
  return image;
}

}  // namespace window
