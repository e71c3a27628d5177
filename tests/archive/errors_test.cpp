#include <gtest/gtest.h>

#include <new>

#include "archive/codepage.h"
#include "archive/errors.h"

namespace {

TEST(Errors, InOutMessagesByCode) {
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},          {3, "Invalid filename"}, {4, "Too many open files"},
      {5, "File access denied"},      {100, "Read beyond end of file"},
      {101, "Disk full"},             {106, "Invalid numeric input"},
      {17, "I/O error 17"},           {36, "I/O error 36"}};
  for (const auto& [code, text] : cases) {
    const lod::EInOutError e(code);
    EXPECT_EQ(e.ErrorCode, code);
    EXPECT_STREQ(e.what(), text);
  }
}

TEST(Errors, ZLibMessages) {
  EXPECT_STREQ(lod::EZDecompressionError(-3).what(), "data error");
  EXPECT_STREQ(lod::EZDecompressionError(-5).what(), "buffer error");
  EXPECT_STREQ(lod::EZDecompressionError(-2).what(), "stream error");
  EXPECT_STREQ(lod::EZDecompressionError(-4).what(), "insufficient memory");
  EXPECT_STREQ(lod::EZDecompressionError(-6).what(), "incompatible version");
  EXPECT_STREQ(lod::EZDecompressionError(-1).what(), "file error");
}

TEST(Errors, ErrorBoxAddsAPeriodOnlyAfterCharactersAbovePeriod) {
  const std::pair<const char*, const char*> cases[] = {
      {"File not found", "File not found."},
      {"buffer error", "buffer error."},
      {"I/O error 17", "I/O error 17."},  // '7' sorts above '.'
      {"", ""},
      {"ends.", "ends."},
      {"ends,", "ends,"},
      {"ends!", "ends!"},
      {"\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB", "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(lod::ErrorBoxText(std::string(in)), out) << in;
  EXPECT_EQ(lod::ErrorBoxText(lod::EInOutError(2)), "File not found.");
  EXPECT_EQ(lod::ErrorBoxText(std::bad_alloc()), "Out of memory.");
  EXPECT_EQ(lod::ErrorBoxText(lod::EOutOfMemory()), "Out of memory.");
}

TEST(CodePage, DecodesCp1251ToUtf8) {
  EXPECT_EQ(lod::Cp1251ToUtf8("plain.bmp"), "plain.bmp");
  EXPECT_EQ(lod::Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
  EXPECT_EQ(lod::Cp1251ToUtf8("\xA8\xB8"), "Ёё");
  EXPECT_EQ(lod::Cp1251ToUtf8("\x88"), "€");
  EXPECT_EQ(lod::Cp1251ToUtf8("\xB9"), "№");
  EXPECT_EQ(lod::Cp1251ToUtf8("\x98"), "\xC2\x98");  // undefined byte kept as U+0098
  EXPECT_EQ(lod::Cp1251ToUtf8(""), "");
}

}  // namespace
