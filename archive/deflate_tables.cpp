#include "archive/internal/deflate_tables.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lod::deflate {
namespace {

// The symbols' meanings, without their codeword lengths.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                         33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Each byte with its bits in the opposite order.
constexpr auto kReversed = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0; i < 8; ++i) table[b] |= static_cast<std::uint8_t>(((b >> i) & 1u) << (7 - i));
  return table;
}();

// The entry of a symbol whose codeword is `len` bits long.
constexpr std::uint32_t Entry(std::uint32_t value, unsigned len, unsigned extra) {
  return (value << 16) | (len << 8) | (len + extra);
}
std::uint32_t LitEntry(unsigned sym, unsigned len) {
  if (sym < 256) return kLiteral | (sym << 8) | len;
  if (sym == 256) return kEndOfBlock | Entry(0, len, 0);
  if (sym < 286) return Entry(kLengthBase[sym - 257], len, kLengthExtra[sym - 257]);
  return kInvalid | Entry(0, len, 0);
}
std::uint32_t DistEntry(unsigned sym, unsigned len) {
  if (sym < 30) return Entry(kDistBase[sym], len, kDistExtra[sym]);
  return kInvalid | Entry(0, len, 0);
}
std::uint32_t CodeLengthEntry(unsigned sym, unsigned len) { return Entry(sym, len, 0); }

// The builders' common part; `entry` makes the entry of a symbol.
template <class MakeEntry>
bool BuildTable(const std::uint8_t* lengths, unsigned n, unsigned rootBits, std::uint32_t* table,
                MakeEntry entry) {
  unsigned count[kMaxCodeLength + 1] = {};
  for (unsigned s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  int left = 1;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    left = (left << 1) - static_cast<int>(count[len]);
    if (left < 0) return false;
  }
  if (left != 0) return false;

  unsigned next[kMaxCodeLength + 2] = {};
  unsigned code = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  const unsigned rootSize = 1u << rootBits;
  std::uint16_t reversed[320];
  std::uint8_t longest[1u << kLitRootBits];
  bool anyLong = false;
  for (unsigned s = 0; s < n; ++s) {
    const unsigned len = lengths[s];
    if (len == 0) continue;
    const unsigned c = next[len]++;
    // Codewords are sent from their top bit; the bit buffer holds them from the bottom.
    const unsigned r = (static_cast<unsigned>(kReversed[c & 0xFF]) << 8 | kReversed[c >> 8]) >> (16 - len);
    reversed[s] = static_cast<std::uint16_t>(r);
    if (len <= rootBits) {
      const std::uint32_t e = entry(s, len);
      for (unsigned i = r; i < rootSize; i += 1u << len) table[i] = e;
    } else {
      if (!anyLong) std::memset(longest, 0, rootSize);
      anyLong = true;
      std::uint8_t& l = longest[r & (rootSize - 1)];
      l = static_cast<std::uint8_t>(std::max<unsigned>(l, len));
    }
  }
  if (!anyLong) return true;
  unsigned free = rootSize;
  for (unsigned i = 0; i < rootSize; ++i) {
    if (longest[i] == 0) continue;
    const unsigned subBits = longest[i] - rootBits;
    table[i] = (free << 16) | kSubtable | (rootBits << 8) | subBits;
    free += 1u << subBits;
  }
  for (unsigned s = 0; s < n; ++s) {
    const unsigned len = lengths[s];
    if (len <= rootBits) continue;
    const unsigned r = reversed[s];
    const std::uint32_t root = table[r & (rootSize - 1)];
    const unsigned subSize = 1u << Total(root);
    const std::uint32_t e = entry(s, len);
    for (unsigned i = r >> rootBits; i < subSize; i += 1u << (len - rootBits)) table[Value(root) + i] = e;
  }
  return true;
}

// Where a literal's codeword leaves room in the root for the next one, and
// that one is a literal too, the entry gives both. The next codeword is
// looked up at i >> len, below i, so going down the table reads only entries
// not yet paired.
void PairLiterals(std::uint32_t* table) {
  for (unsigned i = (1u << kLitRootBits); i-- > 0;) {
    const std::uint32_t e = table[i];
    if (!IsLiteral(e)) continue;
    const unsigned len = Total(e);
    const std::uint32_t next = table[i >> len];
    if (!IsLiteral(next) || len + Total(next) > kLitRootBits) continue;
    const std::uint32_t bytes = (LiteralBytes(e) & 0xFF) | (LiteralBytes(next) & 0xFF) << 8;
    table[i] = kLiteral | kTwoLiterals | bytes << 8 | (len + Total(next));
  }
}

}  // namespace

bool BuildLiteralTable(const std::uint8_t* lengths, unsigned n, std::uint32_t* table) {
  if (!BuildTable(lengths, n, kLitRootBits, table, LitEntry)) return false;
  PairLiterals(table);
  return true;
}

bool BuildDistanceTable(const std::uint8_t* lengths, unsigned n, std::uint32_t* table) {
  return BuildTable(lengths, n, kDistRootBits, table, DistEntry);
}

bool BuildCodeLengthTable(const std::uint8_t* lengths, std::uint32_t* table) {
  return BuildTable(lengths, 19, kCodeLengthBits, table, CodeLengthEntry);
}

}  // namespace lod::deflate
