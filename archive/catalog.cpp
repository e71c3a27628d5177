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
constexpr std::size_t kReadBuffer = 64 * 1024;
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

ArchiveReader::ArchiveReader(const io::InputFile& file) : file_(file) { buf_.reserve(kReadBuffer); }

std::size_t ArchiveReader::BufferAtPosition() {
  if (pos_ < bufStart_ || pos_ >= bufStart_ + buf_.size()) {
    buf_.resize(kReadBuffer);
    const std::size_t got = file_.ReadSome(pos_, buf_.data(), buf_.size());
    buf_.resize(got);
    bufStart_ = pos_;
    if (got == 0) throw EInOutError(kReadBeyondEnd);
  }
  return static_cast<std::size_t>(pos_ - bufStart_);
}

void ArchiveReader::Read(void* out, std::size_t n) {
  auto* dst = static_cast<unsigned char*>(out);
  while (n > 0) {
    const std::size_t at = BufferAtPosition();
    const std::size_t take = std::min(n, buf_.size() - at);
    std::memcpy(dst, buf_.data() + at, take);
    dst += take;
    n -= take;
    pos_ += take;
  }
}

void ArchiveReader::ReadZeroTerminated(std::string& out, std::size_t limit) {
  while (out.size() < limit) {
    const std::size_t at = BufferAtPosition();
    const std::size_t span = std::min(buf_.size() - at, limit - out.size());
    const auto* begin = buf_.data() + at;
    const auto* zero = static_cast<const unsigned char*>(std::memchr(begin, 0, span));
    const std::size_t len = zero != nullptr ? static_cast<std::size_t>(zero - begin) : span;
    out.append(reinterpret_cast<const char*>(begin), len);
    pos_ += len;
    if (zero != nullptr) {
      ++pos_;
      return;
    }
  }
}

std::string ReadLODName(ArchiveReader& archive) {
  std::string name;
  archive.ReadZeroTerminated(name, kMaxNameLength);
  return name;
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
  // far past them as the last one's name may run on. Records are taken from
  // the buffer exactly as ReadLODName and plain reads would take them from
  // the file: a name runs to its zero byte or to kMaxNameLength bytes, and a
  // name or field that the file's end cuts off fails with "Read beyond end
  // of file". A read fits the processor's cache, so the records are taken
  // while their bytes are still there.
  const std::size_t perRead = std::min<std::size_t>(LODCount, kRecordsPerRead);
  std::unique_ptr<unsigned char[]> buf;
  try {
    buf = std::make_unique_for_overwrite<unsigned char[]>(perRead * kRecordSize + kMaxNameLength);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  for (std::size_t first = 0; first < LODCount; first += perRead) {
    const std::size_t records = std::min<std::size_t>(perRead, LODCount - first);
    const std::size_t got =
        file.ReadSome(kCatalogOffset + first * kRecordSize, buf.get(), records * kRecordSize + kMaxNameLength);
    for (std::size_t j = 0; j < records; ++j) {
      const std::size_t p = j * kRecordSize;  // offset of the record in buf
      if (p >= got) throw EInOutError(kReadBeyondEnd);
      const std::size_t span = std::min(got - p, kMaxNameLength);
      const auto* name = buf.get() + p;
      const auto* zero = FindZero(name, span);
      // No zero byte within reach and the name not yet at its limit: the file ended.
      if (zero == nullptr && span < kMaxNameLength) throw EInOutError(kReadBeyondEnd);
      TLODCatRec& rec = LODCat[first + j];
      rec.Name.assign(reinterpret_cast<const char*>(name),
                      zero != nullptr ? static_cast<std::size_t>(zero - name) : span);
      if (p + kSizeOffsetInRecord + kSizeFieldSize > got) throw EInOutError(kReadBeyondEnd);
      rec.Position =
          DecodeU32(buf.get() + p + kPositionOffsetInRecord) + static_cast<std::uint32_t>(kCatalogOffset);
      rec.Size = DecodeU32(buf.get() + p + kSizeOffsetInRecord);
      Events.OnRecord(first + j);
    }
  }
  Events.OnDone();
  return true;
}

}  // namespace lod
