#include "archive/internal/deflate_decoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZORVIK_ADLER_SSE2 1
#endif

namespace lod {
namespace {

// Input is asked of the source a piece at a time into a buffer with this much
// room to spare; the fast loop runs while this much input is at hand, enough
// for two word-sized refills of the bit buffer.
constexpr std::size_t kInMargin = 32;
// The fast loop runs while a longest match (258 bytes) plus the overshoot of
// its copies (up to 31 bytes) fits in the piece.
constexpr std::size_t kOutMargin = 258 + 32 + 16;

// Decoding tables. An entry is a 32-bit word:
//   bits 0-5    bits to drop: the codeword with its extra bits (for a
//               subtable pointer: how many bits index the subtable)
//   bit 31      literals; then bits 8-15 hold the first, and with bit 30 set
//               bits 16-23 a second one whose codeword follows at once
// and otherwise
//   bits 8-11   the codeword's length
//   bit 12      a pointer to a subtable, which starts at the value
//   bit 13      the end of the block
//   bit 14      a symbol the format does not allow (286/287 and 30/31 of the
//               fixed codes)
//   bits 16-30  the value: a length or distance base, a code length
constexpr std::uint32_t kSubtable = 1u << 12;
constexpr std::uint32_t kEndOfBlock = 1u << 13;
constexpr std::uint32_t kInvalid = 1u << 14;
constexpr std::uint32_t kLiteral = 1u << 31;
constexpr std::uint32_t kTwoLiterals = 1u << 30;

constexpr std::uint32_t Total(std::uint32_t e) { return e & 63; }
constexpr std::uint32_t CodeLength(std::uint32_t e) { return (e >> 8) & 15; }
constexpr std::uint32_t Value(std::uint32_t e) { return (e >> 16) & 0x7FFF; }
constexpr bool IsLiteral(std::uint32_t e) { return (e & kLiteral) != 0; }
constexpr std::uint64_t Mask(unsigned n) { return (std::uint64_t{1} << n) - 1; }

constexpr unsigned kLitRootBits = 11;
constexpr unsigned kDistRootBits = 8;
constexpr unsigned kCodeLengthBits = 7;
constexpr unsigned kMaxCodeLength = 15;
// Root table plus the largest the subtables can take: each codeword longer
// than the root has at most one subtable of at most 2^(15 - root) entries.
constexpr std::size_t kLitTableSize = (1u << kLitRootBits) + 288 * (1u << (15 - kLitRootBits));
constexpr std::size_t kDistTableSize = (1u << kDistRootBits) + 32 * (1u << (15 - kDistRootBits));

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
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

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

// Builds the table of the canonical code with these codeword lengths.
// False unless the code is complete: an over-subscribed or incomplete code,
// a code of one codeword and a code of none are all refused here.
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
    if (!(e & kLiteral)) continue;
    const unsigned len = e & 63;
    const std::uint32_t next = table[i >> len];
    if (!(next & kLiteral) || len + (next & 63) > kLitRootBits) continue;
    table[i] = kLiteral | kTwoLiterals | (e & 0xFF00) | ((next & 0xFF00) << 8) | (len + (next & 63));
  }
}

std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((v >> (8 * i)) & 0xFF) << (56 - 8 * i);
    v = r;
  }
  return v;
}

void Copy8(unsigned char* dst, const unsigned char* src) {
  std::uint64_t v;
  std::memcpy(&v, src, 8);
  std::memcpy(dst, &v, 8);
}

// Sixteen bytes that do not overlap their copy.
void Copy16(unsigned char* dst, const unsigned char* src) {
  unsigned char v[16];
  std::memcpy(v, src, 16);
  std::memcpy(dst, v, 16);
}

// Looks the next codeword up; `bits` holds at least 15 of the stream's bits
// or the result's codeword length is checked by the caller.
inline std::uint32_t Lookup(const std::uint32_t* table, unsigned rootBits, std::uint64_t bits) {
  std::uint32_t e = table[bits & Mask(rootBits)];
  if ((e & (kLiteral | kSubtable)) == kSubtable) e = table[Value(e) + ((bits >> rootBits) & Mask(Total(e)))];
  return e;
}

// Writes the one or two literals of entry `e`; returns how many.
inline unsigned PutLiterals(unsigned char* op, std::uint32_t e) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint16_t two = static_cast<std::uint16_t>(e >> 8);
    std::memcpy(op, &two, 2);
  } else {
    op[0] = static_cast<unsigned char>(e >> 8);
    op[1] = static_cast<unsigned char>(e >> 16);
  }
  return 1 + ((e >> 30) & 1);
}

// The value of a length or distance entry: its base plus its extra bits.
inline unsigned WithExtra(std::uint32_t e, std::uint64_t bits) {
  return Value(e) + static_cast<unsigned>((bits & Mask(Total(e))) >> CodeLength(e));
}

// Copies a match of `len` bytes from `dist` bytes back; may write up to 31
// bytes past the match, which later output overwrites.
inline void CopyMatch(unsigned char* op, unsigned dist, unsigned len) {
  unsigned char* const end = op + len;
  const unsigned char* src = op - dist;
  if (dist >= 16) {
    // Most matches are short: two steps of sixteen bytes, then a loop.
    Copy16(op, src);
    Copy16(op + 16, src + 16);
    for (op += 32, src += 32; op < end; op += 16, src += 16) Copy16(op, src);
  } else if (dist >= 8) {
    do {
      Copy8(op, src);
      Copy8(op + 8, src + 8);
      op += 16;
      src += 16;
    } while (op < end);
  } else if (dist == 1) {
    const std::uint64_t v = 0x0101010101010101ull * op[-1];
    do {
      std::memcpy(op, &v, 8);
      std::memcpy(op + 8, &v, 8);
      op += 16;
    } while (op < end);
  } else {
    // The first eight bytes one at a time; after them the pattern repeats at
    // the multiple of its period that is at least a word.
    static constexpr unsigned char kPeriod[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    for (int i = 0; i < 8; ++i) op[i] = op[i - static_cast<int>(dist)];
    const unsigned period = kPeriod[dist];
    for (op += 8; op < end; op += 8) Copy8(op, op - period);
  }
}

enum CodesResult { kMore, kBlockEnd, kRefused };

// The fast loop's state: where it reads and writes, the bit buffer, and the
// limits up to which it needs no checks.
struct FastRun {
  const unsigned char* ip;
  unsigned char* op;
  std::uint64_t bits;
  unsigned count;
  const unsigned char* ilimit;
  unsigned char* olimit;
  const unsigned char* history;
  const std::uint32_t* lit;
  const std::uint32_t* dist;
};

// The body of the fast loop, compiled once for every processor and once more
// where the processor has BMI2's shifts and masks.
//
// `count` is kept exact in its low six bits only: a symbol's whole entry is
// subtracted from it, and the entry's low byte is the bits the symbol takes,
// so the bits above are left to wrap as they will. Shifts use only the low
// six bits of their count.
[[gnu::always_inline]] inline int FastLoopBody(FastRun& run) {
  const unsigned char* ip = run.ip;
  unsigned char* op = run.op;
  std::uint64_t bits = run.bits;
  std::uint32_t count = run.count;
  const unsigned char* const ilimit = run.ilimit;
  unsigned char* const olimit = run.olimit;
  const unsigned char* const history = run.history;
  const std::uint32_t* const lit = run.lit;
  const std::uint32_t* const dist = run.dist;
  int result = kMore;
  // Tops the bit buffer up to 56..63 bits with one unaligned load.
  const auto refill = [&] {
    bits |= Load64(ip) << (count & 63);
    ip += 7 - ((count >> 3) & 7);
    count |= 56;
  };
  const auto drop = [&](std::uint32_t entry) {
    bits >>= (entry & 63);
    count -= entry;
  };
  // After a refill all 64 bits of `bits` are the stream's (count may say
  // less), so an entry can be looked up while up to 49 bits are spent: the
  // next entry is looked up before the current symbol is finished with.
  if (ip >= ilimit || op >= olimit) return kMore;
  refill();
  std::uint32_t e = lit[bits & Mask(kLitRootBits)];
  while (ip < ilimit && op < olimit) {
    refill();  // e stays valid: the bits it was looked up with are kept
    if (IsLiteral(e)) {
      // Up to three entries of literals from one refill: 3 x 15 bits.
      drop(e);
      op += PutLiterals(op, e);
      e = lit[bits & Mask(kLitRootBits)];
      if (IsLiteral(e)) {
        drop(e);
        op += PutLiterals(op, e);
        e = lit[bits & Mask(kLitRootBits)];
        if (IsLiteral(e)) {
          drop(e);
          op += PutLiterals(op, e);
          e = lit[bits & Mask(kLitRootBits)];
        }
      }
      continue;
    }
    // Below, e is no literal: its value is all of its top 16 bits.
    if (e & kSubtable) {
      e = lit[(e >> 16) + ((bits >> kLitRootBits) & Mask(e & 63))];
      if (IsLiteral(e)) {
        drop(e);
        op += PutLiterals(op, e);
        e = lit[bits & Mask(kLitRootBits)];
        continue;
      }
    }
    if (e & (kEndOfBlock | kInvalid)) {
      if (e & kInvalid) {
        result = kRefused;
        break;
      }
      bits >>= CodeLength(e);
      count -= CodeLength(e);
      result = kBlockEnd;
      break;
    }
    // A length: its codeword, then its extra bits, which the entry's value
    // is the base of. Bits 12 and 13 of e are clear here, so the codeword's
    // length is bits 8 to 13.
    const unsigned len = (e >> 16) + static_cast<unsigned>((bits & Mask(e & 63)) >> ((e >> 8) & 63));
    drop(e);
    std::uint32_t d = dist[bits & Mask(kDistRootBits)];
    if (d & kSubtable) d = dist[(d >> 16) + ((bits >> kDistRootBits) & Mask(d & 63))];
    if (d & kInvalid) {
      result = kRefused;
      break;
    }
    const unsigned distance = (d >> 16) + static_cast<unsigned>((bits & Mask(d & 63)) >> ((d >> 8) & 63));
    drop(d);
    if (distance > static_cast<std::size_t>(op - history)) {
      result = kRefused;
      break;
    }
    refill();
    e = lit[bits & Mask(kLitRootBits)];
    CopyMatch(op, distance, len);
    op += len;
  }
  run.ip = ip;
  run.op = op;
  run.bits = bits;
  run.count = count & 63;
  return result;
}

int FastLoopPlain(FastRun& run) { return FastLoopBody(run); }

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZORVIK_FAST_LOOP_BMI2 1
[[gnu::target("bmi2")]] int FastLoopBmi2(FastRun& run) { return FastLoopBody(run); }
#endif

using FastLoopFn = int (*)(FastRun&);

std::atomic<bool> portableLoop{false};

// The fast loop this processor runs best, chosen once.
FastLoopFn FastLoop() {
  static const FastLoopFn chosen = [] {
#ifdef ZORVIK_FAST_LOOP_BMI2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("bmi2")) return &FastLoopBmi2;
#endif
    return &FastLoopPlain;
  }();
  return portableLoop.load(std::memory_order_relaxed) ? &FastLoopPlain : chosen;
}

}  // namespace

struct DeflateDecoder::Tables {
  std::uint32_t lit[kLitTableSize];
  std::uint32_t dist[kDistTableSize];
  std::uint32_t codeLengths[1u << kCodeLengthBits];
  std::uint32_t fixedLit[kLitTableSize];
  std::uint32_t fixedDist[kDistTableSize];
};

DeflateDecoder::DeflateDecoder()
    : in_(std::make_unique<unsigned char[]>(kInflateInPiece + 2 * kInMargin)),
      out_(std::make_unique<unsigned char[]>(kWindow + kInflateOutPiece + kOutMargin)),
      tables_(std::make_unique<Tables>()) {
  std::uint8_t lengths[288];
  std::fill(lengths, lengths + 144, 8);
  std::fill(lengths + 144, lengths + 256, 9);
  std::fill(lengths + 256, lengths + 280, 7);
  std::fill(lengths + 280, lengths + 288, 8);
  BuildTable(lengths, 288, kLitRootBits, tables_->fixedLit, LitEntry);
  PairLiterals(tables_->fixedLit);
  std::fill(lengths, lengths + 32, 5);
  BuildTable(lengths, 32, kDistRootBits, tables_->fixedDist, DistEntry);
}

DeflateDecoder::~DeflateDecoder() = default;

void DeflateDecoder::UsePortableLoop(bool on) { portableLoop.store(on, std::memory_order_relaxed); }

bool DeflateDecoder::Run(const InflateSource& source, const InflateSink& sink) {
  source_ = &source;
  sink_ = &sink;
  offset_ = 0;
  sourceDone_ = false;
  ip_ = iend_ = in_.get();
  bits_ = 0;
  bitCount_ = 0;
  op_ = history_ = out_.get() + kWindow;
  emitted_ = 0;
  adler_ = 1;

  if (!Header()) return false;
  for (bool last = false; !last;) {
    if (!Need(3)) return false;
    last = (bits_ & 1) != 0;
    const unsigned type = (bits_ >> 1) & 3;
    bits_ >>= 3;
    bitCount_ -= 3;
    bool ok = false;
    switch (type) {
      case 0: ok = Stored(); break;
      case 1: ok = Codes(tables_->fixedLit, tables_->fixedDist); break;
      case 2: ok = Dynamic() && Codes(tables_->lit, tables_->dist); break;
      default: break;
    }
    if (!ok) return false;
  }
  if (!Trailer()) return false;
  unsigned char* const piece = out_.get() + kWindow;
  if (op_ > piece) sink(piece, static_cast<std::size_t>(op_ - piece));
  return true;
}

// Tops the input up to kInMargin bytes where the source has them; true when
// any byte is at hand.
bool DeflateDecoder::TopUp() {
  if (sourceDone_) return ip_ < iend_;
  const std::size_t kept = static_cast<std::size_t>(iend_ - ip_);
  unsigned char* const buffer = in_.get();
  std::memmove(buffer, ip_, kept);
  ip_ = buffer;
  iend_ = buffer + kept;
  while (static_cast<std::size_t>(iend_ - ip_) < kInMargin) {
    const std::size_t room = kInflateInPiece + kInMargin - static_cast<std::size_t>(iend_ - buffer);
    const std::size_t got = std::min(room, (*source_)(offset_, buffer + (iend_ - buffer), room));
    if (got == 0) {
      sourceDone_ = true;
      break;
    }
    offset_ += got;
    iend_ += got;
  }
  return ip_ < iend_;
}

// Makes the bit buffer hold at least n <= 56 bits; false when the stream ends first.
bool DeflateDecoder::Need(unsigned n) {
  while (bitCount_ < n) {
    if (ip_ == iend_ && !TopUp()) return false;
    bits_ |= std::uint64_t{*ip_++} << bitCount_;
    bitCount_ += 8;
  }
  return true;
}

// As Need, but content with fewer bits where the stream ends.
void DeflateDecoder::Fill(unsigned n) {
  while (bitCount_ < n) {
    if (ip_ == iend_ && !TopUp()) return;
    bits_ |= std::uint64_t{*ip_++} << bitCount_;
    bitCount_ += 8;
  }
}

// Hands the full piece on and keeps its last kWindow bytes as history.
void DeflateDecoder::Flush() {
  unsigned char* const piece = out_.get() + kWindow;
  adler_ = Adler32(adler_, piece, kInflateOutPiece);
  (*sink_)(piece, kInflateOutPiece);
  emitted_ += kInflateOutPiece;
  std::memcpy(out_.get(), piece + kInflateOutPiece - kWindow, kWindow);
  op_ = piece;
  history_ = out_.get();
}

bool DeflateDecoder::Header() {
  if (!Need(16)) return false;
  const unsigned cmf = bits_ & 0xFF;
  const unsigned flg = (bits_ >> 8) & 0xFF;
  bits_ >>= 16;
  bitCount_ -= 16;
  // Deflate with a 32 KiB window, a good check and no preset dictionary; zlib
  // judges every other header.
  return cmf == 0x78 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

bool DeflateDecoder::Stored() {
  bits_ >>= bitCount_ & 7;
  bitCount_ &= ~7u;
  if (!Need(32)) return false;
  unsigned len = bits_ & 0xFFFF;
  const unsigned nlen = (bits_ >> 16) & 0xFFFF;
  bits_ >>= 32;
  bitCount_ -= 32;
  if (len != (~nlen & 0xFFFF)) return false;
  unsigned char* const end = out_.get() + kWindow + kInflateOutPiece;
  for (; len > 0 && bitCount_ >= 8; --len) {
    if (op_ == end) Flush();
    *op_++ = static_cast<unsigned char>(bits_);
    bits_ >>= 8;
    bitCount_ -= 8;
  }
  if (len == 0) return true;
  bits_ = 0;  // the bytes it looked ahead at are taken from the input now
  while (len > 0) {
    if (ip_ == iend_ && !TopUp()) return false;
    if (op_ == end) Flush();
    const std::size_t n = std::min({std::size_t{len}, static_cast<std::size_t>(iend_ - ip_),
                                    static_cast<std::size_t>(end - op_)});
    std::memcpy(op_, ip_, n);
    op_ += n;
    ip_ += n;
    len -= static_cast<unsigned>(n);
  }
  return true;
}

bool DeflateDecoder::Dynamic() {
  if (!Need(14)) return false;
  const unsigned nlen = (bits_ & 31) + 257;
  const unsigned ndist = ((bits_ >> 5) & 31) + 1;
  const unsigned ncode = ((bits_ >> 10) & 15) + 4;
  bits_ >>= 14;
  bitCount_ -= 14;
  if (nlen > 286 || ndist > 30) return false;

  std::uint8_t lengths[286 + 30] = {};
  for (unsigned i = 0; i < ncode; ++i) {
    if (!Need(3)) return false;
    lengths[kCodeLengthOrder[i]] = bits_ & 7;
    bits_ >>= 3;
    bitCount_ -= 3;
  }
  if (!BuildTable(lengths, 19, kCodeLengthBits, tables_->codeLengths, CodeLengthEntry)) return false;

  const unsigned total = nlen + ndist;
  std::fill(lengths, lengths + 19, 0);
  for (unsigned i = 0; i < total;) {
    Fill(kCodeLengthBits);
    const std::uint32_t e = tables_->codeLengths[bits_ & Mask(kCodeLengthBits)];
    const unsigned len = CodeLength(e);
    if (len > bitCount_) return false;
    bits_ >>= len;
    bitCount_ -= len;
    const unsigned sym = Value(e);
    if (sym < 16) {
      lengths[i++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    static constexpr unsigned kExtra[3] = {2, 3, 7};
    static constexpr unsigned kBase[3] = {3, 3, 11};
    const unsigned extra = kExtra[sym - 16];
    if (!Need(extra)) return false;
    const unsigned repeat = kBase[sym - 16] + static_cast<unsigned>(bits_ & Mask(extra));
    bits_ >>= extra;
    bitCount_ -= extra;
    std::uint8_t value = 0;
    if (sym == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
    }
    if (i + repeat > total) return false;
    std::fill(lengths + i, lengths + i + repeat, value);
    i += repeat;
  }
  if (lengths[256] == 0) return false;
  if (!BuildTable(lengths, nlen, kLitRootBits, tables_->lit, LitEntry) ||
      !BuildTable(lengths + nlen, ndist, kDistRootBits, tables_->dist, DistEntry))
    return false;
  PairLiterals(tables_->lit);
  return true;
}

bool DeflateDecoder::Codes(const std::uint32_t* lit, const std::uint32_t* dist) {
  for (;;) {
    int r = FastCodes(lit, dist);
    if (r == kMore) {
      if (static_cast<std::size_t>(iend_ - ip_) < kInMargin && !sourceDone_) TopUp();
      r = FastCodes(lit, dist);
      if (r == kMore) r = CarefulSymbol(lit, dist);
    }
    if (r == kBlockEnd) return true;
    if (r == kRefused) return false;
  }
}

// Decodes while the input and the piece have room for any symbol with no
// checks of either; kMore when one of them runs short.
int DeflateDecoder::FastCodes(const std::uint32_t* lit, const std::uint32_t* dist) {
  FastRun run{ip_,
              op_,
              bits_,
              bitCount_,
              iend_ - std::min<std::size_t>(kInMargin, iend_ - in_.get()),
              out_.get() + kWindow + kInflateOutPiece - kOutMargin,
              history_,
              lit,
              dist};
  const int result = FastLoop()(run);
  // Bits it looked ahead at stay in the buffer; the careful path's reads
  // put the same bits there again.
  ip_ = run.ip;
  op_ = run.op;
  bits_ = run.bits;
  bitCount_ = run.count;
  return result;
}

// Decodes one symbol, fetching input and handing full pieces on as needed.
int DeflateDecoder::CarefulSymbol(const std::uint32_t* lit, const std::uint32_t* dist) {
  unsigned char* const end = out_.get() + kWindow + kInflateOutPiece;
  Fill(kMaxCodeLength);
  const std::uint32_t e = Lookup(lit, kLitRootBits, bits_);
  if (IsLiteral(e)) {
    // Two literals need both codewords whole; a stream that ends after the
    // first is refused anyway, having no end of block.
    if (Total(e) > bitCount_) return kRefused;
    bits_ >>= Total(e);
    bitCount_ -= Total(e);
    const unsigned char two[2] = {static_cast<unsigned char>(e >> 8), static_cast<unsigned char>(e >> 16)};
    for (unsigned i = 0; i < 1 + ((e >> 30) & 1); ++i) {
      if (op_ == end) Flush();
      *op_++ = two[i];
    }
    return kMore;
  }
  if (CodeLength(e) > bitCount_ || CodeLength(e) == 0) return kRefused;
  if (e & kInvalid) return kRefused;
  if (e & kEndOfBlock) {
    bits_ >>= CodeLength(e);
    bitCount_ -= CodeLength(e);
    return kBlockEnd;
  }
  if (!Need(Total(e))) return kRefused;
  const unsigned len = WithExtra(e, bits_);
  bits_ >>= Total(e);
  bitCount_ -= Total(e);
  Fill(kMaxCodeLength);
  const std::uint32_t d = Lookup(dist, kDistRootBits, bits_);
  if ((d & kInvalid) || CodeLength(d) > bitCount_ || CodeLength(d) == 0) return kRefused;
  if (!Need(Total(d))) return kRefused;
  const unsigned distance = WithExtra(d, bits_);
  bits_ >>= Total(d);
  bitCount_ -= Total(d);
  if (distance > static_cast<std::size_t>(op_ - history_)) return kRefused;
  for (unsigned i = 0; i < len; ++i) {
    if (op_ == end) Flush();
    *op_ = *(op_ - distance);
    ++op_;
  }
  return kMore;
}

bool DeflateDecoder::Trailer() {
  bits_ >>= bitCount_ & 7;
  bitCount_ &= ~7u;
  if (!Need(32)) return false;
  const std::uint32_t b = static_cast<std::uint32_t>(bits_);
  const std::uint32_t stored = (b << 24) | ((b << 8) & 0xFF0000) | ((b >> 8) & 0xFF00) | (b >> 24);
  unsigned char* const piece = out_.get() + kWindow;
  return Adler32(adler_, piece, static_cast<std::size_t>(op_ - piece)) == stored;
}

std::uint32_t Adler32(std::uint32_t adler, const unsigned char* p, std::size_t n) {
  constexpr std::uint32_t kBase = 65521;
  // The most bytes after which the sums still fit in 32 bits before reducing.
  constexpr std::size_t kRun = 5552;
  std::uint32_t s1 = adler & 0xFFFF;
  std::uint32_t s2 = adler >> 16;
  while (n > 0) {
    std::size_t run = std::min(n, kRun);
    n -= run;
#ifdef ZORVIK_ADLER_SSE2
    // Sixteen bytes a step: s1 gains their sum; s2 gains 16 x s1 before them
    // plus the bytes weighted 16, 15, ..., 1.
    if (run >= 16) {
      const std::size_t blocks = run / 16;
      const __m128i zero = _mm_setzero_si128();
      const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
      const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
      __m128i sum = zero;      // the bytes' sum so far
      __m128i before = zero;   // the sum before each block, added up
      __m128i weighted = zero;
      for (std::size_t b = 0; b < blocks; ++b, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        before = _mm_add_epi32(before, sum);
        sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
      }
      alignas(16) std::uint32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
      const std::uint64_t sumAll = std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), before);
      const std::uint64_t beforeAll = std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), weighted);
      const std::uint64_t weightedAll = std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
      const std::uint64_t t2 = s2 + 16 * blocks * std::uint64_t{s1} + 16 * beforeAll + weightedAll;
      s1 = static_cast<std::uint32_t>((s1 + sumAll) % kBase);
      s2 = static_cast<std::uint32_t>(t2 % kBase);
      run -= blocks * 16;
    }
#endif
    for (; run > 0; --run) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
  }
  return (s2 << 16) | s1;
}

}  // namespace lod
