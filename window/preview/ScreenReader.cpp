/*
 * Names what a preview shows, and converts between rows and character offsets of a joined text
 * that is never built. Each row but the last counts one more than its length, for its line end.
 * The lookups either compute from uniform_ or call index first, which fills starts_ once, so row
 * lengths must not change afterwards.
 */
#include "window/preview/ScreenReader.h"

#include <algorithm>

namespace window {

const char* FormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kBmp: return "BMP";
    case ImageFormat::kPng: return "PNG";
    case ImageFormat::kJpeg: return "JPEG";
    case ImageFormat::kGif: return "GIF";
    case ImageFormat::kIco: return "ICO";
    case ImageFormat::kPcx: return "PCX";
    case ImageFormat::kNone: break;
  }
  return "";
}

std::string PictureName(const Classification& image) {
  return std::string(FormatName(image.format)) + ", " + std::to_string(image.width) + " x " +
         std::to_string(image.height) + ", " + std::to_string(image.depth.bitsPerPixel) + " бит";
}

std::string PaneName(const Preview& preview, Shown shown) {
  return shown == Shown::kImage ? PictureName(preview.kind) : preview.title;
}

RowsText::RowsText(std::size_t rows, std::function<std::size_t(std::size_t)> length, std::size_t uniform)
    : rows_(rows), length_(std::move(length)), uniform_(uniform) {}

void RowsText::index() const {
  // A filled index holds at least the text's length, so empty means not made yet, even for no
  // rows.
  if (!starts_.empty() || uniform_ != 0) return;
  std::uint64_t at = 0;
  starts_.reserve(rows_ / kStride + 2);
  for (std::size_t row = 0; row < rows_; ++row) {
    if (row % kStride == 0) starts_.push_back(at);
    at += length_(row) + 1;
  }
  // The last row has no line end after it.
  starts_.push_back(rows_ == 0 ? 0 : at - 1);
}

std::uint64_t RowsText::length() const {
  if (rows_ == 0) return 0;
  if (uniform_ != 0) return std::uint64_t{rows_ - 1} * (uniform_ + 1) + length_(rows_ - 1);
  index();
  return starts_.back();
}

std::uint64_t RowsText::rowStart(std::size_t row) const {
  if (uniform_ != 0) return std::uint64_t{row} * (uniform_ + 1);
  index();
  std::uint64_t at = starts_[row / kStride];
  for (std::size_t r = row / kStride * kStride; r < row; ++r) at += length_(r) + 1;
  return at;
}

std::size_t RowsText::rowAt(std::uint64_t offset) const {
  if (rows_ == 0) return 0;
  if (uniform_ != 0) return static_cast<std::size_t>(std::min<std::uint64_t>(offset / (uniform_ + 1), rows_ - 1));
  index();
  // The last indexed row that starts at or before `offset`, then row by row
  // through at most kStride rows.
  const auto first = std::upper_bound(starts_.begin(), starts_.end() - 1, offset);
  // starts_[0] is 0, so first lies past the beginning and the subtraction cannot wrap; the closing
  // text length is kept out of the search, as no row starts there.
  std::size_t row = static_cast<std::size_t>(first - starts_.begin() - 1) * kStride;
  std::uint64_t at = starts_[row / kStride];
  for (; row + 1 < rows_; ++row) {
    const std::uint64_t next = at + length_(row) + 1;
    // After a row of 3 characters at 0, next is 4: offset 3, the line end, is still row 0.
    if (offset < next) break;
    at = next;
  }
  return row;
}

std::uint64_t RowsText::clipEnd(std::uint64_t start, std::uint64_t end) const {
  // The result is below start when end or the text's length is.
  return std::min({end, length(), start + kMaxRange});
}

}  // namespace window
