// The catalog of a LOD archive: what it holds, and the routine that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lod {

// One catalog entry.
struct TLODCatRec {
  std::string Name;         // the stored name bytes (code page 1251), no zero byte
  std::uint32_t Position = 0;  // absolute position of the data: stored value + 288, mod 2^32
  std::uint32_t Size = 0;      // length of the stored data in bytes
};

using TLODCat = std::vector<TLODCatRec>;

// The catalog of the open archive, and its entry count as the header gives it.
extern TLODCat LODCat;
extern std::uint16_t LODCount;

// How a load goes, told to the caller at fixed points. Either OnMissing alone,
// or OnCleared followed by OnNotLOD, or by OnCount, OnRecord for every index
// in increasing order, and OnDone. An exception may cut the sequence short at
// any point after OnCleared; nothing is called after it.
class TLODLoadEvents {
 public:
  virtual ~TLODLoadEvents() = default;
  // No file of that path exists; nothing has changed.
  virtual void OnMissing() {}
  // LODCat has just been emptied; the file is not open yet.
  virtual void OnCleared() {}
  // The file is not an archive; LODCat is empty.
  virtual void OnNotLOD() {}
  // LODCount == count, and LODCat holds `count` empty records.
  virtual void OnCount(std::uint16_t count) { (void)count; }
  // Record `index` of LODCat is complete; the ones after it are still empty.
  virtual void OnRecord(std::size_t index) { (void)index; }
  // Every record has been read (also when there are none).
  virtual void OnDone() {}
};

// Catalog bytes read from an archive, and a position in them. The bytes run
// to the end of the file or far enough past the records for any name.
struct CatalogBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
};

// Reads one zero-terminated name at the position and returns it without the
// zero byte, leaving the position just past it. A name that runs on for
// kMaxNameLength bytes without a zero byte is cut there; one that runs into
// the end of the file fails with EInOutError 100.
std::string ReadLODName(CatalogBytes& archive);

// Loads the catalog of the archive at `Path` (UTF-8) into LODCat and LODCount,
// reporting to `Events`. True when the whole catalog was read; false when the
// file is missing or not an archive. Read failures raise EInOutError after the
// archive has been closed.
bool LoadLOD(const std::string& Path, TLODLoadEvents& Events);

}  // namespace lod
