// How an inflation takes its packed bytes and hands on what it inflated: in
// pieces, through two callbacks, so that no entry is ever held whole. Both
// the inflater and the decoder under it work on these terms.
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

}  // namespace lod
