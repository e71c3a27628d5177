/*
 * Inflates a buffer already in memory with one inflate() loop that reuses a single output piece.
 * The caller's skip count is used up before anything reaches the sink, so this loop can take over
 * from a decoder that stopped midway. Without ZORVIK_INFLATE_ISAL, InflateZlib is the same loop
 * with nothing skipped.
 */
#include "inflater_zlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "errors.h"

namespace lod {
namespace {
constexpr std::size_t kOutChunk = 256 * 1024;

[[noreturn]] void Fail(int code) {
  if (code == Z_MEM_ERROR) throw EOutOfMemory();
  throw EZDecompressionError(code);
}
}  // namespace

void InflateWithZlib(const unsigned char* in, std::size_t n, std::uint64_t skip,
                     const InflateSink& sink) {
  z_stream zs{};
  int ret = inflateInit(&zs);
  if (ret != Z_OK) Fail(ret);
  // Frees zlib's state on every way out, a throw from Fail or from the sink included.
  struct End {
    z_stream* zs;
    ~End() { inflateEnd(zs); }
  } end{&zs};

  std::vector<unsigned char> out(kOutChunk);
  zs.next_in = const_cast<unsigned char*>(in);
  std::size_t left = n;
  do {
    if (zs.avail_in == 0 && left > 0) {
      // avail_in is a uInt, so input longer than that type holds goes in by slices.
      zs.avail_in = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
      left -= zs.avail_in;
    }
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    ret = inflate(&zs, Z_NO_FLUSH);
    // Z_BUF_ERROR here means no progress is possible: the input ran out
    // before the stream's end.
    if (ret != Z_OK && ret != Z_STREAM_END) Fail(ret);
    const std::size_t produced = out.size() - zs.avail_out;
    // With skip 300000, a full first piece of 262144 is dropped whole and the next loses its first
    // 37856 bytes.
    const std::size_t drop = static_cast<std::size_t>(std::min<std::uint64_t>(skip, produced));
    skip -= drop;
    if (produced > drop) sink(out.data() + drop, produced - drop);
  } while (ret != Z_STREAM_END);
}

#ifndef ZORVIK_INFLATE_ISAL
void InflateZlib(const unsigned char* in, std::size_t n, const InflateSink& sink) {
  InflateWithZlib(in, n, 0, sink);
}
#endif

}  // namespace lod
