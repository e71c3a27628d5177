/*
 * Keeps a list of the drag folders one window has made, each with its hold and the time it was
 * made. Make() adds an entry; Remove(), RemoveExpired() and the destructor delete through
 * Discard(), so the hold goes before the folder. RemoveStaleDragFolders() works apart from that
 * list, picking folders in the temporary folder by name and age.
 */
#include "window/DragFolders.h"

#include <algorithm>
#include <cstring>

#include "archive/io/folders.h"
#include "archive/io/paths.h"
#include "archive/io/temporary_folder.h"

namespace window {

bool IsDragFolderName(const std::string& name) {
  const std::size_t prefix = std::strlen(kDragFolderPrefix);
  if (name.size() != prefix + lod::io::kUniqueSuffixLength || name.compare(0, prefix, kDragFolderPrefix) != 0)
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

std::size_t RemoveStaleDragFolders(const std::string& tempFolder) {
  if (tempFolder.empty()) return 0;
  return lod::io::RemoveStaleFolders(tempFolder, IsDragFolderName, kDragFilesKept);
}

namespace {

// Lets go of the hold first: on Windows it keeps anyone, its holder too,
// from removing the folder. Another window that finds it unheld meanwhile
// takes only a folder older than kDragFilesKept, which it may remove as well.
void Discard(std::unique_ptr<lod::io::FolderHold>& hold, const std::string& path) {
  hold.reset();
  lod::io::RemoveFolder(path);
}

}  // namespace

DragFolders::DragFolders() = default;

DragFolders::~DragFolders() {
  for (Kept& k : kept_) Discard(k.hold, k.path);
}

std::string DragFolders::Make(const std::string& tempFolder) {
  std::string path = lod::io::MakeTemporaryFolder(tempFolder, kDragFolderPrefix);
  auto hold = std::make_unique<lod::io::FolderHold>(path);
  kept_.push_back({path, std::move(hold), Clock::now()});
  // Only the returned path carries the separator; the entry keeps the bare one, so Remove() strips
  // separators before it compares.
  return path + lod::io::kSeparator;
}

void DragFolders::Remove(const std::string& folder) {
  std::string path = folder;
  while (!path.empty() && (path.back() == lod::io::kSeparator || path.back() == '/')) path.pop_back();
  const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == path; });
  if (it == kept_.end()) return;
  Discard(it->hold, it->path);
  kept_.erase(it);
}

std::optional<std::chrono::milliseconds> DragFolders::RemoveExpired(Clock::time_point now) {
  std::erase_if(kept_, [&](Kept& k) {
    if (now - k.made < kDragFilesKept) return false;
    Discard(k.hold, k.path);
    return true;
  });
  if (kept_.empty()) return std::nullopt;
  const auto first = std::min_element(kept_.begin(), kept_.end(),
                                      [](const Kept& a, const Kept& b) { return a.made < b.made; });
  // With folders made at minutes 0 and 4 and `now` at 10, the first is gone and the answer is 4 +
  // 10 - 10 = 4 minutes. Rounding up keeps a timer from firing just before the folder is due.
  return std::chrono::ceil<std::chrono::milliseconds>(first->made + kDragFilesKept - now);
}

}  // namespace window
