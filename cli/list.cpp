// list: the catalog as a table or as JSON, written as it is formatted.
//
// Names are formatted from two tables of 256 cells, one per code page 1251
// byte: every byte is one character, so a name's width on screen is its length
// in bytes, and its table cell or JSON string is the cells of its bytes put
// together. Output goes out in blocks, never built whole.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "cli/commands.h"

namespace zorvik::cli {
namespace {

// Whether extract would unpack each entry; unknown for an entry whose bytes
// cannot be read, which extract would fail: also one whose data runs past the
// archive's end. Every entry is asked before the first line goes out, and
// the archive is checked against a change once after the last read: an
// answer read from bytes that changed meanwhile is never shown.
class PackedQuery {
 public:
  // Reads every entry's answer; raises EInOutError kArchiveChanged when the
  // archive was written to since it was opened.
  explicit PackedQuery(const lod::ArchiveReader& reader) {
    answers_.reserve(lod::LODCat.size());
    for (std::size_t i = 0; i < lod::LODCat.size(); ++i) answers_.push_back(Ask(reader, lod::LODCat[i]));
    reader.File().CheckUnchanged();
  }
  std::optional<bool> IsPacked(std::size_t i) const {
    if (answers_[i] == kUnknown) return std::nullopt;
    return answers_[i] == kYes;
  }

 private:
  enum Answer : unsigned char { kNo, kYes, kUnknown };
  static Answer Ask(const lod::ArchiveReader& reader, const lod::TLODCatRec& rec) {
    if (std::uint64_t{rec.Position} + rec.Size > reader.Size()) return kUnknown;
    try {
      return lod::IsPackedEntry(reader, rec) ? kYes : kNo;
    } catch (const lod::EInOutError&) {
      return kUnknown;
    }
  }
  std::vector<Answer> answers_;
};

// What one stored byte becomes: at most a few bytes of UTF-8 or an escape.
struct Cell {
  char bytes[7];
  unsigned char size;
};
// The cells of the 256 bytes, and for each byte whether its cell is the byte
// itself, so that a name of such bytes alone is copied whole.
struct ByteCells {
  std::array<Cell, 256> cell;
  std::array<bool, 256> same;
};

ByteCells MakeCells(std::string (*make)(unsigned char)) {
  ByteCells c{};
  for (int b = 0; b < 256; ++b) {
    const std::string text = make(static_cast<unsigned char>(b));
    c.cell[b].size = static_cast<unsigned char>(text.size());
    text.copy(c.cell[b].bytes, sizeof c.cell[b].bytes);
    c.same[b] = text.size() == 1 && static_cast<unsigned char>(text[0]) == b;
  }
  return c;
}

std::string Decoded(unsigned char b) { return lod::Cp1251ToUtf8(std::string(1, static_cast<char>(b))); }

// What each byte of a stored name shows as in the table.
const ByteCells& TableCells() {
  static const ByteCells cells = MakeCells([](unsigned char b) { return Printable(Decoded(b)); });
  return cells;
}

// JSON string contents for a decoded character, escaped exactly as the JSON
// library writes it (short escapes where JSON has them, "\u00XX" in lower case
// for the other controls, everything else as UTF-8).
std::string JsonEscaped(const std::string& utf8) {
  std::string out;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

const ByteCells& JsonCells() {
  static const ByteCells cells = MakeCells([](unsigned char b) { return JsonEscaped(Decoded(b)); });
  return cells;
}

char* Copy(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}
char* Spaces(char* p, std::size_t n) {
  std::memset(p, ' ', n);
  return p + n;
}

// Output formatted straight into one block of memory, which goes out whenever
// it holds kBlock bytes or more. A caller asks for room for a whole record
// first, so the hot loop writes through a plain pointer without a check per
// byte or a call per field.
class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out) : out_(out) {}
  ~BlockWriter() { Flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Where the next n bytes go; the caller writes at most n and then calls
  // Advance() with the end of what it wrote.
  char* Room(std::size_t n) {
    if (used_ + n > capacity_) Grow(n);
    return buf_.get() + used_;
  }
  void Advance(char* end) {
    used_ = static_cast<std::size_t>(end - buf_.get());
    if (used_ >= kBlock) Flush();
  }
  void Put(std::string_view s) { Advance(Copy(Room(s.size()), s)); }
  void Flush() {
    if (used_ == 0) return;
    out_.write(buf_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  void Grow(std::size_t n) {
    Flush();
    if (n + kBlock <= capacity_) return;
    capacity_ = n + kBlock;
    buf_ = std::make_unique_for_overwrite<char[]>(capacity_);
  }
  std::ostream& out_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0, capacity_ = 0;
};

// The most a stored byte's cell takes.
constexpr std::size_t kMaxCell = sizeof Cell::bytes;

// Writes a name's cells at p, returning the end. A name whose every byte is
// its own cell (any plain ASCII name) is copied as it is.
char* PutName(char* p, std::string_view stored, const ByteCells& cells) {
  bool same = true;
  for (const char b : stored) same &= cells.same[static_cast<unsigned char>(b)];
  if (same) return Copy(p, stored);
  for (const char b : stored) {
    const Cell& c = cells.cell[static_cast<unsigned char>(b)];
    std::memcpy(p, c.bytes, kMaxCell);  // the cell's unused bytes are overwritten next
    p += c.size;
  }
  return p;
}

// "00" to "99", for writing numbers two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Writes v in decimal so that its last digit lies just before `end`, and
// returns where its first digit went.
char* DigitsBefore(char* end, std::uint64_t v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (v % 100)], 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * v], 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

std::size_t Digits(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

// v right-aligned in a field of `width` columns (at least its digits).
char* RightAligned(char* p, std::size_t width, std::uint64_t v) {
  char* const end = p + width;
  Spaces(p, static_cast<std::size_t>(DigitsBefore(end, v) - p));
  return end;
}

// v as it is, at p.
char* Decimal(char* p, std::uint64_t v) {
  char digits[20];
  char* const first = DigitsBefore(digits + sizeof digits, v);
  const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(p, first, n);
  return p + n;
}

constexpr const char* kPackedText[] = {"no", "yes", "?"};

void WriteTable(std::ostream& out, const PackedQuery* packed) {
  const lod::TLODCat& cat = lod::LODCat;
  const std::size_t count = cat.size();
  // Column widths: the header's, or the widest value's, from one pass that
  // finds the longest name and the largest numbers.
  std::size_t w[4] = {5, 4, 8, 4};  // Index, Name, Position, Size
  std::size_t longest = 0;
  std::uint32_t maxPosition = 0, maxSize = 0;
  for (std::size_t i = 0; i < count; ++i) {
    longest = std::max(longest, cat.Name(i).size());
    maxPosition = std::max(maxPosition, cat.Position(i));
    maxSize = std::max(maxSize, cat.Size(i));
  }
  if (count > 0) {
    w[0] = std::max(w[0], Digits(count - 1));
    w[1] = std::max(w[1], longest);
    w[2] = std::max(w[2], Digits(maxPosition));
    w[3] = std::max(w[3], Digits(maxSize));
  }
  BlockWriter o(out);
  {
    char* p = o.Room(w[0] + w[1] + w[2] + w[3] + 32);
    p = Spaces(p, w[0] - 5);
    p = Copy(p, "Index  Name");
    p = Spaces(p, w[1] - 4 + 2 + w[2] - 8);
    p = Copy(p, "Position  ");
    p = Spaces(p, w[3] - 4);
    p = Copy(p, packed != nullptr ? "Size  Packed\n" : "Size\n");
    o.Advance(p);
  }
  const ByteCells& cells = TableCells();
  // The most one row can take: every field at its width, the name at its
  // longest cells, the separators and "  yes\n".
  const std::size_t row = w[0] + w[1] * kMaxCell + w[2] + w[3] + 16;
  // Numbers to the right, the name to the left, as a person reads them.
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = cat.Name(i);
    char* p = o.Room(row);
    p = RightAligned(p, w[0], i);
    p = Spaces(p, 2);
    p = PutName(p, name, cells);
    p = RightAligned(p, w[1] - name.size() + 2 + w[2], cat.Position(i));
    p = RightAligned(p, 2 + w[3], cat.Size(i));
    if (packed != nullptr) {
      const std::optional<bool> is = packed->IsPacked(i);
      p = Spaces(p, 2);
      p = Copy(p, kPackedText[is ? *is : 2]);
    }
    *p++ = '\n';
    o.Advance(p);
  }
}

// One object, written entry by entry. The archive path goes through the JSON
// library: it can hold bytes that are not UTF-8, which become U+FFFD instead
// of stopping the writer.
void WriteJson(const std::string& archive, std::ostream& out, const PackedQuery* packed) {
  using nlohmann::json;
  const lod::TLODCat& cat = lod::LODCat;
  BlockWriter o(out);
  o.Put("{\n  \"archive\": ");
  o.Put(json(archive).dump(-1, ' ', false, json::error_handler_t::replace));
  o.Put(",\n  \"count\": ");
  o.Advance(Decimal(o.Room(20), lod::LODCount));
  o.Put(",\n  \"entries\": [");
  const ByteCells& cells = JsonCells();
  // Keys in the JSON library's order, which is alphabetical.
  for (std::size_t i = 0; i < cat.size(); ++i) {
    const std::string_view name = cat.Name(i);
    char* p = o.Room(name.size() * kMaxCell + 128);
    p = Copy(p, i == 0 ? "\n    {\"index\":" : ",\n    {\"index\":");
    p = Decimal(p, i);
    p = Copy(p, ",\"name\":\"");
    p = PutName(p, name, cells);
    if (packed != nullptr) {
      const std::optional<bool> is = packed->IsPacked(i);
      p = Copy(p, !is ? "\",\"packed\":null" : *is ? "\",\"packed\":true" : "\",\"packed\":false");
      p = Copy(p, ",\"position\":");
    } else {
      p = Copy(p, "\",\"position\":");
    }
    p = Decimal(p, cat.Position(i));
    p = Copy(p, ",\"size\":");
    p = Decimal(p, cat.Size(i));
    *p++ = '}';
    o.Advance(p);
  }
  o.Put(cat.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

int RunList(const ListArgs& args, Output& io) {
  const std::unique_ptr<lod::ArchiveReader> archive = LoadArchive(args.archive, io.err);
  if (!archive) return kFailure;
  std::optional<PackedQuery> packed;
  try {
    if (args.longFormat) packed.emplace(*archive);
  } catch (...) {
    WriteError(io.err, ErrorText(std::current_exception()));
    return kFailure;
  }
  const PackedQuery* p = packed ? &*packed : nullptr;
  if (args.json)
    WriteJson(args.archive, io.out, p);
  else
    WriteTable(io.out, p);
  return kSuccess;
}

}  // namespace zorvik::cli
