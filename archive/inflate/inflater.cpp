#include "archive/inflate/inflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "archive/errors.h"
#include "archive/inflate/internal/deflate_decoder.h"

namespace lod {
namespace {

[[noreturn]] void Fail(int code) {
  if (code == Z_MEM_ERROR) throw EOutOfMemory();
  throw EZDecompressionError(code);
}

// The decoder and, from the first stream it refuses, zlib's state; reused
// from stream to stream, so that extracting thousands of small entries does
// not set them up each time. zlib works in the decoder's buffers.
class Workspace {
 public:
  Workspace() = default;
  ~Workspace() {
    if (zlibReady_) inflateEnd(&zs_);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  DeflateDecoder& Decoder() { return decoder_; }
  z_stream& Zlib() {
    if (!zlibReady_) {
      const int ret = inflateInit(&zs_);
      if (ret != Z_OK) Fail(ret);
      zlibReady_ = true;
    }
    return zs_;
  }
  Workspace* next = nullptr;  // in the list of those not in use

 private:
  DeflateDecoder decoder_;
  z_stream zs_{};
  bool zlibReady_ = false;
};

// zlib's inflate() over the stream from its first byte. The first `skip`
// inflated bytes are not handed on: the sink has them already, and their
// Adler-32 must be `skipAdler`.
void InflateWithZlib(Workspace& ws, const InflateSource& source, const InflateSink& sink,
                     std::uint64_t skip = 0, std::uint32_t skipAdler = 1) {
  z_stream& zs = ws.Zlib();
  int ret = inflateReset(&zs);
  if (ret != Z_OK) Fail(ret);
  unsigned char* const in = ws.Decoder().InputBuffer();
  unsigned char* const out = ws.Decoder().OutputBuffer();
  std::uint64_t at = 0;
  std::uint64_t produced = 0;
  std::uint32_t adler = 1;
  const auto handOn = [&](std::size_t n) {
    std::size_t first = 0;
    if (produced < skip) {
      first = static_cast<std::size_t>(std::min<std::uint64_t>(n, skip - produced));
      adler = Adler32(adler, out, first);
      if (produced + first == skip && adler != skipAdler) Fail(Z_DATA_ERROR);
    }
    produced += n;
    if (n > first) sink(out + first, n - first);
  };
  zs.next_in = in;
  zs.avail_in = 0;
  zs.next_out = out;
  zs.avail_out = kInflateOutPiece;
  bool sourceDone = false;
  for (;;) {
    if (zs.avail_in == 0 && !sourceDone) {
      const std::size_t got = source(at, in, kInflateInPiece);
      at += got;
      zs.next_in = in;
      zs.avail_in = static_cast<uInt>(got);
      sourceDone = got == 0;
    }
    ret = inflate(&zs, Z_NO_FLUSH);
    // The output piece goes on when full or at the end; inflating on into a
    // part-filled piece keeps the writes large. Z_BUF_ERROR while output room
    // is left means no progress is possible: with the source empty, the
    // stream ended before its end marker.
    if (ret == Z_BUF_ERROR && zs.avail_out > 0 && zs.avail_in == 0 && !sourceDone) continue;
    if (ret != Z_OK && ret != Z_STREAM_END) Fail(ret);
    if (zs.avail_out == 0 || ret == Z_STREAM_END) {
      const std::size_t n = kInflateOutPiece - zs.avail_out;
      if (n > 0) handOn(n);
      zs.next_out = out;
      zs.avail_out = kInflateOutPiece;
    }
    if (ret == Z_STREAM_END) {
      // zlib took a stream whose output the sink had more of.
      if (produced < skip) Fail(Z_DATA_ERROR);
      return;
    }
  }
}

void Inflate(Workspace& ws, const InflateSource& source, const InflateSink& sink) {
  DeflateDecoder& decoder = ws.Decoder();
  if (decoder.Run(source, sink)) return;
  InflateWithZlib(ws, source, sink, decoder.Emitted(), decoder.EmittedAdler());
}

// The workspaces not in use, for whichever thread inflates next. They are
// not kept per thread: a thread-local object's clean-up is registered with
// the C library on first use, and when that registration finds no memory the
// process is ended, where a failed allocation here is only an entry's
// "Out of memory". Putting one back allocates nothing.
std::mutex freeMutex;
Workspace* freeList = nullptr;
struct FreeListEnd {
  ~FreeListEnd() {
    while (Workspace* w = freeList) {
      freeList = w->next;
      delete w;
    }
  }
} freeListEnd;

// Runs `f` with a workspace of its own: a free one, else a new one.
template <class F>
void WithWorkspace(F&& f) {
  GuardMemory([&] {
    std::unique_ptr<Workspace> ws;
    {
      std::lock_guard lock(freeMutex);
      ws.reset(freeList);
      if (freeList != nullptr) freeList = freeList->next;
    }
    if (!ws) ws = std::make_unique<Workspace>();
    struct GiveBack {
      std::unique_ptr<Workspace>& ws;
      ~GiveBack() {
        std::lock_guard lock(freeMutex);
        ws->next = freeList;
        freeList = ws.release();
      }
    } giveBack{ws};
    f(*ws);
  });
}

}  // namespace

void InflateZlib(const InflateSource& source, const InflateSink& sink) {
  WithWorkspace([&](Workspace& ws) { Inflate(ws, source, sink); });
}

void InflateZlib(const unsigned char* in, std::size_t n, const InflateSink& sink) {
  InflateZlib(
      [&](std::uint64_t at, unsigned char* buffer, std::size_t want) {
        if (at >= n) return std::size_t{0};
        const std::size_t give = std::min<std::size_t>(want, n - static_cast<std::size_t>(at));
        std::memcpy(buffer, in + at, give);
        return give;
      },
      sink);
}

bool InflateOwn(const InflateSource& source, const InflateSink& sink) {
  bool done = false;
  WithWorkspace([&](Workspace& ws) { done = ws.Decoder().Run(source, sink); });
  return done;
}

void InflateWithZlib(const InflateSource& source, const InflateSink& sink) {
  WithWorkspace([&](Workspace& ws) { InflateWithZlib(ws, source, sink); });
}

}  // namespace lod
