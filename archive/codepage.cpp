#include "archive/codepage.h"

#include <array>

#include "archive/internal/codepage_platform.h"

namespace lod {

std::string Cp1251ToUtf8(std::string_view bytes) {
  // The platform is asked once for each of the 256 bytes; decoding a name is
  // then a table lookup.
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (std::size_t b = 0; b < t.size(); ++b) t[b] = DecodeCp1251Byte(static_cast<unsigned char>(b));
    return t;
  }();
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) out += table[b];
  return out;
}

}  // namespace lod
