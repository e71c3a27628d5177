#include "archive/extract.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/internal/format.h"
#include "archive/io/names.h"
#include "archive/read_points.h"

namespace lod {
namespace {

// Raw entries are copied in pieces of the size that inflated data is
// written in, so both kinds of entry reach the disk in the same writes.
constexpr std::size_t kCopyPiece = kInflateOutPiece;

// Entries this small are read whole in one call, with the two bytes that
// tell whether they are packed: on an archive of many tiny entries the calls,
// not the bytes, are what reading costs.
constexpr std::size_t kSmallEntry = 4096;
constexpr std::size_t kPackedTestEnd = kPackedHeaderSize + sizeof kPackedMagic;

// The bytes a small entry's save reads: its own, and the two after its
// header that tell whether it is packed, even where the entry ends sooner
// (an entry shorter than the header is never packed).
std::size_t SmallSpanLength(const TLODCatRec& rec) {
  return rec.Size < kPackedHeaderSize ? rec.Size : std::max<std::size_t>(rec.Size, kPackedTestEnd);
}

// Hands on a small entry from `bytes`, which hold its span.
void StreamFromBytes(const unsigned char* bytes, const TLODCatRec& rec, bool unpack, const InflateSink& sink) {
  const bool packed = unpack && rec.Size >= kPackedHeaderSize &&
                      std::memcmp(bytes + kPackedHeaderSize, kPackedMagic, sizeof kPackedMagic) == 0;
  if (packed)
    InflateZlib(bytes + kPackedHeaderSize, rec.Size - kPackedHeaderSize, sink);
  else if (rec.Size > 0)
    sink(bytes, rec.Size);
}

// Stream() for a small entry whose bytes and packed test all lie within the
// archive; false, with nothing read, for any other entry, which then takes
// the general path with its checks in their order.
bool StreamSmall(const ArchiveReader& archive, const TLODCatRec& rec, bool unpack,
                 const InflateSink& sink) {
  const std::optional<EntryRun::Span> span = EntryRun::SmallSpan(archive, rec);
  if (!span) return false;
  unsigned char bytes[std::max(kSmallEntry, kPackedTestEnd)];
  archive.File().ReadExact(rec.Position, bytes, static_cast<std::size_t>(span->to - span->from));
  StreamFromBytes(bytes, rec, unpack, sink);
  return true;
}

// Hands the entry's output bytes to `sink`. Everything that can be known to
// fail on the archive's side before any data is read fails first.
void StreamBytes(const ArchiveReader& archive, const TLODCatRec& rec, bool unpack,
                 const InflateSink& sink) {
  if (StreamSmall(archive, rec, unpack, sink)) return;
  // Without unpacking, the test bytes are not read at all.
  const bool packed = unpack && IsPackedEntry(archive, rec);
  const std::uint64_t start = std::uint64_t{rec.Position} + (packed ? kPackedHeaderSize : 0);
  const std::uint64_t length = rec.Size - (packed ? kPackedHeaderSize : 0);
  // Checked before any data is read: a record may claim up to 4 GiB.
  if (start + length > archive.Size()) throw EInOutError(kReadBeyondEnd);

  const io::InputFile& file = archive.File();
  // Reads at most n of the entry's bytes from offset `at` within them.
  const auto read = [&](std::uint64_t at, unsigned char* buffer, std::size_t n) {
    if (at >= length) return std::size_t{0};
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, length - at));
    file.ReadExact(start + at, buffer, want);
    return want;
  };
  if (packed) {
    InflateZlib(read, sink);
    return;
  }
  if (length == 0) return;
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyPiece)));
  for (std::uint64_t at = 0; at < length;) {
    const std::size_t n = read(at, buffer.get(), kCopyPiece);
    sink(buffer.get(), n);
    at += n;
  }
}

// StreamBytes, and then a failure when the archive was written to since it
// was opened: a stored entry has no checksum, so bytes of a file rewritten
// under us would otherwise pass for the entry. Checked once per entry, after
// its last read and before anything takes its bytes for good; and when the
// read itself fails, since a cut or rewritten archive is the likely cause
// and an entry read earlier from the same file fails with that message too.
void Stream(const ArchiveReader& archive, const TLODCatRec& rec, bool unpack,
            const InflateSink& sink) {
  try {
    StreamBytes(archive, rec, unpack, sink);
  } catch (...) {
    archive.File().CheckUnchanged();
    throw;
  }
  testing::AtReadPoint(testing::ReadPoint::kEntryRead, rec.Position);
  archive.File().CheckUnchanged();
}

// The output file, created when the first bytes arrive (so a small entry is
// read whole before anything is created) or at the end for an empty one.
class LazyOutput {
 public:
  LazyOutput(std::string path, const io::FileId& archive) : path_(std::move(path)), archive_(archive) {}
  void Write(const unsigned char* data, std::size_t n) { Open().Write(data, n); }
  std::unique_ptr<io::OutputFile> Finish() {
    Open();
    return std::move(file_);
  }

 private:
  io::OutputFile& Open() {
    if (!file_) file_ = std::make_unique<io::OutputFile>(path_, archive_);
    return *file_;
  }
  std::string path_;
  io::FileId archive_;
  std::unique_ptr<io::OutputFile> file_;
};

}  // namespace

bool IsRefusedName(std::string_view name) {
  return name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos;
}

ArchiveReader::ArchiveReader(const std::string& path, const io::FileVersion* loaded)
    : file_(path), id_(file_.Id()) {
  if (loaded != nullptr && !(file_.Version() == *loaded)) throw EInOutError(kArchiveChanged);
}

bool IsPackedEntry(const ArchiveReader& Archive, const TLODCatRec& Rec) {
  unsigned char test[sizeof kPackedMagic];
  const std::uint64_t at = std::uint64_t{Rec.Position} + kPackedHeaderSize;
  // An entry whose test bytes are not in the archive cannot hold a stream;
  // whether its own bytes are there is for the read to find out.
  if (Rec.Size < kPackedHeaderSize || at + sizeof test > Archive.Size()) return false;
  Archive.File().ReadExact(at, test, sizeof test);
  return std::memcmp(test, kPackedMagic, sizeof test) == 0;
}

void ReadLODEntry(const ArchiveReader& Archive, const TLODCatRec& Rec, bool Unpack,
                  const InflateSink& Sink) {
  GuardMemory([&] { Stream(Archive, Rec, Unpack, Sink); });
}

PreparedEntry::PreparedEntry(std::unique_ptr<io::OutputFile> file) : file_(std::move(file)) {}
PreparedEntry::PreparedEntry(PreparedEntry&&) noexcept = default;
PreparedEntry& PreparedEntry::operator=(PreparedEntry&&) noexcept = default;
PreparedEntry::~PreparedEntry() = default;

void PreparedEntry::Commit() {
  GuardMemory([&] { file_->Commit(); });
}

bool PreparedEntry::CommitIfFree() {
  return GuardMemory([&] { return file_->CommitIfFree(); });
}

std::optional<PreparedEntry> PrepareLODEntry(const ArchiveReader& Archive, const TLODCatRec& Rec,
                                             const std::string& Folder, bool Unpack,
                                             const std::string& OutName, const EntryRun* Run) {
  return GuardMemory([&]() -> std::optional<PreparedEntry> {
    if (IsRefusedName(Rec.Name)) return std::nullopt;
    std::string path = Folder + (OutName.empty() ? Cp1251ToUtf8(Rec.Name) : OutName);
    // Before any data is read: a name the file system cannot take.
    io::CheckOutputName(path);
    LazyOutput out(std::move(path), Archive.Id());
    const InflateSink sink = [&](const unsigned char* data, std::size_t n) { out.Write(data, n); };
    if (Run != nullptr && Run->Holds(Rec)) StreamFromBytes(Run->At(Rec), Rec, Unpack, sink);
    else Stream(Archive, Rec, Unpack, sink);
    return PreparedEntry(out.Finish());
  });
}

std::optional<EntryRun::Span> EntryRun::SmallSpan(const ArchiveReader& Archive, const TLODCatRec& Rec) {
  const std::uint64_t to = std::uint64_t{Rec.Position} + SmallSpanLength(Rec);
  if (Rec.Size > kSmallEntry || to > Archive.Size()) return std::nullopt;
  return Span{Rec.Position, to};
}

bool EntryRun::Joins(const ArchiveReader& Archive, std::uint64_t from, const TLODCatRec& Last,
                     const TLODCatRec& Next) {
  if (!SmallSpan(Archive, Last)) return false;
  const std::optional<Span> next = SmallSpan(Archive, Next);
  return next && next->from == std::uint64_t{Last.Position} + Last.Size && next->to - from <= kMaxBytes;
}

EntryRun::EntryRun(const ArchiveReader& Archive, Span span)
    : span_(span), bytes_(std::make_unique_for_overwrite<unsigned char[]>(span.to - span.from)) {
  try {
    Archive.File().ReadExact(span.from, bytes_.get(), static_cast<std::size_t>(span.to - span.from));
  } catch (...) {
    Archive.File().CheckUnchanged();
    throw;
  }
  testing::AtReadPoint(testing::ReadPoint::kEntryRead, static_cast<std::uint32_t>(span.from));
  Archive.File().CheckUnchanged();
}

bool EntryRun::Holds(const TLODCatRec& Rec) const {
  return Rec.Position >= span_.from && Rec.Position + std::uint64_t{SmallSpanLength(Rec)} <= span_.to;
}

void SaveLODEntry(const TLODCatRec& Rec, const std::string& Folder, const std::string& ArchivePath,
                  bool Unpack, const std::string& OutName, const io::FileVersion* Loaded) {
  GuardMemory([&] {
    if (IsRefusedName(Rec.Name)) return;
    std::optional<PreparedEntry> entry;
    {
      const ArchiveReader archive(ArchivePath, Loaded);  // closed before the output takes its name
      entry = PrepareLODEntry(archive, Rec, Folder, Unpack, OutName);
    }
    entry->Commit();
  });
}

void TestLODEntry(const TLODCatRec& Rec, const std::string& ArchivePath, bool Unpack) {
  GuardMemory([&] {
    const ArchiveReader archive(ArchivePath);
    Stream(archive, Rec, Unpack, [](const unsigned char*, std::size_t) {});
  });
}

}  // namespace lod
