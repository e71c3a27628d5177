#include "catalog.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <memory>
#include <new>

#include "errors.h"
#include "file_io.h"
#include "format.h"

namespace lod {

TLODCat LODCat;
std::uint16_t LODCount = 0;

namespace {
constexpr std::size_t kRecordsPerRead = 8192;  // 256 KiB of records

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
}  // namespace

std::string ReadLODName(CatalogBytes& archive) {
  if (archive.pos >= archive.size) throw EInOutError(kReadBeyondEnd);
  const std::size_t span = std::min(archive.size - archive.pos, kMaxNameLength);
  const auto* name = archive.data + archive.pos;
  const auto* zero = FindZero(name, span);
  // No zero byte within reach and the name not yet at its limit: the file ended.
  if (zero == nullptr && span < kMaxNameLength) throw EInOutError(kReadBeyondEnd);
  const std::size_t length = zero != nullptr ? static_cast<std::size_t>(zero - name) : span;
  archive.pos += length + (zero != nullptr ? 1 : 0);
  return std::string(reinterpret_cast<const char*>(name), length);
}

bool LoadLOD(const std::string& Path, TLODLoadEvents& Events) {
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

  LODCat.assign(LODCount, TLODCatRec{});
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
  std::unique_ptr<unsigned char[]> buf;
  try {
    buf = std::make_unique_for_overwrite<unsigned char[]>(perRead * kRecordSize + kMaxNameLength);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  for (std::size_t first = 0; first < LODCount; first += perRead) {
    const std::size_t records = std::min<std::size_t>(perRead, LODCount - first);
    CatalogBytes bytes{buf.get(), file.ReadSome(kCatalogOffset + first * kRecordSize, buf.get(),
                                                records * kRecordSize + kMaxNameLength)};
    for (std::size_t j = 0; j < records; ++j) {
      const std::size_t p = j * kRecordSize;  // offset of the record in buf
      TLODCatRec& rec = LODCat[first + j];
      bytes.pos = p;
      rec.Name = ReadLODName(bytes);
      // The fields are read from their own places, however far the name ran.
      if (p + kSizeOffsetInRecord + kSizeFieldSize > bytes.size) throw EInOutError(kReadBeyondEnd);
      rec.Position = DecodeU32(buf.get() + p + kPositionOffsetInRecord) +
                     static_cast<std::uint32_t>(kCatalogOffset);
      rec.Size = DecodeU32(buf.get() + p + kSizeOffsetInRecord);
      Events.OnRecord(first + j);
    }
  }
  Events.OnDone();
  return true;
}

}  // namespace lod
