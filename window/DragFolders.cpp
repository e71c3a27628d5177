#include "window/DragFolders.h"

#include <algorithm>
#include <cstring>

#include "archive/folders.h"

namespace window {

bool IsDragFolderName(const std::string& name) {
  const std::size_t prefix = std::strlen(kDragFolderPrefix);
  if (name.size() != prefix + kDragFolderSuffixLength || name.compare(0, prefix, kDragFolderPrefix) != 0)
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

std::size_t RemoveStaleDragFolders(const std::string& tempFolder) {
  if (tempFolder.empty()) return 0;
  return lod::io::RemoveStaleFolders(tempFolder, IsDragFolderName, kDragFilesKept);
}

}  // namespace window
