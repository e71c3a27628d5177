#include "catalog.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <memory>
#include <stdexcept>

#include "errors.h"
#include "file_io.h"
#include "format.h"

namespace lod {

TLODCat LODCat;
std::uint16_t LODCount = 0;

void TLODCat::clear() {
  std::vector<Slot>().swap(slots_);
  std::string().swap(names_);
}

TLODCatRec TLODCat::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("TLODCat::at");
  return (*this)[i];
}

void TLODCat::assign(std::size_t count, std::size_t nameBytesHint) {
  clear();
  slots_.assign(count, Slot{0, 0, 0, 0});
  names_.reserve(nameBytesHint);
}

void TLODCat::Set(std::size_t i, std::string_view name, std::uint32_t position,
                  std::uint32_t size) {
  // Names are cut at kMaxNameLength and there are at most 65535 records, so
  // the arena stays far below 4 GiB; a rewritten record leaves its old bytes.
  Slot& slot = slots_.at(i);
  slot.nameOffset = static_cast<std::uint32_t>(names_.size());
  slot.nameLength = static_cast<std::uint32_t>(name.size());
  slot.position = position;
  slot.size = size;
  names_.append(name);
}

namespace {
constexpr std::size_t kRecordsPerRead = 8192;  // 256 KiB of records
// Room for the names of a typical catalog before the arena has to grow.
constexpr std::size_t kNameBytesPerRecordHint = 16;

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

bool Load(const std::string& Path, TLODLoadEvents& Events) {
  if (!io::FileExists(Path)) {
    Events.OnMissing();
    return false;
  }
  LODCat.clear();
  Events.OnCleared();

  const io::InputFile file(Path);  // closed however we leave from here on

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

  LODCat.assign(LODCount, LODCount * kNameBytesPerRecordHint);
  Events.OnCount(LODCount);
  if (LODCount == 0) {
    Events.OnDone();
    return true;
  }

  // The catalog in a few large reads, each of kRecordsPerRead records and as
  // far past them as the last one's name may run on, so that running off the
  // bytes read means running off the end of the file. A read fits the
  // processor's cache, so the records are taken while their bytes are there.
  const std::size_t perRead = std::min<std::size_t>(LODCount, kRecordsPerRead);
  const auto buf =
      std::make_unique_for_overwrite<unsigned char[]>(perRead * kRecordSize + kMaxNameLength);
  for (std::size_t first = 0; first < LODCount; first += perRead) {
    const std::size_t records = std::min<std::size_t>(perRead, LODCount - first);
    CatalogBytes bytes{buf.get(), file.ReadSome(kCatalogOffset + first * kRecordSize, buf.get(),
                                                records * kRecordSize + kMaxNameLength)};
    for (std::size_t j = 0; j < records; ++j) {
      const std::size_t p = j * kRecordSize;  // offset of the record in buf
      bytes.pos = p;
      const std::string_view name = NameAt(bytes);
      // The fields are read from their own places, however far the name ran.
      // A record cut short keeps the name read so far, as a record-by-record
      // read would leave it.
      if (p + kSizeOffsetInRecord + kSizeFieldSize > bytes.size) {
        LODCat.Set(first + j, name, 0, 0);
        throw EInOutError(kReadBeyondEnd);
      }
      LODCat.Set(first + j, name,
                 DecodeU32(buf.get() + p + kPositionOffsetInRecord) +
                     static_cast<std::uint32_t>(kCatalogOffset),
                 DecodeU32(buf.get() + p + kSizeOffsetInRecord));
      Events.OnRecord(first + j);
    }
  }
  Events.OnDone();
  return true;
}
}  // namespace

std::string ReadLODName(CatalogBytes& archive) { return std::string(NameAt(archive)); }

bool LoadLOD(const std::string& Path, TLODLoadEvents& Events) {
  return GuardMemory([&] { return Load(Path, Events); });
}

}  // namespace lod
