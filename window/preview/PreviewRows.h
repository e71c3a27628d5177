// Text and hex dumps of an entry's content, made one row at a time, so that a
// face asks only for the rows on its screen and no text of the whole content
// is ever built. Both keep a view of the bytes, which must outlive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "window/preview/PreviewKind.h"

namespace window {

// The content's lines, each without its line end ("\n" or "\r\n"); a line
// longer than kMaxRowBytes goes on over several rows, cut between characters.
// Tabs are expanded to every eighth column and form feeds shown as spaces.
// Rows are UTF-8. The index keeps one offset for every kIndexStride rows.
class TextRows {
 public:
  static constexpr std::size_t kMaxRowBytes = 4096;
  static constexpr std::size_t kIndexStride = 64;

  TextRows(std::span<const unsigned char> content, TextEncoding encoding);
  std::size_t rowCount() const { return rows_; }
  // Row `i` (< rowCount()).
  std::string row(std::size_t i) const;
  // No row is wider than this many columns (its bytes, a tab counted as
  // eight): how wide a face lets its rows scroll, without making them all.
  std::size_t widestRowColumns() const { return widest_; }

 private:
  // The end of the row that starts at `at` (its line end excluded), and
  // where the next one starts.
  std::pair<std::size_t, std::size_t> rowAt(std::size_t at) const;
  std::size_t rowStart(std::size_t i) const;

  std::span<const unsigned char> bytes_;
  TextEncoding encoding_;
  std::size_t rows_ = 0;
  std::size_t widest_ = 0;
  std::vector<std::size_t> index_;  // the start of rows 0, kIndexStride, ...
  // The last row found, since a face asks for rows in order.
  mutable std::size_t lastRow_ = 0;
  mutable std::size_t lastStart_ = 0;
};

// Sixteen bytes a row: "00000010  4C 4F 44 00 ... 00  LOD.", the offset in
// hex, the bytes in hex with a gap after the eighth, and the bytes read in
// code page 1251, control characters shown as '.'.
class HexRows {
 public:
  static constexpr std::size_t kBytesPerRow = 16;
  // A row's width in characters: the offset, a space, each byte as a space
  // and two digits with one more space after the eighth, two spaces, and
  // each byte as a character.
  static constexpr std::size_t kRowColumns = 8 + 1 + 3 * kBytesPerRow + 1 + 2 + kBytesPerRow;

  explicit HexRows(std::span<const unsigned char> content) : bytes_(content) {}
  std::size_t rowCount() const { return (bytes_.size() + kBytesPerRow - 1) / kBytesPerRow; }
  std::string row(std::size_t i) const;

 private:
  std::span<const unsigned char> bytes_;
};

}  // namespace window
