// cat and test: entries read as an unpacking save would read them, to
// standard output or nowhere.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "archive/io/scratch_file.h"
#include "cli/commands.h"
#include "cli/selection.h"

namespace zorvik::cli {
namespace {

// An entry's output held back until the whole entry has been read, so that
// a stream that fails to inflate puts nothing on standard output. Up to
// kMemoryLimit bytes stay in memory; a larger entry goes on into a scratch
// file in the temporary folder, written through at once, so that every
// failure to hold the entry is known before the first byte goes out.
class HeldOutput {
 public:
  void Add(const unsigned char* data, std::size_t n) {
    if (!spill_ && memory_.size() + n <= kMemoryLimit) {
      memory_.insert(memory_.end(), data, data + n);
      return;
    }
    if (!spill_) spill_.emplace();
    spill_->Write(data, n);
    spilled_ += n;
  }

  // Writes everything held to `out`; false when `out` fails.
  bool WriteTo(std::ostream& out) {
    out.write(reinterpret_cast<const char*>(memory_.data()), static_cast<std::streamsize>(memory_.size()));
    if (!spill_) return static_cast<bool>(out);
    std::vector<char> piece(kPiece);
    for (std::uint64_t at = 0; out && at < spilled_;) {
      const std::size_t n = spill_->Read(at, piece.data(), piece.size());
      if (n == 0) throw lod::EInOutError(lod::kReadBeyondEnd);  // the file was cut behind our back
      out.write(piece.data(), static_cast<std::streamsize>(n));
      at += n;
    }
    return static_cast<bool>(out);
  }

 private:
  static constexpr std::size_t kMemoryLimit = 8u << 20;
  static constexpr std::size_t kPiece = 256u << 10;
  std::vector<unsigned char> memory_;
  std::optional<lod::io::ScratchFile> spill_;
  std::uint64_t spilled_ = 0;
};

}  // namespace

int RunCat(const CatArgs& args, Output& io) {
  const std::unique_ptr<lod::ArchiveReader> archive = LoadArchive(args.archive, io.err);
  if (!archive) return kFailure;
  const lod::ArchiveReader& reader = *archive;
  std::vector<std::size_t> chosen;
  if (!ChooseEntries(args.names, io.err, chosen)) return kFailure;
  for (const std::size_t index : chosen) {
    const lod::TLODCatRec rec = lod::LODCat[index];
    try {
      HeldOutput held;
      lod::ReadLODEntry(reader, rec, !args.raw,
                        [&](const unsigned char* data, std::size_t n) { held.Add(data, n); });
      if (!held.WriteTo(io.out)) return kFailure;  // reported by the caller
    } catch (...) {
      io.out.flush();
      WriteError(io.err, EntryLabel(index, lod::Cp1251ToUtf8(rec.Name)) + ": " +
                             ErrorText(std::current_exception()));
      return kFailure;
    }
  }
  return kSuccess;
}

int RunTest(const TestArgs& args, Output& io) {
  const std::unique_ptr<lod::ArchiveReader> archive = LoadArchive(args.archive, io.err);
  if (!archive) return kFailure;
  const lod::ArchiveReader& reader = *archive;
  std::vector<std::size_t> chosen;
  if (!ChooseEntries(args.names, io.err, chosen)) return kFailure;
  std::size_t failures = 0;
  for (const std::size_t index : chosen) {
    const lod::TLODCatRec rec = lod::LODCat[index];
    try {
      lod::ReadLODEntry(reader, rec, true, [](const unsigned char*, std::size_t) {});
    } catch (...) {
      io.out << EntryLabel(index, lod::Cp1251ToUtf8(rec.Name)) << ": "
             << ErrorText(std::current_exception()) << '\n';
      ++failures;
    }
  }
  io.out << Entries(chosen.size()) << " tested, " << failures << " failed\n";
  return failures == 0 ? kSuccess : kFailure;
}

}  // namespace zorvik::cli
