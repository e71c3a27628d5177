// The platform's part of decoding code page 1251: one byte at a time.
#pragma once

#include <string>

namespace lod {

// The UTF-8 form of the character that byte `b` stands for in code page 1251;
// throws std::runtime_error when the platform cannot decode it.
std::string DecodeCp1251Byte(unsigned char b);

}  // namespace lod
