// Code page 1251 through the system's own conversion. The system is asked
// once for the character of each of the 256 bytes; decoding a name is then a
// table lookup.
#include <windows.h>

#include <array>
#include <stdexcept>
#include <string>

#include "codepage.h"

namespace lod {
namespace {

using Table = std::array<std::string, 256>;

constexpr UINT kCp1251 = 1251;
// The byte that code page 1251 leaves undefined. Systems differ on what they
// make of it; names must come out the same everywhere, so it is always U+0098.
constexpr int kUndefinedByte = 0x98;

Table BuildTable() {
  Table table;
  for (int b = 0; b < 256; ++b) {
    wchar_t wide = static_cast<wchar_t>(b);
    if (b != kUndefinedByte) {
      const char in = static_cast<char>(b);
      if (::MultiByteToWideChar(kCp1251, MB_ERR_INVALID_CHARS, &in, 1, &wide, 1) != 1)
        throw std::runtime_error("the system cannot decode byte " + std::to_string(b) +
                                 " of code page 1251");
    }
    char out[8];
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, &wide, 1, out, sizeof out, nullptr, nullptr);
    if (n <= 0) throw std::runtime_error("cannot encode U+" + std::to_string(wide) + " as UTF-8");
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
