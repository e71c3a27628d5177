// Code page 1251 through the system's own conversion.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "archive/internal/codepage_platform.h"

namespace lod {
namespace {

constexpr UINT kCp1251 = 1251;
// The byte that code page 1251 leaves undefined. Systems differ on what they
// make of it; names must come out the same everywhere, so it is always U+0098.
constexpr int kUndefinedByte = 0x98;

}  // namespace

std::string DecodeCp1251Byte(unsigned char b) {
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
  return std::string(out, static_cast<std::size_t>(n));
}

}  // namespace lod
