#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "archive/inflate/internal/deflate_decoder.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZORVIK_ADLER_SSE2 1
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZORVIK_ADLER_AVX2 1
#endif

namespace lod {
namespace {

constexpr std::uint32_t kBase = 65521;
// The most bytes after which the sums still fit in 32 bits before reducing.
constexpr std::size_t kRun = 5552;

// Sums of `n` bytes that a vector loop worked out, added to the running
// sums: s1 gains their sum; s2 gains n x s1 before them plus the bytes
// weighted n, n - 1, ..., 1 (`weighted`), and the loops hand over the sum of
// the s1 gains before each of their blocks (`before`, times the block size).
void AddBlocks(std::uint32_t& s1, std::uint32_t& s2, std::size_t n, std::uint64_t sum,
               std::uint64_t before, std::uint64_t weighted) {
  const std::uint64_t t2 = s2 + n * std::uint64_t{s1} + before + weighted;
  s1 = static_cast<std::uint32_t>((s1 + sum) % kBase);
  s2 = static_cast<std::uint32_t>(t2 % kBase);
}

#ifdef ZORVIK_ADLER_SSE2
// Sixteen bytes a step; returns the bytes it took (a multiple of 16).
std::size_t Blocks16(std::uint32_t& s1, std::uint32_t& s2, const unsigned char* p, std::size_t run) {
  const std::size_t blocks = run / 16;
  if (blocks == 0) return 0;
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
  const auto total = [&](__m128i x) {
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), x);
    return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
  };
  const std::uint64_t sumAll = total(sum);
  AddBlocks(s1, s2, blocks * 16, sumAll, 16 * total(before), total(weighted));
  return blocks * 16;
}
#endif

#ifdef ZORVIK_ADLER_AVX2
// The eight 32-bit lanes added up. Every sum below stays under 2^32 in each
// lane and in all of them together, so the 32-bit halves of 64-bit lanes add
// up exactly too.
[[gnu::target("avx2")]] inline std::uint64_t Total(__m256i x) {
  const __m128i h = _mm_add_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
  const __m128i q = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4E));
  const __m128i r = _mm_add_epi32(q, _mm_shuffle_epi32(q, 0xB1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(r));
}

// Thirty-two bytes a step. Every value stays in a register: MinGW-w64 does
// not align the stack to 32 bytes, so nothing 256 bits wide may be spilled
// (the Windows build also has the assembler encode every vector move as
// unaligned, in case the compiler spills after all).
[[gnu::target("avx2")]] std::size_t Blocks32(std::uint32_t& s1, std::uint32_t& s2, const unsigned char* p,
                                             std::size_t run) {
  const std::size_t blocks = run / 32;
  if (blocks == 0) return 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                           16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i sum = zero, before = zero, weighted = zero;
  for (std::size_t b = 0; b < blocks; ++b, p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    before = _mm256_add_epi32(before, sum);
    sum = _mm256_add_epi32(sum, _mm256_sad_epu8(v, zero));
    // Pairs of bytes times their weights, at most 2 x 255 x 32 each: no
    // saturation.
    weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
  }
  const std::uint64_t sumAll = Total(sum);
  const std::uint64_t beforeAll = Total(before);
  const std::uint64_t weightedAll = Total(weighted);
  AddBlocks(s1, s2, blocks * 32, sumAll, 32 * beforeAll, weightedAll);
  return blocks * 32;
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

std::atomic<bool> portable{false};

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const unsigned char* p, std::size_t n) {
  std::uint32_t s1 = adler & 0xFFFF;
  std::uint32_t s2 = adler >> 16;
#ifdef ZORVIK_ADLER_AVX2
  const bool avx2 = HasAvx2() && !portable.load(std::memory_order_relaxed);
#endif
  while (n > 0) {
    std::size_t run = std::min(n, kRun);
    n -= run;
    std::size_t done = 0;
#ifdef ZORVIK_ADLER_AVX2
    if (avx2) done = Blocks32(s1, s2, p, run);
#endif
#ifdef ZORVIK_ADLER_SSE2
    done += Blocks16(s1, s2, p + done, run - done);
#endif
    p += done;
    for (run -= done; run > 0; --run) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
  }
  return (s2 << 16) | s1;
}

void UsePortableAdler32(bool on) { portable.store(on, std::memory_order_relaxed); }

}  // namespace lod
