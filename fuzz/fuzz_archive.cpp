// Loads a catalog from arbitrary bytes and extracts every entry, raw and
// unpacked, into a scratch folder. Any failure other than the archive
// routines' own exceptions, any sanitizer report, a raw output that differs
// from the stored bytes, or a temporary file left behind is a finding.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/extract.h"

namespace {

// Extracting is slow next to loading; enough entries to reach every path.
constexpr std::size_t kMaxEntries = 16;

std::string ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zorvik-fuzz-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) std::abort();
  ::mkdir((templ + "/out").c_str(), 0700);
  return templ;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Empties the output folder; a temporary file found there (a name of ours
// that no entry bears) is a finding.
void EmptyFolder(const std::string& folder, const std::set<std::string>& entryNames) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) std::abort();
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name.rfind(".zorvik-", 0) == 0 && entryNames.count(name) == 0) {
      std::fprintf(stderr, "temporary file left behind: %s\n", name.c_str());
      std::abort();
    }
    ::unlink((folder + name).c_str());
  }
  ::closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string scratch = ScratchFolder();
  static const std::string archive = scratch + "/input.lod";
  static const std::string out = scratch + "/out/";
  {
    std::ofstream f(archive, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  lod::TLODLoadEvents quiet;
  try {
    if (!lod::LoadLOD(archive, quiet)) return 0;
  } catch (const lod::Exception&) {
    return 0;
  }
  if (lod::LODCat.size() != lod::LODCount) std::abort();

  const std::size_t n = std::min(lod::LODCat.size(), kMaxEntries);
  std::set<std::string> entryNames;
  for (std::size_t i = 0; i < n; ++i) {
    const lod::TLODCatRec rec = lod::LODCat[i];
    entryNames.insert(lod::Cp1251ToUtf8(rec.Name));
    for (const bool unpack : {false, true}) {
      try {
        lod::TestLODEntry(rec, archive, unpack);
      } catch (const lod::Exception&) {
      }
      try {
        lod::SaveLODEntry(rec, out, archive, unpack);
        if (!unpack && !lod::IsRefusedName(rec.Name)) {
          // A raw entry is its stored bytes, nothing more.
          const std::string got = Slurp(out + lod::Cp1251ToUtf8(rec.Name));
          if (std::uint64_t{rec.Position} + rec.Size > size ||
              got.size() != rec.Size || std::memcmp(got.data(), data + rec.Position, rec.Size) != 0) {
            std::fprintf(stderr, "raw output of entry %zu differs from its stored bytes\n", i);
            std::abort();
          }
        }
      } catch (const lod::Exception&) {
      }
    }
  }
  EmptyFolder(out, entryNames);
  return 0;
}
