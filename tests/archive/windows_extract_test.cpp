// Extraction where Windows differs from POSIX systems: file attributes,
// sharing modes, the system's own error codes, wide-character names and
// code page 1251 through the system's conversion.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/codepage.h"
#include "archive/io/utf8.h"
#include "tests/archive/extract_fixture.h"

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

// A handle another program might hold on a file, closed at the end of scope.
class OtherProgram {
 public:
  OtherProgram(const fs::path& path, DWORD access, DWORD share)
      : h_(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~OtherProgram() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  bool open() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

TEST_F(ExtractTest, ReadOnlyAttributeRefusesTheOutput) {
  Open(LodBuilder().Add("ro.txt", Packed("new")).Build());
  const fs::path target = out / "ro.txt";
  WriteFile(target, "old");
  ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    Save(0, true);
    ADD_FAILURE() << "no exception";
  } catch (const lod::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_STREQ(e.what(), "File access denied");
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"ro.txt"});
  ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that it can be removed
}

TEST_F(ExtractTest, ArchiveIsOpenedForReadingOnly) {
  Open(LodBuilder().Add("e.txt", Packed(kText)).Build());
  const fs::path path = src / "game.lod";
  {
    // Another program writing to it, sharing reading and writing.
    const OtherProgram writer(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.open());
    lod::TLODLoadEvents quiet;
    EXPECT_TRUE(lod::LoadLOD(archive, quiet));
    Save(0, true);
  }
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  ::DeleteFileW((out / "e.txt").c_str());
  lod::TLODLoadEvents quiet;
  EXPECT_TRUE(lod::LoadLOD(archive, quiet));
  Save(0, true);
  EXPECT_EQ(ReadFile(out / "e.txt"), kText);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Codes the file layer has no name for reach the user as the system's own.
TEST_F(ExtractTest, OtherSystemErrorsKeepTheirCodes) {
  Open(LodBuilder().Add("a*b", std::string(60, 'a')).Add("ok", std::string(60, 'o')).Build());
  EXPECT_EQ(Failure([&] { Save(0, false); }), "I/O error 123");  // ERROR_INVALID_NAME
  {
    const OtherProgram locker(src / "game.lod", GENERIC_READ, 0);
    ASSERT_TRUE(locker.open());
    EXPECT_EQ(Failure([&] { Save(1, false); }), "I/O error 32");  // ERROR_SHARING_VIOLATION
    lod::TLODLoadEvents quiet;
    EXPECT_EQ(Failure([&] { lod::LoadLOD(archive, quiet); }), "I/O error 32");
  }
  EXPECT_TRUE(OutFiles().empty());
}

// Today's systems open a device or trim the name instead; the user is told
// why, before anything is read or written.
TEST_F(ExtractTest, NamesWindowsReservesAreRefusedWithAMessage) {
  LodBuilder b;
  for (const std::string& name : lodtest::kReservedOnWindows) b.Add(name, Packed(kText));
  b.Add("ok.txt", Packed(kText));
  Open(b.Build());
  const std::size_t n = lodtest::kReservedOnWindows.size();
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(lodtest::kReservedOnWindows[i]);
    for (const bool unpack : {false, true}) {
      try {
        Save(i, unpack);
        ADD_FAILURE() << "no exception";
      } catch (const lod::EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ERROR_INVALID_NAME);
        EXPECT_STREQ(e.what(), "File name is reserved on Windows");
      }
    }
    // A name chosen in the save dialog is held to the same rule.
    EXPECT_EQ(Failure([&] { Save(n, true, lodtest::kReservedOnWindows[i]); }),
              "File name is reserved on Windows");
  }
  EXPECT_TRUE(OutFiles().empty());
  Save(n, true);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"ok.txt"});
}

TEST_F(ExtractTest, OtherSpellingsOfTheArchiveAreRefused) {
  Open(LodBuilder().Add("GAME.LOD", std::string(60, 'g')).Build());
  const std::string before = ReadFile(archive);
  for (const std::string& folder : {src.folder(), src.path().generic_string() + "/"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(Failure([&] { lod::SaveLODEntry(LODCat[0], folder, archive, false); }),
              "Output file is the archive being read");
  }
  EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(ExtractTest, CyrillicFoldersAndNamesGoThroughTheWideApi) {
  const fs::path inFolder = src.path() / u8"Архив";
  const fs::path outFolder = out.path() / u8"Вывод";
  fs::create_directories(inFolder);
  fs::create_directories(outFolder);
  const std::string path = lod::io::Utf8FromPath(inFolder / u8"игра.lod");
  WriteFile(inFolder / u8"игра.lod",
            LodBuilder().Add("\xCF\xF0\xE8\xE2\xE5\xF2.txt", Packed(kText)).Build());
  lod::TLODLoadEvents quiet;
  ASSERT_TRUE(lod::LoadLOD(path, quiet));
  lod::SaveLODEntry(LODCat[0], lod::io::Utf8FromPath(outFolder / ""), path, true);
  const std::wstring written = outFolder.wstring() + L"\\\u041F\u0440\u0438\u0432\u0435\u0442.txt";
  EXPECT_NE(::GetFileAttributesW(written.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadFile(fs::path(written)), kText);
}

TEST(WideText, RefusesTextThatNamesNoFile) {
  EXPECT_EQ(lod::io::Widen("\xd0\x98\xd0\xb3\xd1\x80\xd0\xb0.lod"), L"Игра.lod");
  EXPECT_EQ(lod::io::Narrow(L"Игра.lod"), "\xd0\x98\xd0\xb3\xd1\x80\xd0\xb0.lod");
  for (const std::string bad : {"\xff.lod", "a\xd0"}) {
    try {
      lod::io::Widen(bad);
      ADD_FAILURE() << "accepted";
    } catch (const lod::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, lod::kInvalidFilename);
    }
  }
  for (const std::wstring bad : {std::wstring(L"\xD800.lod"), std::wstring(L"a\xDC00")}) {
    try {
      lod::io::Narrow(bad);
      ADD_FAILURE() << "accepted";
    } catch (const lod::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, lod::kInvalidFilename);
    }
  }
}

// A file that appears at the name while the entry is being written is kept
// by the commit that must not replace anything.
TEST_F(ExtractTest, CommitIfFreeKeepsAFileThatAppearedMeanwhile) {
  Open(LodBuilder().Add("a.txt", Packed(kText)).Build());
  const lod::ArchiveReader reader(archive);
  {
    std::optional<lod::PreparedEntry> entry = lod::PrepareLODEntry(reader, LODCat[0], out.folder(), true);
    WriteFile(out / "a.txt", "old");
    EXPECT_FALSE(entry->CommitIfFree());
  }
  EXPECT_EQ(ReadFile(out / "a.txt"), "old");
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"a.txt"});
  fs::remove(out / "a.txt");
  std::optional<lod::PreparedEntry> entry = lod::PrepareLODEntry(reader, LODCat[0], out.folder(), true);
  EXPECT_TRUE(entry->CommitIfFree());
  EXPECT_EQ(ReadFile(out / "a.txt"), kText);
}

}  // namespace
