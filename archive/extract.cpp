#include "extract.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "codepage.h"
#include "errors.h"
#include "file_io.h"
#include "format.h"
#include "inflater.h"

namespace lod {
namespace {

// Raw entries up to this size take one read and one write; larger ones are
// copied in pieces of this size, so memory stays bounded.
constexpr std::uint64_t kCopyChunk = 16 * 1024 * 1024;

// Where an entry's bytes go: an output file, or nowhere when only testing.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(const unsigned char* data, std::size_t n) = 0;
  virtual void Commit() = 0;
};

class FileSink final : public Sink {
 public:
  FileSink(const std::string& path, const io::FileId& archive) : file_(path, archive) {}
  void Write(const unsigned char* data, std::size_t n) override { file_.Write(data, n); }
  void Commit() override { file_.Commit(); }

 private:
  io::OutputFile file_;
};

class NullSink final : public Sink {
 public:
  void Write(const unsigned char*, std::size_t) override {}
  void Commit() override {}
};

// Opens the sink once everything that must be read first has been read.
using OpenSink = std::function<std::unique_ptr<Sink>(const io::FileId& archive)>;

std::unique_ptr<unsigned char[]> Allocate(std::uint64_t n) {
  if (n > std::numeric_limits<std::size_t>::max()) throw EOutOfMemory();
  try {
    return std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

void Extract(const TLODCatRec& rec, const std::string& archivePath, bool unpack,
             const OpenSink& openSink) {
  std::optional<io::InputFile> archive(std::in_place, archivePath);
  const io::FileId archiveId = archive->Id();
  const std::uint64_t fileSize = archive->Size();
  const std::uint64_t position = rec.Position;

  // The two bytes after the header are read whatever the switch says, so an
  // entry too close to the end fails the same way raw or unpacked.
  unsigned char test[sizeof kPackedMagic];
  if (position + kPackedHeaderSize + sizeof test > fileSize) throw EInOutError(kReadBeyondEnd);

  // The usual entry: one read takes the test bytes and all of its data.
  if (rec.Size <= kCopyChunk) {
    if (position + rec.Size > fileSize) throw EInOutError(kReadBeyondEnd);
    const std::size_t span = std::max<std::size_t>(rec.Size, kPackedHeaderSize + sizeof test);
    const auto buffer = Allocate(span);
    archive->ReadExact(position, buffer.get(), span);
    archive.reset();
    const bool packed = unpack && rec.Size >= kPackedHeaderSize &&
                        std::memcmp(buffer.get() + kPackedHeaderSize, kPackedMagic, sizeof kPackedMagic) == 0;
    const auto sink = openSink(archiveId);
    if (packed) {
      InflateZlib(buffer.get() + kPackedHeaderSize, rec.Size - kPackedHeaderSize,
                  [&](const unsigned char* data, std::size_t n) { sink->Write(data, n); });
    } else {
      sink->Write(buffer.get(), rec.Size);
    }
    sink->Commit();
    return;
  }

  archive->ReadExact(position + kPackedHeaderSize, test, sizeof test);

  const bool packed = unpack && rec.Size >= kPackedHeaderSize &&
                      std::memcmp(test, kPackedMagic, sizeof kPackedMagic) == 0;
  const std::uint64_t start = packed ? position + kPackedHeaderSize : position;
  const std::uint64_t length = packed ? rec.Size - kPackedHeaderSize : rec.Size;
  // Checked before any buffer is taken: a record may claim up to 4 GiB.
  if (start + length > fileSize) throw EInOutError(kReadBeyondEnd);

  if (packed) {
    const auto stream = Allocate(length);
    archive->ReadExact(start, stream.get(), static_cast<std::size_t>(length));
    archive.reset();
    const auto sink = openSink(archiveId);
    InflateZlib(stream.get(), static_cast<std::size_t>(length),
                [&](const unsigned char* data, std::size_t n) { sink->Write(data, n); });
    sink->Commit();
    return;
  }

  const std::size_t chunk = static_cast<std::size_t>(std::min(length, kCopyChunk));
  const auto buffer = Allocate(chunk);
  archive->ReadExact(start, buffer.get(), chunk);
  if (chunk == length) archive.reset();  // the usual case: all read, archive closed
  const auto sink = openSink(archiveId);
  sink->Write(buffer.get(), chunk);
  for (std::uint64_t done = chunk; done < length;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, length - done));
    archive->ReadExact(start + done, buffer.get(), n);
    sink->Write(buffer.get(), n);
    done += n;
  }
  archive.reset();
  sink->Commit();
}

}  // namespace

bool IsRefusedName(std::string_view name) {
  return name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos;
}

void SaveLODEntry(const TLODCatRec& Rec, const std::string& Folder, const std::string& ArchivePath,
                  bool Unpack, const std::string& OutName) {
  if (IsRefusedName(Rec.Name)) return;
  const std::string path = Folder + (OutName.empty() ? Cp1251ToUtf8(Rec.Name) : OutName);
  Extract(Rec, ArchivePath, Unpack, [&](const io::FileId& archive) {
    return std::make_unique<FileSink>(path, archive);
  });
}

void TestLODEntry(const TLODCatRec& Rec, const std::string& ArchivePath, bool Unpack) {
  Extract(Rec, ArchivePath, Unpack,
          [](const io::FileId&) { return std::make_unique<NullSink>(); });
}

}  // namespace lod
