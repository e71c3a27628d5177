// Code page 1251 through the C library's iconv, which glibc has built in: no
// extra shared library to load when the program starts.
#include <errno.h>
#include <iconv.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "archive/internal/codepage_platform.h"

namespace lod {
namespace {

// The byte that code page 1251 leaves undefined. Converters differ on what
// they make of it; names must come out the same everywhere, so it is always
// U+0098.
constexpr unsigned char kUndefinedByte = 0x98;

struct IconvCloser {
  void operator()(void* cd) const { ::iconv_close(static_cast<iconv_t>(cd)); }
};

}  // namespace

std::string DecodeCp1251Byte(unsigned char b) {
  if (b == kUndefinedByte) return "\xC2\x98";
  const iconv_t opened = ::iconv_open("UTF-8", "CP1251");
  if (opened == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("iconv cannot convert from CP1251: error " + std::to_string(errno));
  const std::unique_ptr<void, IconvCloser> cd(opened);
  char in = static_cast<char>(b);
  char out[8];
  char* inPtr = &in;
  char* outPtr = out;
  std::size_t inLeft = 1, outLeft = sizeof out;
  if (::iconv(opened, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0)
    throw std::runtime_error("iconv cannot decode byte " + std::to_string(b) + " of CP1251");
  return std::string(out, sizeof out - outLeft);
}

}  // namespace lod
