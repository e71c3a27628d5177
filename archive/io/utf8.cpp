/*
 * Converts paths through std::u8string, which std::filesystem takes as UTF-8.
 */
#include "archive/io/utf8.h"

namespace lod::io {

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  // Copied unit by unit, since std::u8string does not convert to std::string.
  return std::string(s.begin(), s.end());
}

}  // namespace lod::io
