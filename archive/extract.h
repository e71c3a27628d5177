// Writing catalog entries out as files of their own, and reading their data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/catalog.h"
#include "archive/inflate/inflater.h"
#include "archive/io/input_file.h"
#include "archive/io/output_file.h"

namespace lod {

// True for the names that could leave the destination folder, which are never
// written: those holding '/', '\' or ':', and "." and "..". Tested on the
// stored bytes.
bool IsRefusedName(std::string_view name);

// Writes entry `Rec` of the archive at `ArchivePath` into `Folder` (which ends
// in a path separator) under the entry's name decoded to UTF-8, or under
// `OutName` when that is given. With `Unpack`, an entry whose data after its
// 48-byte header is a zlib stream starting 78 9C is written inflated and
// without that header; every other entry is written byte for byte.
//
// An archive written to while the entry is read (its size or modification
// time are no longer those of the open) fails with EInOutError
// kArchiveChanged, and nothing is written. So does one that is no longer
// `Loaded`, when given: the version of the archive that the catalog was read
// from (another file now at the path, or the file written to since).
//
// Returns without doing anything for a refused name. Every failure raises
// EInOutError, EOutOfMemory or EZDecompressionError, and leaves the output
// name as it was: the file is written whole or not at all. An existing file
// without write permission, a folder, and the archive itself are never
// replaced. The archive is opened anew on every call; memory stays within a
// few hundred KiB whatever the entry's size.
void SaveLODEntry(const TLODCatRec& Rec, const std::string& Folder, const std::string& ArchivePath,
                  bool Unpack, const std::string& OutName = {},
                  const io::FileVersion* Loaded = nullptr);

// An archive held open for reading many entries. Reads are positional, so
// several threads may read entries of one reader at once.
class ArchiveReader {
 public:
  // Opens the archive; raises EInOutError as a load would, and
  // kArchiveChanged when `loaded` is given and the file opened is not that
  // version.
  explicit ArchiveReader(const std::string& path, const io::FileVersion* loaded = nullptr);
  const io::FileId& Id() const { return id_; }
  std::uint64_t Size() const { return file_.Size(); }
  const io::InputFile& File() const { return file_; }

 private:
  io::InputFile file_;
  io::FileId id_;
};

// True when an unpacking save would inflate this entry: Size >= 48 and the
// two bytes at Position + 48 are 78 9C. False, without a read, for a shorter
// entry or one whose two bytes lie past the archive's end.
bool IsPackedEntry(const ArchiveReader& Archive, const TLODCatRec& Rec);

// Hands the bytes a save would write (inflated or raw) to `Sink` in pieces,
// and raises what a save would raise for the archive's side of the work:
// also, after the last piece, EInOutError kArchiveChanged when the archive
// was written to since `Archive` was opened, so that the caller drops what
// it was handed. A read that fails on an archive that was written to fails
// with kArchiveChanged too: the change is the cause.
void ReadLODEntry(const ArchiveReader& Archive, const TLODCatRec& Rec, bool Unpack,
                  const InflateSink& Sink);

// Reads entry `Rec` as SaveLODEntry would, inflating it where SaveLODEntry
// would unpack it, and writes nothing.
void TestLODEntry(const TLODCatRec& Rec, const std::string& ArchivePath, bool Unpack);

class EntryRun;

// An entry written whole into a temporary file beside its final name, not yet
// visible there. Destroying it uncommitted removes the temporary file.
class PreparedEntry {
 public:
  PreparedEntry(PreparedEntry&&) noexcept;
  PreparedEntry& operator=(PreparedEntry&&) noexcept;
  ~PreparedEntry();

  // Gives the file its final name, replacing an existing file as SaveLODEntry
  // does. Every refusal of the final name (a folder, a file without write
  // permission, the archive itself) happens here at the latest.
  void Commit();
  // Gives the file its final name only if nothing has that name, not even
  // something that appeared while the entry was being written; false, and
  // nothing replaced, when the name is taken.
  bool CommitIfFree();

 private:
  friend std::optional<PreparedEntry> PrepareLODEntry(const ArchiveReader&, const TLODCatRec&,
                                                      const std::string&, bool,
                                                      const std::string&, const EntryRun*);
  explicit PreparedEntry(std::unique_ptr<io::OutputFile> file);
  std::unique_ptr<io::OutputFile> file_;
};

// Writes entry `Rec` into a temporary file as SaveLODEntry would write it to
// Folder + name, or returns std::nullopt for a refused name (nothing done).
// A name too long for the file system fails before any data is read. Several
// threads may prepare entries of one reader at once; the caller commits.
//
// With `Run`, which holds the entry (EntryRun::Holds), the entry's bytes are
// taken from the run and nothing more is read or checked: the run was checked
// against a change of the archive when it was read.
std::optional<PreparedEntry> PrepareLODEntry(const ArchiveReader& Archive, const TLODCatRec& Rec,
                                             const std::string& Folder, bool Unpack,
                                             const std::string& OutName = {},
                                             const EntryRun* Run = nullptr);

// The bytes of small entries that lie one after another in the archive, read
// with one call: on an archive of many tiny entries the calls, not the bytes,
// are what reading costs. A run is as good as each entry's own read: after
// the read, the archive is checked against a change as an entry's read is.
class EntryRun {
 public:
  // The most bytes a run reads.
  static constexpr std::size_t kMaxBytes = 256 * 1024;

  // The stretch of the archive that an entry's save reads when the entry is
  // small (its bytes and the two that tell whether it is packed, all within
  // the archive); std::nullopt for any other entry.
  struct Span {
    std::uint64_t from, to;
  };
  static std::optional<Span> SmallSpan(const ArchiveReader& Archive, const TLODCatRec& Rec);
  // True when `Next` may join a run whose last entry is `Last` and whose
  // bytes start at `from`: both are small, Next starts where Last ends, and
  // the run stays within kMaxBytes.
  static bool Joins(const ArchiveReader& Archive, std::uint64_t from, const TLODCatRec& Last,
                    const TLODCatRec& Next);

  // Reads [from, to) of the archive and checks it unchanged; raises what an
  // entry's read raises.
  EntryRun(const ArchiveReader& Archive, Span span);
  bool Holds(const TLODCatRec& Rec) const;
  // The run's bytes from the entry's position on, up to the run's end.
  const unsigned char* At(const TLODCatRec& Rec) const { return bytes_.get() + (Rec.Position - span_.from); }

 private:
  Span span_;
  std::unique_ptr<unsigned char[]> bytes_;
};

}  // namespace lod
