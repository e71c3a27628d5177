/*
 * Cuts a path right after its last separator, so joining the two halves again gives the path back
 * unchanged.
 */
#include "archive/io/paths.h"

namespace lod::io {

std::pair<std::string, std::string> SplitPath(const std::string& path) {
#ifdef _WIN32
  const std::size_t cut = path.find_last_of("\\/:");
#else
  const std::size_t cut = path.find_last_of('/');
#endif
  if (cut == std::string::npos) return {std::string(), path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

}  // namespace lod::io
