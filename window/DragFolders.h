// The private folders that rows dragged out of the list are written into:
// their names, how long they stay for the program that took the files, and
// the tidying at start of those that a killed window left behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace window {

// A drag folder is this prefix and six letters or digits, in the temporary
// folder.
inline constexpr const char* kDragFolderPrefix = "zorvik-drag-";
inline constexpr int kDragFolderSuffixLength = 6;

// How long the files of a drag stay for the program that took them. Copying
// an entry takes far less.
inline constexpr std::chrono::minutes kDragFilesKept{10};

// True for the names the window gives its drag folders, and no others.
bool IsDragFolderName(const std::string& name);

// Removes from `tempFolder` the drag folders of this user that are older
// than kDragFilesKept and held by no running window: those of a window that
// was killed, crashed or logged out before it could remove them. Returns
// how many went; never throws.
std::size_t RemoveStaleDragFolders(const std::string& tempFolder);

}  // namespace window
