// Loads an archive and writes every entry into a folder, as Save all does,
// going on after a failed entry (failures are counted and printed). Run under
// /usr/bin/time -v for the peak memory of a whole extraction.
// Usage: extract_all [--raw] [--load-only] ARCHIVE FOLDER
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "archive/catalog.h"
#include "archive/errors.h"
#include "archive/extract.h"

int main(int argc, char** argv) {
  bool unpack = true;
  bool loadOnly = false;
  std::string args[2];
  int n = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--raw") == 0) unpack = false;
    else if (std::strcmp(argv[i], "--load-only") == 0) loadOnly = true;
    else if (n < 2) args[n++] = argv[i];
  }
  if (n != 2) {
    std::fprintf(stderr, "usage: extract_all [--raw] [--load-only] ARCHIVE FOLDER\n");
    return 2;
  }
  const std::string folder = args[1].back() == '/' ? args[1] : args[1] + "/";
  try {
    lod::TLODLoadEvents quiet;
    if (!lod::LoadLOD(args[0], quiet)) {
      std::fprintf(stderr, "cannot load %s\n", args[0].c_str());
      return 1;
    }
  } catch (const lod::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::size_t names = 0;
  for (const auto& rec : lod::LODCat) names += rec.Name.size();
  std::printf("%zu entries, %zu name bytes\n", lod::LODCat.size(), names);
  if (loadOnly) return 0;
  std::map<std::string, int> failures;
  for (const auto& rec : lod::LODCat) {
    try {
      lod::SaveLODEntry(rec, folder, args[0], unpack);
    } catch (const lod::Exception& e) {
      ++failures[e.what()];
    }
  }
  for (const auto& [message, count] : failures) std::printf("%d x %s\n", count, message.c_str());
  return failures.empty() ? 0 : 1;
}
