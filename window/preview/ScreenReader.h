// What a screen reader hears of a preview: the pane's name, and the rows of
// text or hex as one text, its lines joined by line ends, located without
// ever being made whole. Both faces take their accessible texts from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "window/preview/PreviewKind.h"
#include "window/preview/PreviewPane.h"

namespace window {

// The name the program gives an image format: "BMP", "PNG", "JPEG", "GIF",
// "ICO", "PCX"; empty for kNone.
const char* FormatName(ImageFormat format);

// A picture as a screen reader names it: its format, its declared size and
// its source's bits per pixel, "PNG, 2 x 3, 64 бит" (a 16-bit RGBA PNG).
std::string PictureName(const Classification& image);

// The pane's accessible name: the picture's name for a picture shown as one,
// else (text, hex, a picture that fell back to hex) the window's title.
std::string PaneName(const Preview& preview, Shown shown);

// Rows as one text, row after row with one line end between them, measured
// in the face's own characters. Locating an offset makes at most kStride
// rows' lengths (and the face's text of a range at most kMaxRange
// characters), whatever the rows' count; the first use makes every row's
// length once, to index each kStride-th row's start, unless all rows but the
// last are alike.
class RowsText {
 public:
  static constexpr std::size_t kStride = 64;
  // The most characters a face hands out of one range.
  static constexpr std::size_t kMaxRange = 64 * 1024;

  // `rows` rows, row `i` being `length(i)` characters long. With `uniform`
  // set, every row but the last is that long, and the index is arithmetic.
  RowsText(std::size_t rows, std::function<std::size_t(std::size_t)> length, std::size_t uniform = 0);

  std::size_t rowCount() const { return rows_; }
  // The whole text's length: the rows and the line ends between them.
  std::uint64_t length() const;
  // Where row `row` (< rowCount()) starts.
  std::uint64_t rowStart(std::size_t row) const;
  // Row `row`'s length.
  std::size_t rowLength(std::size_t row) const { return length_(row); }
  // The row that holds `offset`: a line end belongs to the row it ends, and
  // the text's end to the last row. 0 for no rows.
  std::size_t rowAt(std::uint64_t offset) const;
  // `end` kept within the text and at most kMaxRange past `start`.
  std::uint64_t clipEnd(std::uint64_t start, std::uint64_t end) const;

 private:
  void index() const;

  std::size_t rows_;
  std::function<std::size_t(std::size_t)> length_;
  std::size_t uniform_;
  // The start of rows 0, kStride, 2 * kStride, ..., and the text's length
  // last; made on first use.
  mutable std::vector<std::uint64_t> starts_;
};

}  // namespace window
