// The deflate decoder's lookup tables: the format of an entry, with a named
// accessor for each of its fields, and the builders of the tables of a
// block's codes. The fast loop and the decoder's careful path read entries
// only through these accessors.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lod::deflate {

// An entry is a 32-bit word:
//   bits 0-5    bits to drop: the codeword with its extra bits (for a
//               subtable pointer: how many bits index the subtable)
//   bit 31      a literal; then bits 8-15 hold its byte
// and otherwise
//   bits 8-11   the codeword's length
//   bit 12      a pointer to a subtable, which starts at the value
//   bit 13      the end of the block
//   bit 14      a symbol the format does not allow (286/287 and 30/31 of the
//               fixed codes)
//   bits 16-30  the value: a length or distance base, a code length
inline constexpr std::uint32_t kSubtable = 1u << 12;
inline constexpr std::uint32_t kEndOfBlock = 1u << 13;
inline constexpr std::uint32_t kInvalid = 1u << 14;
inline constexpr std::uint32_t kLiteral = 1u << 31;

// The bits an entry takes from the stream, or a subtable's index bits. Only
// the low six bits of an entry are these, so an entry may be subtracted
// whole from a bit count that is exact in its low six bits.
constexpr std::uint32_t Total(std::uint32_t e) { return e & 63; }
constexpr std::uint32_t CodeLength(std::uint32_t e) { return (e >> 8) & 15; }
constexpr std::uint32_t Value(std::uint32_t e) { return (e >> 16) & 0x7FFF; }
constexpr bool IsLiteral(std::uint32_t e) { return (e & kLiteral) != 0; }
constexpr bool IsSubtable(std::uint32_t e) { return (e & kSubtable) != 0; }
constexpr bool IsInvalid(std::uint32_t e) { return (e & kInvalid) != 0; }
constexpr bool EndsBlockOrInvalid(std::uint32_t e) { return (e & (kEndOfBlock | kInvalid)) != 0; }
// A literal entry's byte.
constexpr unsigned char LiteralByte(std::uint32_t e) { return static_cast<unsigned char>(e >> 8); }
// For an entry known to be no literal, whose bit 31 is clear: its value is
// all of its top sixteen bits, and where bits 12 and 13 are clear too, its
// codeword's length is bits 8 to 13. Cheaper forms for the fast loop.
constexpr std::uint32_t ValueOfNonLiteral(std::uint32_t e) { return e >> 16; }
constexpr std::uint32_t CodeLengthOfSymbol(std::uint32_t e) { return (e >> 8) & 63; }

constexpr std::uint64_t Mask(unsigned n) { return (std::uint64_t{1} << n) - 1; }

inline constexpr unsigned kLitRootBits = 11;
inline constexpr unsigned kDistRootBits = 8;
inline constexpr unsigned kCodeLengthBits = 7;
inline constexpr unsigned kMaxCodeLength = 15;
// Root table plus the largest the subtables can take: each codeword longer
// than the root has at most one subtable of at most 2^(15 - root) entries.
inline constexpr std::size_t kLitTableSize = (1u << kLitRootBits) + 288 * (1u << (15 - kLitRootBits));
inline constexpr std::size_t kDistTableSize = (1u << kDistRootBits) + 32 * (1u << (15 - kDistRootBits));
inline constexpr std::size_t kCodeLengthTableSize = 1u << kCodeLengthBits;

// The order in which a dynamic block sends its code length code's lengths.
inline constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// Each builds the table of the canonical code with these codeword lengths.
// False unless the code is complete: an over-subscribed or incomplete code,
// a code of one codeword and a code of none are all refused.
// Literal/length code: `n` lengths, n <= 288.
bool BuildLiteralTable(const std::uint8_t* lengths, unsigned n, std::uint32_t* table);
// Distance code: `n` lengths, n <= 32.
bool BuildDistanceTable(const std::uint8_t* lengths, unsigned n, std::uint32_t* table);
// Code length code: 19 lengths.
bool BuildCodeLengthTable(const std::uint8_t* lengths, std::uint32_t* table);

// Looks the next codeword up; `bits` holds at least 15 of the stream's bits
// or the result's codeword length is checked by the caller.
inline std::uint32_t Lookup(const std::uint32_t* table, unsigned rootBits, std::uint64_t bits) {
  std::uint32_t e = table[bits & Mask(rootBits)];
  if ((e & (kLiteral | kSubtable)) == kSubtable) e = table[Value(e) + ((bits >> rootBits) & Mask(Total(e)))];
  return e;
}

// The value of a length or distance entry: its base plus its extra bits.
inline unsigned WithExtra(std::uint32_t e, std::uint64_t bits) {
  return Value(e) + static_cast<unsigned>((bits & Mask(Total(e))) >> CodeLength(e));
}

}  // namespace lod::deflate
