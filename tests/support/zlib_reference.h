// zlib's own verdict on a stream, the reference every inflater check compares
// with, and our inflater's verdict when fed in pieces as extraction feeds it.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "archive/errors.h"
#include "archive/inflate/inflater.h"

namespace lodtest {

// The inflated bytes, or the error text (empty on success).
struct InflateVerdict {
  std::string out;
  std::string error;
  bool operator==(const InflateVerdict&) const = default;
};

// zlib's inflate() with the whole stream as input at once; the error text is
// zlib's own (zError). The output is all zlib wrote, up to an error too.
inline InflateVerdict ZlibRun(std::string_view stream) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return {"", "inflateInit failed"};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  InflateVerdict v;
  int ret;
  do {
    char buf[16384];
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    ret = inflate(&zs, Z_NO_FLUSH);
    v.out.append(buf, sizeof buf - zs.avail_out);
  } while (ret == Z_OK);
  inflateEnd(&zs);
  if (ret != Z_STREAM_END) v.error = zError(ret);
  return v;
}

// zlib's own detail of its refusal (its z_stream's msg: "invalid block
// type"), empty when it took the stream or gave no detail.
inline std::string ZlibDetail(std::string_view stream) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return "inflateInit failed";
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  int ret;
  do {
    unsigned char buf[16384];
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    ret = inflate(&zs, Z_NO_FLUSH);
  } while (ret == Z_OK);
  const std::string detail = ret != Z_STREAM_END && zs.msg != nullptr ? zs.msg : "";
  inflateEnd(&zs);
  return detail;
}

// The same, where output before an error is no result and is dropped.
inline InflateVerdict ZlibVerdict(std::string_view stream) {
  InflateVerdict v = ZlibRun(stream);
  if (!v.error.empty()) v.out.clear();
  return v;
}

// A source over `stream` that hands out at most `piece` bytes at a time.
inline lod::InflateSource PieceSource(std::string_view stream, std::size_t piece) {
  return [stream, piece](std::uint64_t from, unsigned char* buffer, std::size_t n) {
    const std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(from, stream.size()));
    const std::size_t give = std::min({n, piece, stream.size() - at});
    if (give > 0) std::memcpy(buffer, stream.data() + at, give);
    return give;
  };
}

// Our inflater, its source handing out the stream `piece` bytes at a time.
inline InflateVerdict OurVerdict(std::string_view stream, std::size_t piece = lod::kInflateInPiece) {
  InflateVerdict v;
  try {
    lod::InflateZlib(PieceSource(stream, piece), [&](const unsigned char* p, std::size_t n) {
      v.out.append(reinterpret_cast<const char*>(p), n);
    });
  } catch (const lod::EZDecompressionError& e) {
    return {"", e.what()};
  }
  return v;
}

// Our decoder alone, without zlib behind it: whether it took the stream, and
// what it handed on (all of it, or the whole pieces before a refusal).
struct OwnRun {
  bool took = false;
  std::string out;
};
inline OwnRun OwnDecoderRun(std::string_view stream, std::size_t piece = lod::kInflateInPiece) {
  OwnRun r;
  r.took = lod::InflateOwn(PieceSource(stream, piece), [&](const unsigned char* p, std::size_t n) {
    r.out.append(reinterpret_cast<const char*>(p), n);
  });
  return r;
}

// How our inflater fared on one stream against zlib.
struct Comparison {
  std::string difference;  // empty when it agrees with zlib
  bool zlibRefused = false;
  bool ownRefused = false;  // our decoder alone refused (zlib then judged)
};

// Compares, on one stream fed in pieces of `piece` bytes: our decoder alone
// must take only streams zlib takes, with zlib's output, and before a refusal
// hand on only whole pieces of zlib's own output; with `whole`, the inflater
// as extraction uses it (zlib behind our decoder) must give zlib's verdict
// and output exactly.
inline Comparison CompareWithZlib(std::string_view stream, std::size_t piece, bool whole = true) {
  Comparison c;
  const InflateVerdict zlib = ZlibRun(stream);
  c.zlibRefused = !zlib.error.empty();
  const InflateVerdict expected = c.zlibRefused ? InflateVerdict{"", zlib.error} : zlib;
  const InflateVerdict got = whole ? OurVerdict(stream, piece) : expected;
  const auto describe = [](const InflateVerdict& v) {
    return "\"" + v.error + "\" " + std::to_string(v.out.size()) + " bytes";
  };
  if (got != expected) {
    c.difference = "zlib " + describe(expected) + ", ours " + describe(got);
    return c;
  }
  const OwnRun own = OwnDecoderRun(stream, piece);
  c.ownRefused = !own.took;
  if (own.took && (c.zlibRefused || own.out != zlib.out))
    c.difference = "zlib " + describe(expected) + ", our decoder alone took it with " +
                   std::to_string(own.out.size()) + " bytes";
  else if (!own.took && (own.out.size() % lod::kInflateOutPiece != 0 ||
                         zlib.out.compare(0, own.out.size(), own.out) != 0))
    c.difference = "zlib " + describe(zlib) + ", our decoder alone refused after handing on " +
                   std::to_string(own.out.size()) + " bytes not zlib's";
  return c;
}

}  // namespace lodtest
