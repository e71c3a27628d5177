// The private folders that rows dragged out of the list are written into,
// for both faces: their names, how long they stay for the program that took
// the files, a window's own folders (made, held, removed when they expire or
// when the window goes), and the tidying at start of those that a killed
// window left behind. Folders are removed without ever following a link.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lod::io {
class FolderHold;
}

namespace window {

// A drag folder is this prefix and lod::io::kUniqueSuffixLength letters or
// digits, in the temporary folder.
inline constexpr const char* kDragFolderPrefix = "zorvik-drag-";

// How long the files of a drag stay for the program that took them. Copying
// an entry takes far less.
inline constexpr std::chrono::minutes kDragFilesKept{10};

// True for the names the window gives its drag folders, and no others.
bool IsDragFolderName(const std::string& name);

// Removes from `tempFolder` the drag folders of this user that are older
// than kDragFilesKept and held by no running window: those of a window that
// was killed, crashed or logged out before it could remove them. Returns
// how many went; never throws. A window calls it once, at start.
std::size_t RemoveStaleDragFolders(const std::string& tempFolder);

// The drag folders of one window. Each is held from the moment it is made
// (so that no other window's tidying takes it) until it is removed: by
// Remove(), once kDragFilesKept has passed (RemoveExpired), or with this
// object at the latest.
class DragFolders {
 public:
  using Clock = std::chrono::steady_clock;

  DragFolders();
  ~DragFolders();
  DragFolders(const DragFolders&) = delete;
  DragFolders& operator=(const DragFolders&) = delete;

  // A new, empty folder of the drag folders' name in the temporary folder
  // `tempFolder` (UTF-8), readable by this user alone; its path ends in a
  // separator. Throws lod::EInOutError as the temporary folder's failure
  // (lod::io::TemporaryFolderError) when it cannot be made.
  std::string Make(const std::string& tempFolder);
  // Removes a folder that Make() returned, with its files, now.
  void Remove(const std::string& folder);
  // Removes the folders made kDragFilesKept or longer before `now`, and
  // tells how long until the next one is due (nothing when none is left),
  // for the face's timer.
  std::optional<std::chrono::milliseconds> RemoveExpired(Clock::time_point now = Clock::now());
  std::size_t size() const { return kept_.size(); }

 private:
  struct Kept {
    std::string path;  // without the separator at its end
    std::unique_ptr<lod::io::FolderHold> hold;
    Clock::time_point made;
  };
  std::vector<Kept> kept_;
};

}  // namespace window
