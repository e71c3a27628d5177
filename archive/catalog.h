// The catalog of a LOD archive: what it holds, and the routine that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lod {

namespace io {
class InputFile;
}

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

// Reads an archive through a buffer, with the position and seek semantics of
// a plain file: a seek past the end succeeds, the next read fails with
// EInOutError 100.
class ArchiveReader {
 public:
  explicit ArchiveReader(const io::InputFile& file);
  std::uint64_t Position() const { return pos_; }
  void Seek(std::uint64_t pos) { pos_ = pos; }
  void Read(void* out, std::size_t n);
  // Appends bytes to `out` up to and past the next zero byte, which is not
  // appended; stops early once `out` holds `limit` bytes.
  void ReadZeroTerminated(std::string& out, std::size_t limit);

 private:
  // Index in buf_ of the byte at pos_, refilling the buffer when needed.
  std::size_t BufferAtPosition();
  const io::InputFile& file_;
  std::uint64_t pos_ = 0;
  std::uint64_t bufStart_ = 0;
  std::vector<unsigned char> buf_;
};

// Reads one zero-terminated name at the reader's position and returns it
// without the zero byte, leaving the reader just past it. A name that runs on
// for kMaxNameLength bytes without a zero byte is cut there.
std::string ReadLODName(ArchiveReader& archive);

// Loads the catalog of the archive at `Path` (UTF-8) into LODCat and LODCount,
// reporting to `Events`. True when the whole catalog was read; false when the
// file is missing or not an archive. Read failures raise EInOutError after the
// archive has been closed.
bool LoadLOD(const std::string& Path, TLODLoadEvents& Events);

}  // namespace lod
