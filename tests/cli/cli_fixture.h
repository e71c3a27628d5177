// Archives for the command-line tests, built in code.
#pragma once

#include <string>

#include "lod_builder.h"

namespace clitest {

// "карта.bin" in code page 1251, as an archive stores it.
inline const std::string kMapCp1251 = "\xEA\xE0\xF0\xF2\xE0.bin";
inline const std::string kMapUtf8 = "карта.bin";

inline const std::string kText = "Hello, packed world! Hello, packed world! 0123456789";

// A stream cut short inside its deflate data: inflating it is a "buffer error".
inline std::string CutPacked() {
  const std::string whole = lodtest::Packed(std::string(4000, 'z') + kText);
  return whole.substr(0, whole.size() - 8);
}

// A stream whose Adler-32 is wrong: a "data error".
inline std::string BadChecksumPacked() {
  std::string p = lodtest::Packed(kText);
  p.back() = static_cast<char>(p.back() ^ 0x55);
  return p;
}

}  // namespace clitest
