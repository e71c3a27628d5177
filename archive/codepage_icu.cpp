// Code page 1251 through ICU's converter.
#include <unicode/ucnv.h>

#include <stdexcept>
#include <string>

#include "codepage_platform.h"

namespace lod {

// Returns the byte's character as UTF-8: 0xC0 is U+0410, so n is 2 and the string holds D0 90.
std::string DecodeCp1251Byte(unsigned char b) {
  const char in = static_cast<char>(b);
  char out[8];
  // ICU calls return at once when handed a failure status, so it must start cleared.
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_convert("UTF-8", "windows-1251", out, sizeof out, &in, 1, &status);
  if (U_FAILURE(status) || n <= 0)
    throw std::runtime_error("ICU cannot decode byte " + std::to_string(b) + " of windows-1251");
  return std::string(out, static_cast<std::size_t>(n));
}

}  // namespace lod
