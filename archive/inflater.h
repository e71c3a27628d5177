// Inflating the zlib stream of a packed entry, piece by piece into a sink.
#pragma once

#include <cstddef>
#include <functional>

namespace lod {

// Receives inflated data in pieces, in order.
using InflateSink = std::function<void(const unsigned char* data, std::size_t n)>;

// Inflates the zlib stream (header, deflate data, Adler-32, all verified) that
// starts at in[0]; bytes after the stream's end are ignored. Throws
// EZDecompressionError: "data error" for bad data or a bad Adler-32, "buffer
// error" for a stream that ends before its end marker. Nothing is handed to
// `sink` after a failure, but pieces handed before it are not taken back.
void InflateZlib(const unsigned char* in, std::size_t n, const InflateSink& sink);

}  // namespace lod
