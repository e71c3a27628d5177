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
#include "archive/inflater.h"

namespace lodtest {

// The inflated bytes, or the error text (empty on success).
struct InflateVerdict {
  std::string out;
  std::string error;
  bool operator==(const InflateVerdict&) const = default;
};

// zlib's inflate() with the whole stream as input at once; the error text is
// zlib's own (zError). Output before an error is no result and is dropped.
inline InflateVerdict ZlibVerdict(std::string_view stream) {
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
  if (ret != Z_STREAM_END) return {"", zError(ret)};
  return v;
}

// Our inflater, its source handing out the stream `piece` bytes at a time.
inline InflateVerdict OurVerdict(std::string_view stream, std::size_t piece = lod::kInflateInPiece) {
  InflateVerdict v;
  std::size_t at = 0;
  try {
    lod::InflateZlib(
        [&](unsigned char* buffer, std::size_t n) {
          const std::size_t give = std::min({n, piece, stream.size() - at});
          if (give > 0) std::memcpy(buffer, stream.data() + at, give);
          at += give;
          return give;
        },
        [&](const unsigned char* p, std::size_t n) { v.out.append(reinterpret_cast<const char*>(p), n); });
  } catch (const lod::EZDecompressionError& e) {
    return {"", e.what()};
  }
  return v;
}

}  // namespace lodtest
