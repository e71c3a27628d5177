#include "archive/inflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "archive/errors.h"

namespace lod {
namespace {

[[noreturn]] void Fail(int code) {
  if (code == Z_MEM_ERROR) throw EOutOfMemory();
  throw EZDecompressionError(code);
}

// zlib's state and the two pieces, kept per thread and reset per stream, so
// that extracting thousands of small entries does not set them up each time.
class Workspace {
 public:
  Workspace() {
    const int ret = inflateInit(&zs_);
    if (ret != Z_OK) Fail(ret);
  }
  ~Workspace() { inflateEnd(&zs_); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  z_stream& Stream() { return zs_; }
  unsigned char* In() { return in_.get(); }
  unsigned char* Out() { return out_.get(); }
  bool busy = false;

 private:
  z_stream zs_{};
  std::unique_ptr<unsigned char[]> in_ = std::make_unique_for_overwrite<unsigned char[]>(kInflateInPiece);
  std::unique_ptr<unsigned char[]> out_ = std::make_unique_for_overwrite<unsigned char[]>(kInflateOutPiece);
};

void Inflate(Workspace& ws, const InflateSource& source, const InflateSink& sink) {
  z_stream& zs = ws.Stream();
  int ret = inflateReset(&zs);
  if (ret != Z_OK) Fail(ret);
  zs.next_in = ws.In();
  zs.avail_in = 0;
  zs.next_out = ws.Out();
  zs.avail_out = kInflateOutPiece;
  bool sourceDone = false;
  for (;;) {
    if (zs.avail_in == 0 && !sourceDone) {
      zs.next_in = ws.In();
      zs.avail_in = static_cast<uInt>(source(ws.In(), kInflateInPiece));
      sourceDone = zs.avail_in == 0;
    }
    ret = inflate(&zs, Z_NO_FLUSH);
    // The output piece goes on when full or at the end; inflating on into a
    // part-filled piece keeps the writes large. Z_BUF_ERROR while output room
    // is left means no progress is possible: with the source empty, the
    // stream ended before its end marker.
    if (ret == Z_BUF_ERROR && zs.avail_out > 0 && zs.avail_in == 0 && !sourceDone) continue;
    if (ret != Z_OK && ret != Z_STREAM_END) Fail(ret);
    if (zs.avail_out == 0 || ret == Z_STREAM_END) {
      const std::size_t produced = kInflateOutPiece - zs.avail_out;
      if (produced > 0) sink(ws.Out(), produced);
      zs.next_out = ws.Out();
      zs.avail_out = kInflateOutPiece;
    }
    if (ret == Z_STREAM_END) return;
  }
}

}  // namespace

void InflateZlib(const InflateSource& source, const InflateSink& sink) {
  GuardMemory([&] {
    thread_local Workspace mine;
    // A sink that inflates again on the same thread gets a workspace of its own.
    if (mine.busy) {
      Workspace other;
      return Inflate(other, source, sink);
    }
    mine.busy = true;
    struct Release {
      Workspace& ws;
      ~Release() { ws.busy = false; }
    } release{mine};
    Inflate(mine, source, sink);
  });
}

void InflateZlib(const unsigned char* in, std::size_t n, const InflateSink& sink) {
  InflateZlib(
      [&](unsigned char* buffer, std::size_t want) {
        const std::size_t give = std::min(want, n);
        if (give > 0) std::memcpy(buffer, in, give);
        in += give;
        n -= give;
        return give;
      },
      sink);
}

}  // namespace lod
