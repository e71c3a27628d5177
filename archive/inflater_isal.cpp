// Inflating with ISA-L's igzip, which runs about three times as fast as zlib.
// ISA-L's own error codes do not map one to one onto zlib's texts, and a
// decoder may draw the line between good and bad data a little differently,
// so any stream that ISA-L refuses is handed to zlib from the byte where
// ISA-L stopped delivering: zlib then either gives the exact error or, should
// it accept what ISA-L refused, the rest of the output.
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "errors.h"
#include "inflater.h"
#include "inflater_zlib.h"

namespace lod {
namespace {
constexpr std::size_t kOutChunk = 1024 * 1024;
}  // namespace

void InflateZlib(const unsigned char* in, std::size_t n, const InflateSink& sink) {
  // Neither is cleared first: the state's init sets what it reads, and the
  // output piece is written before it is handed on. (Clearing 1 MiB per
  // entry costs more than inflating a small entry.)
  std::unique_ptr<inflate_state> state;
  std::unique_ptr<unsigned char[]> out;
  try {
    state = std::make_unique_for_overwrite<inflate_state>();
    out = std::make_unique_for_overwrite<unsigned char[]>(kOutChunk);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_ZLIB;  // parse the header, verify the Adler-32

  std::uint64_t delivered = 0;
  std::size_t left = n;
  state->next_in = const_cast<unsigned char*>(in);
  state->avail_in = 0;
  for (;;) {
    if (state->avail_in == 0 && left > 0) {
      state->avail_in =
          static_cast<std::uint32_t>(std::min<std::size_t>(left, std::numeric_limits<std::uint32_t>::max()));
      left -= state->avail_in;
    }
    state->next_out = out.get();
    state->avail_out = static_cast<std::uint32_t>(kOutChunk);
    const int ret = isal_inflate(state.get());
    if (ret != ISAL_DECOMP_OK) break;  // refused: zlib gives the verdict
    const std::size_t produced = kOutChunk - state->avail_out;
    if (produced > 0) {
      sink(out.get(), produced);
      delivered += produced;
    }
    if (state->block_state == ISAL_BLOCK_FINISH) return;
    // Input all used and no room asked for: the stream was cut short.
    if (state->avail_in == 0 && left == 0 && produced == 0) break;
  }
  state.reset();
  out.reset();
  InflateWithZlib(in, n, delivered, sink);
}

}  // namespace lod
