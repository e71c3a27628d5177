// Entry names are stored in code page 1251; people and file systems get them
// as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lod {

// Decodes code page 1251 bytes to UTF-8. Every byte maps to a character; the
// one byte the code page leaves undefined, 0x98, becomes U+0098.
std::string Cp1251ToUtf8(std::string_view bytes);

}  // namespace lod
