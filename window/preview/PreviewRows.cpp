/*
 * Makes rows of text, wrapped text or hex on demand from content that stays as bytes. The TextRows
 * constructor walks the content once and keeps sparse offsets; after that rowStart finds where a
 * row begins, rowAt where it ends, and only then is text made. WrappedRows keeps where each drawn
 * line starts and has its TextRows make the row again for each line. Const lookups move a
 * remembered position, so one TextRows must not be used from two threads at once.
 */
#include "window/preview/PreviewRows.h"

#include <algorithm>
#include <cstring>

#include "archive/codepage.h"

namespace window {

namespace {

constexpr std::size_t kTabWidth = 8;

bool Continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// Appends `piece` to `copy` while it stays within `limit` bytes; past that,
// as much of it as ends between two characters, and marks the copy cut.
// False once cut.
bool Append(CopiedText& copy, std::string_view piece, std::size_t limit) {
  if (copy.text.size() + piece.size() <= limit) {
    copy.text += piece;
    return true;
  }
  // With 3 bytes copied, a limit of 5 and the piece 61 D0 B6, room starts at 2, points at B6 and
  // steps back to 1, so only the 61 goes in.
  std::size_t room = limit - copy.text.size();
  while (room > 0 && room < piece.size() && Continuation(static_cast<unsigned char>(piece[room]))) --room;
  copy.text += piece.substr(0, room);
  copy.cut = true;
  return false;
}

}  // namespace

TextRows::TextRows(std::span<const unsigned char> content, TextEncoding encoding)
    : bytes_(content), encoding_(encoding) {
  for (std::size_t at = 0; at < bytes_.size();) {
    if (rows_ % kIndexStride == 0) index_.push_back(at);
    ++rows_;
    // rowAt moves on by at least one byte, which is what ends this loop.
    const auto [end, next] = rowAt(at);
    // A tab takes up to kTabWidth columns, any other byte at most one.
    const auto tabs = static_cast<std::size_t>(
        std::count(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(end), '\t'));
    widest_ = std::max(widest_, end - at + tabs * (kTabWidth - 1));
    at = next;
  }
}

std::pair<std::size_t, std::size_t> TextRows::rowAt(std::size_t at) const {
  const std::size_t n = bytes_.size();
  // A line end right after a full row still ends that row, "\r\n" as well
  // as "\n".
  const std::size_t window = std::min(kMaxRowBytes + 2, n - at);
  const void* nl = std::memchr(bytes_.data() + at, '\n', window);
  if (nl != nullptr) {
    const std::size_t end = static_cast<const unsigned char*>(nl) - bytes_.data();
    // The test end > at keeps an empty line from looking at a byte of the row before.
    const std::size_t shown = end > at && bytes_[end - 1] == '\r' ? end - 1 : end;
    if (shown - at <= kMaxRowBytes) return {shown, end + 1};
  }
  if (n - at <= kMaxRowBytes) return {n, n};
  // A long line goes on in the next row, cut between two characters.
  std::size_t cut = at + kMaxRowBytes;
  // Stopping at at + 1 keeps the row from being empty when broken input is one long run of
  // continuation bytes.
  if (encoding_ == TextEncoding::kUtf8)
    while (cut > at + 1 && Continuation(bytes_[cut])) --cut;
  return {cut, cut};
}

std::size_t TextRows::rowStart(std::size_t i) const {
  std::size_t row = i / kIndexStride * kIndexStride;
  std::size_t at = index_[i / kIndexStride];
  // For row 200 the index gives row 192; if row 198 was found last, the walk takes two steps
  // instead of eight. A row before lastRow_ is found from the index again.
  if (lastRow_ <= i && lastRow_ > row) {
    row = lastRow_;
    at = lastStart_;
  }
  for (; row < i; ++row) at = rowAt(at).second;
  lastRow_ = i;
  lastStart_ = at;
  return at;
}

std::pair<std::size_t, std::size_t> TextRows::bytesOf(std::size_t i) const {
  const std::size_t start = rowStart(i);
  return {start, rowAt(start).first};
}

CopiedText TextRows::copied(std::size_t first, std::size_t last, std::size_t limit) const {
  CopiedText copy;
  std::size_t at = rowStart(first);
  for (std::size_t i = first; i <= last && i < rows_; ++i) {
    const auto [end, next] = rowAt(at);
    // A row that carries on a long line has no '\n' before it, so it is joined straight to the
    // last.
    if (i > first && at > 0 && bytes_[at - 1] == '\n' && !Append(copy, "\n", limit)) return copy;
    const std::string_view line(reinterpret_cast<const char*>(bytes_.data()) + at, end - at);
    const std::string text = encoding_ == TextEncoding::kCp1251 ? lod::Cp1251ToUtf8(line) : std::string(line);
    if (!Append(copy, text, limit)) return copy;
    at = next;
  }
  return copy;
}

std::string TextRows::row(std::size_t i) const {
  const std::size_t start = rowStart(i);
  const std::size_t end = rowAt(start).first;
  std::string text;
  text.reserve(end - start);
  std::size_t column = 0;
  for (std::size_t k = start; k < end; ++k) {
    const unsigned char c = bytes_[k];
    if (c == '\t') {
      // At column 3 a tab makes 5 spaces, at column 8 a full 8.
      const std::size_t spaces = kTabWidth - column % kTabWidth;
      text.append(spaces, ' ');
      column += spaces;
      continue;
    }
    if (encoding_ == TextEncoding::kCp1251 && c >= 0x80) {
      text += lod::Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
    } else {
      text += c == '\f' || c == '\r' ? ' ' : static_cast<char>(c);
    }
    // In code page 1251 the bytes 80 to BF are characters of their own and must move the column.
    if (!Continuation(c) || encoding_ == TextEncoding::kCp1251) ++column;
  }
  return text;
}

CopiedText HexRows::copied(std::size_t first, std::size_t last, std::size_t limit) const {
  CopiedText copy;
  for (std::size_t i = first; i <= last && i < rowCount(); ++i)
    if ((i > first && !Append(copy, "\n", limit)) || !Append(copy, row(i), limit)) break;
  return copy;
}

// With zero columns the test for a full line would match before the first character and never
// again, so nothing would wrap.
WrappedRows::WrappedRows(const TextRows& rows, std::size_t columns) : rows_(rows), columns_(std::max<std::size_t>(1, columns)) {
  for (std::size_t r = 0; r < rows.rowCount(); ++r) {
    const std::string text = rows.row(r);
    std::size_t start = 0;
    // Pushed even for an empty row, so each row has a line and lines_ stays sorted by row, as
    // firstLineOf needs.
    lines_.push_back({r, 0});
    // Walk the characters; a line full, break after its last space or here.
    std::size_t count = 0, lastSpace = std::string::npos;
    for (std::size_t k = start; k < text.size(); ++k) {
      if (Continuation(static_cast<unsigned char>(text[k]))) continue;
      if (count == columns_) {
        // With 8 columns "hello big world" is full at the 'g': the cut goes to 6, after the space,
        // and "bi", already walked, is counted again, so the new line goes on from 2.
        const std::size_t cut = lastSpace != std::string::npos ? lastSpace + 1 : k;
        lines_.push_back({r, cut});
        start = cut;
        count = 0;
        lastSpace = std::string::npos;
        for (std::size_t j = cut; j < k; ++j)
          if (!Continuation(static_cast<unsigned char>(text[j]))) ++count;
      }
      if (text[k] == ' ') lastSpace = k;
      ++count;
    }
  }
}

std::pair<std::size_t, std::size_t> WrappedRows::bytesOf(std::size_t i) const {
  const std::size_t end = i + 1 < lines_.size() && lines_[i + 1].row == lines_[i].row
                              ? lines_[i + 1].start
                              : rows_.row(lines_[i].row).size();
  return {lines_[i].start, end};
}

std::string WrappedRows::row(std::size_t i) const {
  const auto [start, end] = bytesOf(i);
  return rows_.row(lines_[i].row).substr(start, end - start);
}

std::size_t WrappedRows::firstLineOf(std::size_t row) const {
  const auto at = std::lower_bound(lines_.begin(), lines_.end(), row,
                                   [](const Line& line, std::size_t r) { return line.row < r; });
  return static_cast<std::size_t>(at - lines_.begin());
}

CopiedText WrappedRows::copied(std::size_t first, std::size_t last, std::size_t limit) const {
  return rows_.copied(lines_[first].row, lines_[last].row, limit);
}

std::string HexRows::row(std::size_t i) const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t at = i * kBytesPerRow;
  // Only the last row can be short; i must be below rowCount(), or the subtraction wraps round.
  const std::size_t n = std::min(kBytesPerRow, bytes_.size() - at);
  std::string text;
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(at >> shift) & 0xf];
  text += ' ';
  for (std::size_t k = 0; k < kBytesPerRow; ++k) {
    text += k == kBytesPerRow / 2 ? "  " : " ";
    if (k < n) {
      text += kDigits[bytes_[at + k] >> 4];
      text += kDigits[bytes_[at + k] & 0xf];
    } else {
      // Blank pairs keep the characters of a short last row in their column.
      text += "  ";
    }
  }
  text += "  ";
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned char c = bytes_[at + k];
    // 0x98 has no character in code page 1251.
    if (c < 0x20 || c == 0x7f || c == 0x98)
      text += '.';
    else
      text += lod::Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
  }
  return text;
}

}  // namespace window
