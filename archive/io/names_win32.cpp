// The names Windows refuses or misreads, caught before the open.
#include <windows.h>

#include "archive/errors.h"
#include "archive/io/names.h"
#include "archive/io/utf8.h"

namespace lod::io {

void CheckOutputName(const std::string& path) {
  // Every file system Windows writes to (NTFS, FAT with long names, exFAT,
  // ReFS) takes at most 255 UTF-16 units in one name.
  constexpr std::size_t kMaxComponent = 255;
  const auto sep = path.find_last_of("\\/");
  const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  // Such a name would open a device or a file of another name; the system's
  // own errors for it ("File not found", "I/O error 87") say nothing useful.
  if (IsReservedOnWindows(name)) throw EInOutError(ERROR_INVALID_NAME, kReservedNameMessage);
  if (name.size() <= kMaxComponent) return;  // no UTF-8 this short is longer in UTF-16
  std::wstring wide;
  try {
    wide = Widen(name);
  } catch (const EInOutError&) {
    return;  // the open reports it
  }
  if (wide.size() > kMaxComponent) throw EInOutError(ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace lod::io
