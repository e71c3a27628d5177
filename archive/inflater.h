// Inflating the zlib stream of a packed entry, taking the packed bytes in
// pieces and handing the inflated bytes on in pieces. Our own decoder does
// the work; zlib's inflate() judges every stream it refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lod {

// Receives inflated data in pieces, in order.
using InflateSink = std::function<void(const unsigned char* data, std::size_t n)>;

// Fills up to n bytes of `buffer` with the packed bytes from offset `at` of
// the stream and returns how many it gave; 0 means there are no more. Reads
// go forward, but a stream our decoder refuses is read again from offset 0.
using InflateSource = std::function<std::size_t(std::uint64_t at, unsigned char* buffer, std::size_t n)>;

// The piece sizes: packed bytes are asked of the source kInflateInPiece at a
// time, and inflated bytes go to the sink in pieces of kInflateOutPiece (the
// last one shorter). Together with the 32 KiB window and the decoding tables
// this is all the memory an inflation takes, whatever the entry's size.
inline constexpr std::size_t kInflateInPiece = 64 * 1024;
inline constexpr std::size_t kInflateOutPiece = 256 * 1024;

// Inflates the zlib stream (header, deflate data, Adler-32, all verified) that
// starts with the source's first byte; bytes after the stream's end are not
// asked for or are ignored. Throws EZDecompressionError with zlib's text:
// "data error" for bad data or a bad Adler-32, "buffer error" for a stream
// that ends before its end marker; EOutOfMemory when zlib gets no memory.
// Nothing is handed to `sink` after a failure, but pieces handed before it
// are not taken back. The verdict and the output are those of one inflate()
// over the whole stream, however the source cuts it: a stream our decoder
// refuses is inflated again by zlib, whose verdict stands, and of whose
// output the sink gets only what follows the pieces it already has (those
// are checked to be zlib's too; a difference fails as "data error").
void InflateZlib(const InflateSource& source, const InflateSink& sink);

// The same over bytes already in memory.
void InflateZlib(const unsigned char* in, std::size_t n, const InflateSink& sink);

// Our decoder alone, with no second opinion from zlib, for checking it
// against zlib: true when it inflated the stream whole; false when it
// refused it, after handing on only whole pieces of the stream's output.
bool InflateOwn(const InflateSource& source, const InflateSink& sink);

// zlib alone, as InflateZlib was before our decoder.
void InflateWithZlib(const InflateSource& source, const InflateSink& sink);

}  // namespace lod
