// Code page 1251 through ICU's converter. The converter is asked once for the
// character of each of the 256 bytes; decoding a name is then a table lookup.
#include <unicode/ucnv.h>

#include <array>
#include <stdexcept>
#include <string>

#include "codepage.h"

namespace lod {
namespace {

using Table = std::array<std::string, 256>;

Table BuildTable() {
  Table table;
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_convert("UTF-8", "windows-1251", out, sizeof out, &in, 1, &status);
    if (U_FAILURE(status) || n <= 0)
      throw std::runtime_error("ICU cannot decode byte " + std::to_string(b) + " of windows-1251");
    table[static_cast<std::size_t>(b)].assign(out, static_cast<std::size_t>(n));
  }
  return table;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
  static const Table table = BuildTable();
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) out += table[b];
  return out;
}

}  // namespace lod
