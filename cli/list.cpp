// list: the catalog as a table or as JSON, written as it is formatted.
//
// Names are formatted from two tables of 256 cells, one per code page 1251
// byte: every byte is one character, so a name's width on screen is its length
// in bytes, and its table cell or JSON string is the cells of its bytes put
// together. Output goes out in blocks, never built whole.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "cli/commands.h"

namespace zorvik::cli {
namespace {

// Whether extract would unpack each entry; unknown for an entry whose bytes
// cannot be read, which extract would fail: also one whose data runs past the
// archive's end.
class PackedQuery {
 public:
  explicit PackedQuery(const std::string& archive) : reader_(archive) {}
  std::optional<bool> IsPacked(std::size_t i) const {
    const lod::TLODCatRec& rec = lod::LODCat[i];
    if (std::uint64_t{rec.Position} + rec.Size > reader_.Size()) return std::nullopt;
    try {
      return lod::IsPackedEntry(reader_, rec);
    } catch (const lod::EInOutError&) {
      return std::nullopt;
    }
  }

 private:
  lod::ArchiveReader reader_;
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

// Output gathered into blocks of about kBlock bytes.
class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out) : out_(out) { buf_.reserve(kBlock + 4096); }
  ~BlockWriter() { Flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  void Put(std::string_view s) { buf_.append(s); }
  void Put(char c) { buf_ += c; }
  void Spaces(std::size_t n) { buf_.append(n, ' '); }
  void Number(std::uint64_t v) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    buf_.append(digits, r.ptr);
  }
  void Name(std::string_view stored, const ByteCells& cells) {
    bool same = true;
    for (const char b : stored) same = same && cells.same[static_cast<unsigned char>(b)];
    if (same) {
      buf_.append(stored);
      return;
    }
    for (const char b : stored) {
      const Cell& c = cells.cell[static_cast<unsigned char>(b)];
      buf_.append(c.bytes, c.size);
    }
  }
  // Ends a record: the block goes out when full.
  void EndRecord() {
    if (buf_.size() >= kBlock) Flush();
  }
  void Flush() {
    if (buf_.empty()) return;
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  std::ostream& out_;
  std::string buf_;
};

std::size_t Digits(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

constexpr const char* kPackedText[] = {"no", "yes", "?"};

void WriteTable(std::ostream& out, const PackedQuery* packed) {
  const lod::TLODCat& cat = lod::LODCat;
  const std::size_t count = cat.size();
  // Column widths: the header's, or the widest value's.
  std::size_t w[4] = {5, 4, 8, 4};  // Index, Name, Position, Size
  if (count > 0) w[0] = std::max(w[0], Digits(count - 1));
  for (std::size_t i = 0; i < count; ++i) {
    w[1] = std::max(w[1], cat.Name(i).size());
    w[2] = std::max(w[2], Digits(cat.Position(i)));
    w[3] = std::max(w[3], Digits(cat.Size(i)));
  }
  BlockWriter o(out);
  const auto right = [&](std::size_t width, std::string_view text) {
    o.Spaces(width - text.size());
    o.Put(text);
  };
  right(w[0], "Index");
  o.Put("  Name");
  o.Spaces(w[1] - 4);
  o.Put("  ");
  right(w[2], "Position");
  o.Put("  ");
  right(w[3], "Size");
  o.Put(packed != nullptr ? "  Packed\n" : "\n");
  const ByteCells& cells = TableCells();
  // Numbers to the right, the name to the left, as a person reads them.
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = cat.Name(i);
    o.Spaces(w[0] - Digits(i));
    o.Number(i);
    o.Put("  ");
    o.Name(name, cells);
    o.Spaces(w[1] - name.size() + 2 + w[2] - Digits(cat.Position(i)));
    o.Number(cat.Position(i));
    o.Spaces(2 + w[3] - Digits(cat.Size(i)));
    o.Number(cat.Size(i));
    if (packed != nullptr) {
      o.Put("  ");
      const std::optional<bool> p = packed->IsPacked(i);
      o.Put(kPackedText[p ? *p : 2]);
    }
    o.Put('\n');
    o.EndRecord();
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
  o.Number(lod::LODCount);
  o.Put(",\n  \"entries\": [");
  const ByteCells& cells = JsonCells();
  // Keys in the JSON library's order, which is alphabetical.
  for (std::size_t i = 0; i < cat.size(); ++i) {
    o.Put(i == 0 ? "\n    {\"index\":" : ",\n    {\"index\":");
    o.Number(i);
    o.Put(",\"name\":\"");
    o.Name(cat.Name(i), cells);
    if (packed != nullptr) {
      const std::optional<bool> p = packed->IsPacked(i);
      o.Put(!p ? "\",\"packed\":null" : *p ? "\",\"packed\":true" : "\",\"packed\":false");
      o.Put(",\"position\":");
    } else {
      o.Put("\",\"position\":");
    }
    o.Number(cat.Position(i));
    o.Put(",\"size\":");
    o.Number(cat.Size(i));
    o.Put('}');
    o.EndRecord();
  }
  o.Put(cat.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

int RunList(const ListArgs& args, Output& io) {
  if (!LoadArchive(args.archive, io.err)) return kFailure;
  std::optional<PackedQuery> packed;
  if (args.longFormat) packed.emplace(args.archive);
  const PackedQuery* p = packed ? &*packed : nullptr;
  if (args.json)
    WriteJson(args.archive, io.out, p);
  else
    WriteTable(io.out, p);
  return kSuccess;
}

}  // namespace zorvik::cli
