// Fixed-size integers read from bytes in an explicit order, never by casting
// a struct onto them: the LOD catalog and the image headers the preview reads
// are little-endian, PNG's and JPEG's fields big-endian. Each reader reads
// exactly its width from `p`; the caller has checked that the bytes are there.
#pragma once

#include <cstdint>

namespace lod {

inline std::uint16_t DecodeU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t DecodeU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint16_t DecodeBigU16(const unsigned char* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t DecodeBigU32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

}  // namespace lod
