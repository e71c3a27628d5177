#include "catalog.h"

#include <algorithm>
#include <cstring>

#include "errors.h"
#include "file_io.h"
#include "format.h"

namespace lod {

TLODCat LODCat;
std::uint16_t LODCount = 0;

namespace {
constexpr std::size_t kReadBuffer = 64 * 1024;
}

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
  ArchiveReader archive(file);

  unsigned char signature[sizeof kSignature];
  archive.Read(signature, sizeof signature);
  if (std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
    Events.OnNotLOD();
    return false;
  }

  unsigned char count[2];
  archive.Seek(kCountOffset);
  archive.Read(count, sizeof count);
  LODCount = DecodeU16(count);
  archive.Seek(kCatalogOffset);

  LODCat.assign(LODCount, TLODCatRec{});
  Events.OnCount(LODCount);

  for (std::size_t i = 0; i < LODCount; ++i) {
    const std::uint64_t p = archive.Position();
    TLODCatRec& rec = LODCat[i];
    rec.Name = ReadLODName(archive);
    archive.Seek(p + kPositionOffsetInRecord);
    unsigned char field[4];
    archive.Read(field, sizeof field);
    rec.Position = DecodeU32(field) + static_cast<std::uint32_t>(kCatalogOffset);
    archive.Read(field, sizeof field);
    rec.Size = DecodeU32(field);
    Events.OnRecord(i);
    archive.Seek(p + kRecordSize);
  }
  Events.OnDone();
  return true;
}

}  // namespace lod
