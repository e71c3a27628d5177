// Extraction where POSIX file systems differ from Windows': symbolic links,
// permission bits, read-only mounts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/archive/extract_fixture.h"
#include "tests/support/small_tmpfs.h"

namespace fs = std::filesystem;
using lod::LODCat;
using lodtest::ExtractTest;
using lodtest::kText;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;
using lodtest::TempDir;
using lodtest::WriteFile;

namespace {

// Only Windows reserves them; here they are files like any other.
TEST_F(ExtractTest, NamesWindowsReservesAreOrdinaryHere) {
  LodBuilder b;
  for (const std::string& name : lodtest::kReservedOnWindows) b.Add(name, Packed(kText));
  Open(b.Build());
  for (std::size_t i = 0; i < LODCat.size(); ++i) Save(i, true);
  std::vector<std::string> expected = lodtest::kReservedOnWindows;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(OutFiles(), expected);
  EXPECT_EQ(ReadFile(out / "CON"), kText);
}

TEST_F(ExtractTest, LinksToTheArchiveAreRefused) {
  Open(LodBuilder().Add("game.lod", std::string(60, 'g')).Build());
  const std::string before = ReadFile(archive);
  fs::create_directory_symlink(src.path(), out / "alias");
  EXPECT_EQ(Failure([&] { lod::SaveLODEntry(LODCat[0], (out / "alias" / "").string(), archive, false); }),
            "Output file is the archive being read");
  fs::create_symlink(archive, out / "game.lod");  // a link to it is refused too
  EXPECT_EQ(Failure([&] { Save(0, false); }), "Output file is the archive being read");
  EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(ExtractTest, ReadOnlyOutputIsRefusedEvenForRoot) {
  Open(LodBuilder().Add("ro.txt", Packed("new")).Build());
  WriteFile(out / "ro.txt", "old");
  fs::permissions(out / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  try {
    Save(0, true);
    ADD_FAILURE() << "no exception";
  } catch (const lod::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_STREQ(e.what(), "File access denied");
  }
  EXPECT_EQ(ReadFile(out / "ro.txt"), "old");
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"ro.txt"});
}

// What sits at the output name and is not a file stays as it is: a pipe, a
// socket or a device (a pipe stands in for every kind the check treats
// alike; a test must not risk the machine's own devices).
TEST_F(ExtractTest, PipesAndDevicesAtTheOutputNameAreNotReplaced) {
  Open(LodBuilder().Add("pipe", Packed("new")).Add("pad", std::string(60, 'p')).Build());
  ASSERT_EQ(::mkfifo((out / "pipe").c_str(), 0666), 0);
  for (const bool unpack : {true, false}) {
    EXPECT_EQ(Failure([&] { Save(0, unpack); }), "File access denied");
    EXPECT_TRUE(fs::is_fifo(out / "pipe"));
  }
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"pipe"});
}

TEST_F(ExtractTest, ReadOnlyArchiveOnReadOnlyMediaLoadsAndExtracts) {
  lodtest::SmallTmpfs media;
  if (!media.available()) GTEST_SKIP() << "cannot mount here";
  const std::string path = (media.path() / "ro.lod").string();
  WriteFile(path, LodBuilder().Add("e.txt", Packed(kText)).Build());
  ::chmod(path.c_str(), 0444);
  ASSERT_TRUE(media.MakeReadOnly());
  lod::TLODLoadEvents quiet;
  ASSERT_TRUE(lod::LoadLOD(path, quiet));
  lod::SaveLODEntry(LODCat[0], out.folder(), path, true);
  EXPECT_EQ(ReadFile(out / "e.txt"), kText);
}

}  // namespace
