#include "archive/inflate/internal/deflate_tables.h"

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

// A codeword of `len` bits with its bits in the opposite order: codewords
// are sent from their top bit, the bit buffer holds them from the bottom.
unsigned Reversed(unsigned code, unsigned len) {
  return (static_cast<unsigned>(kReversed[code & 0xFF]) << 8 | kReversed[code >> 8]) >> (16 - len);
}

// The builders' common part; `entry` makes the entry of a symbol.
//
// The symbols are sorted by codeword length, which gives the canonical
// codewords in order. The root is built from the shortest codewords up:
// while the codewords of `len` bits are placed, the table is 2^len entries
// long, each codeword at the one entry its bits index; going to len + 1
// bits doubles the table by copying it after itself. Entries of codewords
// longer than the root are left to the subtables.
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

  // end[len]: where the symbols of codewords up to len bits end in `sorted`.
  unsigned end[kMaxCodeLength + 1];
  end[0] = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) end[len] = end[len - 1] + count[len];
  unsigned next[kMaxCodeLength + 1];
  std::copy(end, end + kMaxCodeLength, next + 1);
  std::uint16_t sorted[288];
  for (unsigned s = 0; s < n; ++s)
    if (lengths[s] != 0) sorted[next[lengths[s]]++] = static_cast<std::uint16_t>(s);

  unsigned k = 0;
  unsigned code = 0;
  unsigned size = 2;
  table[0] = table[1] = 0;
  for (unsigned len = 1; len <= rootBits; ++len, code <<= 1) {
    if (len > 1) {
      std::memcpy(table + size, table, size * sizeof *table);
      size <<= 1;
    }
    for (; k < end[len]; ++k, ++code) table[Reversed(code, len)] = entry(sorted[k], len);
  }
  const unsigned total = end[kMaxCodeLength];
  if (k == total) return true;

  // The longer codewords. Those that share a root entry follow one another
  // in canonical order, the longest last; the entry points to a subtable
  // indexed by as many bits as that longest one has past the root.
  const unsigned rootSize = 1u << rootBits;
  const unsigned firstLong = k;
  std::uint16_t reversed[288];
  std::uint8_t length[288];
  for (unsigned len = rootBits + 1; len <= kMaxCodeLength; ++len, code <<= 1)
    for (; k < end[len]; ++k, ++code) {
      reversed[k] = static_cast<std::uint16_t>(Reversed(code, len));
      length[k] = static_cast<std::uint8_t>(len);
    }
  unsigned free = rootSize;
  for (unsigned j = firstLong; j < total; ++j) {
    const unsigned slot = reversed[j] & (rootSize - 1);
    if (j + 1 < total && (reversed[j + 1] & (rootSize - 1)) == slot) continue;
    const unsigned subBits = length[j] - rootBits;
    table[slot] = (free << 16) | kSubtable | (rootBits << 8) | subBits;
    free += 1u << subBits;
  }
  for (unsigned j = firstLong; j < total; ++j) {
    const unsigned r = reversed[j];
    const unsigned len = length[j];
    const std::uint32_t root = table[r & (rootSize - 1)];
    const unsigned subSize = 1u << Total(root);
    const std::uint32_t e = entry(sorted[j], len);
    for (unsigned i = r >> rootBits; i < subSize; i += 1u << (len - rootBits)) table[Value(root) + i] = e;
  }
  return true;
}

}  // namespace

bool BuildLiteralTable(const std::uint8_t* lengths, unsigned n, std::uint32_t* table) {
  return BuildTable(lengths, n, kLitRootBits, table, [](unsigned s, unsigned len) { return LitEntry(s, len); });
}

bool BuildDistanceTable(const std::uint8_t* lengths, unsigned n, std::uint32_t* table) {
  return BuildTable(lengths, n, kDistRootBits, table, [](unsigned s, unsigned len) { return DistEntry(s, len); });
}

bool BuildCodeLengthTable(const std::uint8_t* lengths, std::uint32_t* table) {
  return BuildTable(lengths, 19, kCodeLengthBits, table,
                    [](unsigned s, unsigned len) { return CodeLengthEntry(s, len); });
}

}  // namespace lod::deflate
