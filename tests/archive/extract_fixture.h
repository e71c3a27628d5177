// The fixture of the extraction tests: an archive folder, an output folder,
// and helpers to load, save and catch what a save raises.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "tests/support/lod_builder.h"

namespace lodtest {

// Runs `f` and returns the message of the archive exception it raised, or ""
// when it raised none.
template <class F>
std::string Failure(F f) {
  try {
    f();
  } catch (const lod::Exception& e) {
    return e.what();
  }
  return "";
}

class ExtractTest : public ::testing::Test {
 protected:
  // Writes the archive and loads its catalog.
  void Open(const std::string& bytes) {
    WriteFile(archive, bytes);
    lod::TLODLoadEvents quiet;
    ASSERT_TRUE(lod::LoadLOD(archive, quiet));
  }
  void Save(std::size_t i, bool unpack, const std::string& outName = {}) {
    lod::SaveLODEntry(lod::LODCat[i], out.folder(), archive, unpack, outName);
  }
  std::vector<std::string> OutFiles() const { return FilesIn(out.path()); }
  template <class F>
  static std::string Failure(F f) {
    return lodtest::Failure(f);
  }

  TempDir src, out;
  std::string archive = (src / "game.lod").string();
};

// Entry names Windows cannot create as files, as an archive may hold them.
inline const std::vector<std::string> kReservedOnWindows = {
    "CON", "nul", "COM1.txt", "AUX.bmp", "LPT1", "CONIN$", "conout$.log", "Prn.tar.gz",
    "com9 .x", "end.", "end ", "..."};

inline const std::string kText = "Hello, packed world! Hello, packed world! 0123456789";

}  // namespace lodtest
