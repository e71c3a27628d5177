#include "archive/io/temporary_folder.h"

#include "archive/io/folders.h"

namespace lod::io {

std::string MakeTemporaryFolder(const std::string& folder, const std::string& prefix) {
  try {
    return MakeUniqueFolder(folder, prefix);
  } catch (const EInOutError& e) {
    // A folder that is not there, or a name on the way that is no folder.
    const bool missing = e.ErrorCode == kFileNotFound || e.ErrorCode == kInvalidFilename;
    throw TemporaryFolderError(folder, e.ErrorCode, missing);
  }
}

EInOutError TemporaryFolderError(const std::string& folder, int code, bool missing) {
  if (missing) return EInOutError(kFileNotFound, "Temporary folder " + folder + " not found");
  return EInOutError(code, "Temporary folder " + folder + ": " + InOutMessage(code));
}

}  // namespace lod::io
