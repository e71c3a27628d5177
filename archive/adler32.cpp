/*
 * Computes an Adler-32 checksum, continuing from the value passed in, so a long input can be fed
 * in pieces. The input is cut into runs; within each, 16-byte blocks go through SSE2 where
 * available and a byte loop takes the rest. Both sums are reduced before the next run starts.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "archive/internal/deflate_decoder.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZORVIK_ADLER_SSE2 1
#endif

namespace lod {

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
        // Must come before `sum` takes in this block: the block's own bytes are already counted by
        // the weights.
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
      // Needs s1 as it was before the blocks, so it precedes the update of s1. With 32 bytes of 1,
      // s1 = 1 and s2 = 0, it gives 32 + 16 x 16 + 272 = 560.
      const std::uint64_t t2 = s2 + 16 * blocks * std::uint64_t{s1} + 16 * beforeAll + weightedAll;
      s1 = static_cast<std::uint32_t>((s1 + sumAll) % kBase);
      s2 = static_cast<std::uint32_t>(t2 % kBase);
      run -= blocks * 16;
    }
#endif
    // After the blocks at most 15 bytes remain; without SSE2 this loop takes the whole run.
    for (; run > 0; --run) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
  }
  // Empty input skips the loop and returns `adler` unchanged.
  return (s2 << 16) | s1;
}

}  // namespace lod
