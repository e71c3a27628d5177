// Extraction where Windows differs from POSIX systems: file attributes,
// sharing modes, the system's own error codes, wide-character names and
// code page 1251 through the system's conversion.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codepage.h"
#include "extract_fixture.h"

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

std::string Utf8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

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
  const std::string path = Utf8((inFolder / u8"игра.lod").u8string());
  WriteFile(inFolder / u8"игра.lod",
            LodBuilder().Add("\xCF\xF0\xE8\xE2\xE5\xF2.txt", Packed(kText)).Build());
  lod::TLODLoadEvents quiet;
  ASSERT_TRUE(lod::LoadLOD(path, quiet));
  lod::SaveLODEntry(LODCat[0], Utf8((outFolder / "").u8string()), path, true);
  const std::wstring written = outFolder.wstring() + L"\\\u041F\u0440\u0438\u0432\u0435\u0442.txt";
  EXPECT_NE(::GetFileAttributesW(written.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadFile(fs::path(written)), kText);
}

TEST(CodePage, EveryByteDecodesAsCodePage1251) {
  std::string ascii;
  for (int b = 1; b < 0x80; ++b) ascii.push_back(static_cast<char>(b));
  EXPECT_EQ(lod::Cp1251ToUtf8(ascii), ascii);

  std::string high;
  for (int b = 0x80; b < 0x100; ++b) high.push_back(static_cast<char>(b));
  // 0x98 is undefined in the code page; it decodes to U+0098 on every system.
  const std::u8string expected =
      u8"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\u0098™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
      u8"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
  EXPECT_EQ(lod::Cp1251ToUtf8(high), Utf8(expected));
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
