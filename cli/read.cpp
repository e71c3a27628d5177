// cat and test: entries read as an unpacking save would read them, to
// standard output or nowhere.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "archive/file_io.h"
#include "cli/commands.h"
#include "cli/selection.h"

#ifdef _WIN32
#include <process.h>
#endif

namespace zorvik::cli {
namespace {

// A temporary file that the system removes when it is closed, or when the
// program ends however it ends. Windows' tmpfile() wants the root folder of
// the current drive, which users may not write to: there the file goes into
// the user's temporary folder, opened to be deleted on close.
std::FILE* OpenSpillFile() {
#ifdef _WIN32
  static std::atomic<unsigned> serial{0};
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return nullptr;
  const std::filesystem::path path =
      dir / ("zorvik-cat-" + std::to_string(::_getpid()) + "-" + std::to_string(serial++) + ".tmp");
  return ::_wfopen(path.c_str(), L"w+bTD");
#else
  return std::tmpfile();
#endif
}

// An entry's output held back until the whole entry has been read, so that
// a stream that fails to inflate puts nothing on standard output. Up to
// kMemoryLimit bytes stay in memory; a larger entry goes on into an unnamed
// temporary file, which the system removes however the program ends.
class HeldOutput {
 public:
  void Add(const unsigned char* data, std::size_t n) {
    if (spill_ == nullptr && memory_.size() + n <= kMemoryLimit) {
      memory_.insert(memory_.end(), data, data + n);
      return;
    }
    if (spill_ == nullptr) {
      spill_.reset(OpenSpillFile());
      if (spill_ == nullptr) throw lod::io::ErrnoError(errno);
    }
    if (std::fwrite(data, 1, n, spill_.get()) != n) throw lod::EInOutError(lod::kDiskFull);
  }

  // Writes everything held to `out`; false when `out` fails.
  bool WriteTo(std::ostream& out) {
    out.write(reinterpret_cast<const char*>(memory_.data()), static_cast<std::streamsize>(memory_.size()));
    if (spill_ == nullptr) return static_cast<bool>(out);
    if (std::fflush(spill_.get()) != 0 || std::fseek(spill_.get(), 0, SEEK_SET) != 0)
      throw lod::EInOutError(lod::kDiskFull);
    std::vector<char> piece(kPiece);
    errno = 0;
    for (std::size_t n; out && (n = std::fread(piece.data(), 1, piece.size(), spill_.get())) > 0;)
      out.write(piece.data(), static_cast<std::streamsize>(n));
    if (std::ferror(spill_.get())) throw lod::io::ErrnoError(errno);
    return static_cast<bool>(out);
  }

 private:
  static constexpr std::size_t kMemoryLimit = 8u << 20;
  static constexpr std::size_t kPiece = 256u << 10;
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::vector<unsigned char> memory_;
  std::unique_ptr<std::FILE, Closer> spill_;
};

}  // namespace

int RunCat(const CatArgs& args, Output& io) {
  if (!LoadArchive(args.archive, io.err)) return kFailure;
  std::vector<std::size_t> chosen;
  if (!ChooseEntries(args.names, io.err, chosen)) return kFailure;
  const lod::ArchiveReader reader(args.archive);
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
  if (!LoadArchive(args.archive, io.err)) return kFailure;
  std::vector<std::size_t> chosen;
  if (!ChooseEntries(args.names, io.err, chosen)) return kFailure;
  const lod::ArchiveReader reader(args.archive);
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
