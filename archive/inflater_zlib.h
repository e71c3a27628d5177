// zlib's inflate(), for the inflaters that stand on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "inflater.h"

namespace lod {

// Inflates as InflateZlib does, but hands `sink` only the output past its
// first `skip` bytes, which the caller has already delivered. Its failures
// carry zlib's own texts ("data error", "buffer error").
void InflateWithZlib(const unsigned char* in, std::size_t n, std::uint64_t skip,
                     const InflateSink& sink);

}  // namespace lod
