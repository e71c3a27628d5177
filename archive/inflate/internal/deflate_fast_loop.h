// The deflate decoder's fast loop: decodes symbols of a block with no check
// of the input's or the output's end, while both have room for any symbol.
// Built once for any processor and once more for processors with BMI2; the
// best one this processor runs is chosen once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lod::deflate {

// The loop runs while this much input is at hand, enough for two word-sized
// refills of the bit buffer.
inline constexpr std::size_t kInMargin = 32;
// ... and while a longest match (258 bytes) plus the overshoot of its copies
// (up to 31 bytes) fits in the piece.
inline constexpr std::size_t kOutMargin = 258 + 32 + 16;

enum CodesResult { kMore, kBlockEnd, kRefused };

// The loop's state: where it reads and writes, the bit buffer, and the
// limits up to which it needs no checks.
struct FastRun {
  const unsigned char* ip;
  unsigned char* op;
  std::uint64_t bits;
  unsigned count;
  const unsigned char* ilimit;
  unsigned char* olimit;
  const unsigned char* history;  // the oldest byte a match may copy
  const std::uint32_t* lit;
  const std::uint32_t* dist;
};

// Decodes until a limit is reached (kMore), the block ends (kBlockEnd) or
// the stream is refused (kRefused). Bits looked ahead at stay in `bits`.
using FastLoopFn = int (*)(FastRun&);
FastLoopFn FastLoop();

// Makes FastLoop() give the loop built for any processor: so that both are
// tested on any machine.
void UsePortableFastLoop(bool on);

}  // namespace lod::deflate
