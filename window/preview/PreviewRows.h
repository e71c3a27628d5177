// Text and hex dumps of an entry's content, made one row at a time, so that a
// face asks only for the rows on its screen and no text of the whole content
// is ever built. Both keep a view of the bytes, which must outlive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "window/preview/PreviewKind.h"

namespace window {

// At most this much text goes to the clipboard at once: past it a copy is
// cut, between two characters, and the status line says so.
inline constexpr std::size_t kMaxCopyBytes = std::size_t{16} << 20;

// What a copy of rows gives: their text, UTF-8, its lines joined by "\n"
// (the face's clipboard call turns that into the platform's line ends), and
// whether it was cut at kMaxCopyBytes.
struct CopiedText {
  std::string text;
  bool cut = false;
};

// The rows a preview's pane shows as text, whichever dump makes them.
class PaneRows {
 public:
  virtual ~PaneRows() = default;
  virtual std::size_t rowCount() const = 0;
  // Row `i` (< rowCount()) as drawn, UTF-8.
  virtual std::string row(std::size_t i) const = 0;
  // What Ctrl+C copies of rows `first` to `last` (both < rowCount()), at
  // most `limit` bytes.
  virtual CopiedText copied(std::size_t first, std::size_t last, std::size_t limit = kMaxCopyBytes) const = 0;
};

// The content's lines, each without its line end ("\n" or "\r\n"); a line
// longer than kMaxRowBytes goes on over several rows, cut between characters.
// Tabs are expanded to every eighth column and form feeds shown as spaces.
// Rows are UTF-8. The index keeps one offset for every kIndexStride rows.
class TextRows : public PaneRows {
 public:
  static constexpr std::size_t kMaxRowBytes = 4096;
  static constexpr std::size_t kIndexStride = 64;

  TextRows(std::span<const unsigned char> content, TextEncoding encoding);
  std::size_t rowCount() const override { return rows_; }
  // Row `i` (< rowCount()).
  std::string row(std::size_t i) const override;
  // The text of the rows, as the content has it (tabs kept), in UTF-8; a
  // line end is "\n", and a long line that goes on over several rows is
  // copied as one line.
  CopiedText copied(std::size_t first, std::size_t last, std::size_t limit = kMaxCopyBytes) const override;
  // Where row `i` begins and ends in the content (its line end excluded).
  std::pair<std::size_t, std::size_t> bytesOf(std::size_t i) const;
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

// A text's rows wrapped at a width of `columns` characters (a tab already
// spread into spaces, a Cyrillic letter of UTF-8 one character): each drawn
// line is a range of bytes of one row as drawn, broken after the last space
// that fits, or between two characters where no space does. Ctrl+C on
// drawn lines copies the whole rows they belong to. Keeps a view of `rows`.
class WrappedRows : public PaneRows {
 public:
  WrappedRows(const TextRows& rows, std::size_t columns);
  std::size_t rowCount() const override { return lines_.size(); }
  std::string row(std::size_t i) const override;
  CopiedText copied(std::size_t first, std::size_t last, std::size_t limit = kMaxCopyBytes) const override;
  std::size_t columns() const { return columns_; }
  // The row drawn line `i` belongs to, and the first line drawn of row `row`.
  std::size_t sourceRow(std::size_t i) const { return lines_[i].row; }
  std::size_t firstLineOf(std::size_t row) const;
  // The bytes of row sourceRow(i), as drawn, that line `i` shows.
  std::pair<std::size_t, std::size_t> bytesOf(std::size_t i) const;

 private:
  struct Line {
    std::size_t row, start;  // its row, and where it starts in the row as drawn
  };
  const TextRows& rows_;
  std::size_t columns_;
  std::vector<Line> lines_;
};

// Sixteen bytes a row: "00000010  4C 4F 44 00 ... 00  LOD.", the offset in
// hex, the bytes in hex with a gap after the eighth, and the bytes read in
// code page 1251, control characters shown as '.'.
class HexRows : public PaneRows {
 public:
  static constexpr std::size_t kBytesPerRow = 16;
  // A row's width in characters: the offset, a space, each byte as a space
  // and two digits with one more space after the eighth, two spaces, and
  // each byte as a character.
  static constexpr std::size_t kRowColumns = 8 + 1 + 3 * kBytesPerRow + 1 + 2 + kBytesPerRow;

  explicit HexRows(std::span<const unsigned char> content) : bytes_(content) {}
  std::size_t rowCount() const override { return (bytes_.size() + kBytesPerRow - 1) / kBytesPerRow; }
  std::string row(std::size_t i) const override;
  // The rows as drawn, one a line.
  CopiedText copied(std::size_t first, std::size_t last, std::size_t limit = kMaxCopyBytes) const override;

 private:
  std::span<const unsigned char> bytes_;
};

}  // namespace window
