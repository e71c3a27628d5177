// The catalog of a LOD archive: what it holds, and the routine that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/io/input_file.h"

namespace lod {

// One catalog entry, as a value that owns its name.
struct TLODCatRec {
  std::string Name;         // the stored name bytes (code page 1251), no zero byte
  std::uint32_t Position = 0;  // absolute position of the data: stored value + 288, mod 2^32
  std::uint32_t Size = 0;      // length of the stored data in bytes
};

// The records of a catalog, held compactly: a 16-byte record per entry and
// every name in one arena, so that 65535 entries take two allocations, kept
// from one load to the next. Reading hands out TLODCatRec values (copies);
// Name(i), Position(i) and Size(i) read without copying.
class TLODCat {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TLODCatRec;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TLODCatRec;

    const_iterator() = default;
    const_iterator(const TLODCat* cat, std::size_t i) : cat_(cat), i_(i) {}
    TLODCatRec operator*() const { return (*cat_)[i_]; }
    TLODCatRec operator[](difference_type n) const { return (*cat_)[i_ + n]; }
    const_iterator& operator++() { ++i_; return *this; }
    const_iterator operator++(int) { auto t = *this; ++i_; return t; }
    const_iterator& operator--() { --i_; return *this; }
    const_iterator operator--(int) { auto t = *this; --i_; return t; }
    const_iterator& operator+=(difference_type n) { i_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { i_ -= n; return *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.i_ == b.i_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.i_ <=> b.i_; }

   private:
    const TLODCat* cat_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = const_iterator;
  using value_type = TLODCatRec;
  using size_type = std::size_t;

  TLODCat() = default;
  TLODCat(const TLODCat& other);
  TLODCat& operator=(const TLODCat& other);
  TLODCat(TLODCat&& other) noexcept;
  TLODCat& operator=(TLODCat&& other) noexcept;
  ~TLODCat() = default;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Empties the catalog, keeping its memory for the next load.
  void clear() { count_ = filled_ = namesSize_ = 0; }
  // Empties the catalog and gives its memory back.
  void Release();

  // Record i (i < size()) as a value; at() throws std::out_of_range past the end.
  TLODCatRec operator[](std::size_t i) const { return {std::string(Name(i)), Position(i), Size(i)}; }
  TLODCatRec at(std::size_t i) const;

  // Records from filled_ on have not been written yet: they read as empty.
  std::string_view Name(std::size_t i) const {
    return i < filled_ ? std::string_view(names_.get() + slots_[i].nameOffset, slots_[i].nameLength)
                       : std::string_view();
  }
  std::uint32_t Position(std::size_t i) const { return i < filled_ ? slots_[i].position : 0; }
  std::uint32_t Size(std::size_t i) const { return i < filled_ ? slots_[i].size : 0; }

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Writing, for the load and for tests. assign() makes `count` empty records
  // (the old ones are gone); Set() fills record i (i < size(), else
  // std::out_of_range).
  void assign(std::size_t count);
  void Set(std::size_t i, std::string_view name, std::uint32_t position, std::uint32_t size);

 private:
  struct Slot {
    std::uint32_t nameOffset;
    std::uint32_t nameLength;
    std::uint32_t position;
    std::uint32_t size;
  };
  static_assert(sizeof(Slot) == 16);
  friend class CatalogLoader;

  // Makes room for `total` name bytes in all, keeping the used ones.
  void ReserveNames(std::size_t total);

  std::unique_ptr<Slot[]> slots_;
  std::size_t slotCapacity_ = 0;
  std::size_t count_ = 0;   // records in the catalog
  std::size_t filled_ = 0;  // records written; the rest are empty
  // The name arena. A load reads the catalog's bytes straight into it, so a
  // name is where it lies in the archive, even one that runs on past its
  // record, and is never copied; Set() appends.
  std::unique_ptr<char[]> names_;
  std::size_t namesSize_ = 0;
  std::size_t namesCapacity_ = 0;
};

// The catalog of the open archive, and its entry count as the header gives it.
extern TLODCat LODCat;
extern std::uint16_t LODCount;

// How a load goes, told to the caller at fixed points. Either OnMissing alone,
// or OnCleared and OnOpened followed by OnNotLOD, or by OnCount, OnRecord for
// every index in increasing order, and OnDone. An exception may cut the
// sequence short at any point after OnCleared; nothing is called after it.
class TLODLoadEvents {
 public:
  virtual ~TLODLoadEvents() = default;
  // No file of that path exists; nothing has changed.
  virtual void OnMissing() {}
  // LODCat has just been emptied; the file is not open yet.
  virtual void OnCleared() {}
  // The file is open, and this is the version of it that the catalog is
  // read from: a later open of the path may be compared with it, to know
  // whether the catalog still describes the file.
  virtual void OnOpened(const io::FileVersion& Version) { (void)Version; }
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
// archive has been closed; memory that runs out raises EOutOfMemory.
bool LoadLOD(const std::string& Path, TLODLoadEvents& Events);

// Loads the catalog of the file `Archive`, already open, as LoadLOD loads it
// from there on (OnCleared, then OnNotLOD or OnCount …; no OnOpened, whose
// version the caller has). Reading the catalog and then the entries through
// one open file means that the catalog describes the very bytes the entries
// are read from.
bool LoadLOD(const io::InputFile& Archive, TLODLoadEvents& Events);

}  // namespace lod
