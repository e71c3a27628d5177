#include "archive/inflate/internal/deflate_fast_loop.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "archive/inflate/internal/deflate_tables.h"

namespace lod::deflate {
namespace {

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

// The body of the fast loop, compiled once for every processor and once more
// where the processor has BMI2's shifts and masks.
//
// `count` is kept exact in its low six bits only: a symbol's whole entry is
// subtracted from it, and the entry's low six bits are the bits the symbol
// takes (Total), so the bits above are left to wrap as they will. Shifts use
// only the low six bits of their count.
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
    bits >>= Total(entry);
    count -= entry;
  };
  // The value of a length or distance entry plus its extra bits, which
  // follow its codeword.
  const auto withExtra = [&](std::uint32_t entry) {
    return ValueOfNonLiteral(entry) +
           static_cast<unsigned>((bits & Mask(Total(entry))) >> CodeLengthOfSymbol(entry));
  };
  const auto subtableEntry = [&](const std::uint32_t* table, unsigned rootBits, std::uint32_t entry) {
    return table[ValueOfNonLiteral(entry) + ((bits >> rootBits) & Mask(Total(entry)))];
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
      // Up to four literals from one refill: 4 x 11 bits, and 11 more left
      // for the look-up after them.
      drop(e);
      *op++ = LiteralByte(e);
      e = lit[bits & Mask(kLitRootBits)];
      if (IsLiteral(e)) {
        drop(e);
        *op++ = LiteralByte(e);
        e = lit[bits & Mask(kLitRootBits)];
        if (IsLiteral(e)) {
          drop(e);
          *op++ = LiteralByte(e);
          e = lit[bits & Mask(kLitRootBits)];
          if (IsLiteral(e)) {
            drop(e);
            *op++ = LiteralByte(e);
            e = lit[bits & Mask(kLitRootBits)];
          }
        }
      }
      continue;
    }
    if (IsSubtable(e)) {
      e = subtableEntry(lit, kLitRootBits, e);
      if (IsLiteral(e)) {
        drop(e);
        *op++ = LiteralByte(e);
        e = lit[bits & Mask(kLitRootBits)];
        continue;
      }
    }
    if (EndsBlockOrInvalid(e)) {
      if (IsInvalid(e)) {
        result = kRefused;
        break;
      }
      bits >>= CodeLength(e);
      count -= CodeLength(e);
      result = kBlockEnd;
      break;
    }
    // A length; then its distance.
    const unsigned len = withExtra(e);
    drop(e);
    std::uint32_t d = dist[bits & Mask(kDistRootBits)];
    if (IsSubtable(d)) d = subtableEntry(dist, kDistRootBits, d);
    if (IsInvalid(d)) {
      result = kRefused;
      break;
    }
    const unsigned distance = withExtra(d);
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

std::atomic<bool> portableLoop{false};

}  // namespace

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

void UsePortableFastLoop(bool on) { portableLoop.store(on, std::memory_order_relaxed); }

}  // namespace lod::deflate
