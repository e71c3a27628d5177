#include "archive/catalog.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "archive/errors.h"
#include "archive/io/input_file.h"
#include "archive/internal/format.h"
#include "archive/read_points.h"

namespace lod {

TLODCat LODCat;
std::uint16_t LODCount = 0;

namespace {
// An arena up to this size is always kept for the next load.
constexpr std::size_t kKeptNameBytes = 4u << 20;

// The first zero byte among n bytes, or null. Nearly every name ends inside
// its 16-byte field, so that field is searched first without a call.
const unsigned char* FindZero(const unsigned char* p, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    return static_cast<const unsigned char*>(std::memchr(p + 16, 0, n - 16));
  }
#endif
  return static_cast<const unsigned char*>(std::memchr(p, 0, n));
}

// ReadLODName without the copy: the name as a view into the bytes.
std::string_view NameAt(CatalogBytes& archive) {
  if (archive.pos >= archive.size) throw EInOutError(kReadBeyondEnd);
  const std::size_t span = std::min(archive.size - archive.pos, kMaxNameLength);
  const auto* name = archive.data + archive.pos;
  const auto* zero = FindZero(name, span);
  // No zero byte within reach and the name not yet at its limit: the file ended.
  if (zero == nullptr && span < kMaxNameLength) throw EInOutError(kReadBeyondEnd);
  const std::size_t length = zero != nullptr ? static_cast<std::size_t>(zero - name) : span;
  archive.pos += length + (zero != nullptr ? 1 : 0);
  return std::string_view(reinterpret_cast<const char*>(name), length);
}
}  // namespace

TLODCat::TLODCat(const TLODCat& other) : count_(other.count_), filled_(other.filled_) {
  if (other.filled_ > 0) {
    slots_ = std::make_unique_for_overwrite<Slot[]>(other.filled_);
    slotCapacity_ = other.filled_;
    std::memcpy(slots_.get(), other.slots_.get(), other.filled_ * sizeof(Slot));
  }
  ReserveNames(other.namesSize_);
  if (other.namesSize_ > 0) std::memcpy(names_.get(), other.names_.get(), other.namesSize_);
  namesSize_ = other.namesSize_;
}

TLODCat& TLODCat::operator=(const TLODCat& other) {
  if (this != &other) *this = TLODCat(other);
  return *this;
}

TLODCat::TLODCat(TLODCat&& other) noexcept { *this = std::move(other); }

TLODCat& TLODCat::operator=(TLODCat&& other) noexcept {
  if (this == &other) return *this;
  slots_ = std::move(other.slots_);
  slotCapacity_ = std::exchange(other.slotCapacity_, 0);
  count_ = std::exchange(other.count_, 0);
  filled_ = std::exchange(other.filled_, 0);
  names_ = std::move(other.names_);
  namesSize_ = std::exchange(other.namesSize_, 0);
  namesCapacity_ = std::exchange(other.namesCapacity_, 0);
  return *this;
}

void TLODCat::Release() { *this = TLODCat(); }

TLODCatRec TLODCat::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("TLODCat::at");
  return (*this)[i];
}

void TLODCat::ReserveNames(std::size_t total) {
  if (namesCapacity_ >= total) return;
  const std::size_t capacity = std::max(total, namesCapacity_ * 2);
  auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
  if (namesSize_ > 0) std::memcpy(bigger.get(), names_.get(), namesSize_);
  names_ = std::move(bigger);
  namesCapacity_ = capacity;
}

void TLODCat::assign(std::size_t count) {
  clear();
  if (slotCapacity_ < count) {
    slots_.reset();
    slotCapacity_ = 0;
    slots_ = std::make_unique_for_overwrite<Slot[]>(count);
    slotCapacity_ = count;
  }
  // An arena grown far beyond what this catalog can need by an earlier one
  // is given back.
  const std::size_t need = count * kRecordSize + kMaxNameLength;
  if (namesCapacity_ > kKeptNameBytes && namesCapacity_ / 2 > need) {
    names_.reset();
    namesCapacity_ = 0;
  }
  count_ = count;
}

void TLODCat::Set(std::size_t i, std::string_view name, std::uint32_t position,
                  std::uint32_t size) {
  if (i >= count_) throw std::out_of_range("TLODCat::Set");
  // The records skipped over stay empty.
  for (; filled_ <= i; ++filled_) slots_[filled_] = Slot{0, 0, 0, 0};
  ReserveNames(namesSize_ + name.size());
  if (!name.empty()) std::memcpy(names_.get() + namesSize_, name.data(), name.size());
  slots_[i] = Slot{static_cast<std::uint32_t>(namesSize_), static_cast<std::uint32_t>(name.size()), position, size};
  namesSize_ += name.size();
}

// The load's inner loop, with the run of the catalog's internals.
class CatalogLoader {
 public:
  // Reads the records of `cat` (sized already) from `file` into its arena,
  // reporting each.
  static void Read(TLODCat& cat, const io::InputFile& file, TLODLoadEvents& events) {
    const std::size_t count = cat.count_;
    // The catalog's bytes and as far past them as the last name may run on,
    // or to the end of the file: running off these bytes means running off
    // the end of the file.
    const std::uint64_t available = file.Size() > kCatalogOffset ? file.Size() - kCatalogOffset : 0;
    const std::size_t span = static_cast<std::size_t>(
        std::min<std::uint64_t>(count * kRecordSize + kMaxNameLength, available));
    cat.namesSize_ = 0;
    cat.ReserveNames(span);
    auto* const raw = reinterpret_cast<unsigned char*>(cat.names_.get());
    // One read: fewer calls weigh more than reading while the bytes are in
    // the processor's cache (measured on the 65535-record benchmark).
    CatalogBytes bytes{raw, file.ReadSome(kCatalogOffset, raw, span)};
    cat.namesSize_ = bytes.size;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t p = i * kRecordSize;
      TLODCat::Slot& slot = cat.slots_[i];
      if (p + kSizeOffsetInRecord + kSizeFieldSize > bytes.size) {
        // The file ends inside this record: keep what a record-by-record
        // read would have read of it, the name, then fail.
        bytes.pos = p;
        const std::string_view name = NameAt(bytes);
        slot = TLODCat::Slot{static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(name.size()), 0, 0};
        cat.filled_ = i + 1;
        throw EInOutError(kReadBeyondEnd);
      }
      const unsigned char* rec = raw + p;
      std::size_t length;
#if defined(__SSE2__)
      const __m128i field = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec));
      const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(field, _mm_setzero_si128()));
      if (zeros != 0) {  // nearly every name: it ends inside its field
        length = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(zeros)));
      } else
#endif
      {
        bytes.pos = p;
        length = NameAt(bytes).size();
      }
      // The numbers come from their own fields, however far the name ran.
      slot.nameOffset = static_cast<std::uint32_t>(p);
      slot.nameLength = static_cast<std::uint32_t>(length);
      slot.position = DecodeU32(rec + kPositionOffsetInRecord) + static_cast<std::uint32_t>(kCatalogOffset);
      slot.size = DecodeU32(rec + kSizeOffsetInRecord);
      cat.filled_ = i + 1;
      events.OnRecord(i);
    }
  }
};

namespace {

// The load from the open file on: the header, then the records.
bool Read(const io::InputFile& file, TLODLoadEvents& Events) {
  // The header in one read; the checks then fail in the order the fields lie.
  unsigned char header[kCatalogOffset];
  const std::size_t headerGot = file.ReadSome(0, header, sizeof header);
  if (headerGot < sizeof kSignature) throw EInOutError(kReadBeyondEnd);
  if (std::memcmp(header, kSignature, sizeof kSignature) != 0) {
    Events.OnNotLOD();
    return false;
  }
  if (headerGot < kCountOffset + 2) throw EInOutError(kReadBeyondEnd);
  LODCount = DecodeU16(header + kCountOffset);

  LODCat.assign(LODCount);
  Events.OnCount(LODCount);
  CatalogLoader::Read(LODCat, file, Events);
  testing::AtReadPoint(testing::ReadPoint::kCatalogRead, 0);
  Events.OnDone();
  return true;
}

bool Load(const std::string& Path, TLODLoadEvents& Events) {
  if (!io::FileExists(Path)) {
    Events.OnMissing();
    return false;
  }
  LODCat.clear();
  Events.OnCleared();

  const io::InputFile file(Path);  // closed however we leave from here on
  Events.OnOpened(file.Version());
  return Read(file, Events);
}
}  // namespace

std::string ReadLODName(CatalogBytes& archive) { return std::string(NameAt(archive)); }

bool LoadLOD(const std::string& Path, TLODLoadEvents& Events) {
  return GuardMemory([&] { return Load(Path, Events); });
}

bool LoadLOD(const io::InputFile& Archive, TLODLoadEvents& Events) {
  return GuardMemory([&] {
    LODCat.clear();
    Events.OnCleared();
    return Read(Archive, Events);
  });
}

}  // namespace lod
