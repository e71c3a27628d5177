// Inflating the zlib stream of a packed entry, taking the packed bytes in
// pieces and handing the inflated bytes on in pieces. Our own decoder does
// the work; zlib's inflate() judges every stream it refuses.
#pragma once

#include <cstddef>

#include "archive/inflate/inflate_pieces.h"

namespace lod {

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
