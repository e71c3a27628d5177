/*
 * Takes TMPDIR, or /tmp when it is unset or empty, and strips trailing slashes but keeps a lone
 * "/".
 */
#include <cstdlib>

#include "archive/io/temporary_folder.h"

namespace lod::io {

std::string TemporaryFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = env != nullptr && *env != '\0' ? env : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace lod::io
