// Files dragged out of the window into Explorer or another program: a data
// object that offers them as CF_HDROP, the drop source that follows the
// mouse, and the private folders that hold the files while a drop target may
// still be copying them.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>
#include <vector>

// A data object offering `paths` (full paths) as a CF_HDROP list; its
// reference count starts at one.
IDataObject* MakeFileDropData(const std::vector<std::wstring>& paths);

// Runs the system's drag loop with `data` until the mouse button is let go
// or Esc is pressed; only copies are offered. True when a target took it.
bool RunFileDrag(IDataObject* data);

// Folders of the program's own under the temporary folder, one per drag,
// each removed with its files ten minutes after it was made (a drop target
// may copy from it after the drag has ended), or when the holder goes.
class DragFolders {
 public:
  DragFolders() = default;
  ~DragFolders();
  DragFolders(const DragFolders&) = delete;
  DragFolders& operator=(const DragFolders&) = delete;

  // A new empty folder, "zorvik-drag-" and a unique part under the
  // temporary folder; its path, UTF-8, ends in a backslash. Throws
  // lod::EInOutError with the system's code when it cannot be made.
  std::string Make();
  // Removes the folder that Make() returned, with its files, now.
  void Remove(const std::string& folder);
  // Removes the folders older than `ageMs`; the window calls it from a timer.
  void RemoveOlderThan(ULONGLONG ageMs);
  std::size_t size() const { return folders_.size(); }

  static constexpr ULONGLONG kKeptMs = 10 * 60 * 1000;

 private:
  struct Folder {
    std::wstring path;  // without the trailing backslash
    ULONGLONG made;
  };
  std::vector<Folder> folders_;
};
