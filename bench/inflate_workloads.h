// Data the inflater's benchmarks inflate, made the same way by each of them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace bench {

// Game-resource-like binary: a 24-bit picture of gradients with noise, then
// tables of little-endian 16- and 32-bit numbers.
inline std::string BinaryLike(std::size_t size, std::mt19937& rng) {
  std::string out;
  for (int y = 0; out.size() < size / 2; ++y)
    for (int x = 0; x < 640; ++x) {
      out += static_cast<char>((x + y) / 5 + static_cast<int>(rng() % 7));
      out += static_cast<char>(y / 3 + static_cast<int>(rng() % 5));
      out += static_cast<char>((x * y) >> 8);
    }
  std::uint32_t v = 0;
  while (out.size() < size) {
    v += rng() % 300;
    for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k));
    const std::uint32_t w = rng() % 1000;
    out += static_cast<char>(w);
    out += static_cast<char>(w >> 8);
  }
  out.resize(size);
  return out;
}

// `n` bytes of `data` as a zlib stream at zlib's default level.
inline std::string Deflated(const char* data, std::size_t n) {
  uLongf packed = compressBound(static_cast<uLong>(n));
  std::string out(packed, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &packed, reinterpret_cast<const Bytef*>(data),
                static_cast<uLong>(n), 6) != Z_OK)
    std::abort();
  out.resize(packed);
  return out;
}

}  // namespace bench
