#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "errors.h"
#include "inflater.h"

namespace lod {
namespace {
constexpr std::size_t kOutChunk = 256 * 1024;

void Fail(int code) {
  if (code == Z_MEM_ERROR) throw EOutOfMemory();
  throw EZDecompressionError(code);
}
}  // namespace

void InflateZlib(const unsigned char* in, std::size_t n, const InflateSink& sink) {
  z_stream zs{};
  int ret = inflateInit(&zs);
  if (ret != Z_OK) Fail(ret);
  struct End {
    z_stream* zs;
    ~End() { inflateEnd(zs); }
  } end{&zs};

  std::vector<unsigned char> out(kOutChunk);
  zs.next_in = const_cast<unsigned char*>(in);
  std::size_t left = n;
  do {
    if (zs.avail_in == 0 && left > 0) {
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
    if (produced > 0) sink(out.data(), produced);
  } while (ret != Z_STREAM_END);
}

}  // namespace lod
