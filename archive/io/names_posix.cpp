// The length limit of a name, as the folder's file system sets it.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>

#include "archive/errors.h"
#include "archive/io/internal/system_posix.h"
#include "archive/io/names.h"

namespace lod::io {

void CheckOutputName(const std::string& path) {
  if (path.size() >= PATH_MAX) throw EInOutError(ENAMETOOLONG);
  const std::string folder = ParentOf(path);
  const auto slash = path.find_last_of('/');
  const std::size_t length = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  static std::mutex mutex;
  static std::string lastFolder;
  static long lastLimit = -1;  // -1: no limit known
  long limit;
  {
    const std::lock_guard lock(mutex);
    if (folder != lastFolder) {
      errno = 0;
      const long asked = ::pathconf(folder.c_str(), _PC_NAME_MAX);
      // A folder that cannot be asked fails later, at the open, with its own
      // error; it is asked again next time.
      if (asked < 0 && errno != 0) return;
      lastLimit = asked;
      lastFolder = folder;
    }
    limit = lastLimit;
  }
  if (limit > 0 && length > static_cast<std::size_t>(limit)) throw EInOutError(ENAMETOOLONG);
}

}  // namespace lod::io
