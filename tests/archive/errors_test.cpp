/*
 * Checks the texts users get to see: the messages of the I/O and zlib exceptions, their form for
 * an error box, and entry names decoded from code page 1251 to UTF-8. The tests share no state and
 * need no files.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "archive/codepage.h"
#include "archive/errors.h"

namespace {

TEST(Errors, InOutMessagesByCode) {
  // Codes without a text of their own, such as 17 and 36, fall back to "I/O error" and the number.
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},          {3, "Invalid filename"}, {4, "Too many open files"},
      {5, "File access denied"},      {100, "Read beyond end of file"},
      {101, "Disk full"},             {106, "Invalid numeric input"},
      {17, "I/O error 17"},           {36, "I/O error 36"},
      {lod::kArchiveChanged, "Archive changed while it was read"}};
  for (const auto& [code, text] : cases) {
    const lod::EInOutError e(code);
    EXPECT_EQ(e.ErrorCode, code);
    EXPECT_STREQ(e.what(), text);
  }
}

TEST(Errors, ZLibMessages) {
  // The numbers are zlib's own return codes, such as -3 for Z_DATA_ERROR and -5 for Z_BUF_ERROR.
  EXPECT_STREQ(lod::EZDecompressionError(-3).what(), "data error");
  EXPECT_STREQ(lod::EZDecompressionError(-5).what(), "buffer error");
  EXPECT_STREQ(lod::EZDecompressionError(-2).what(), "stream error");
  EXPECT_STREQ(lod::EZDecompressionError(-4).what(), "insufficient memory");
  EXPECT_STREQ(lod::EZDecompressionError(-6).what(), "incompatible version");
  EXPECT_STREQ(lod::EZDecompressionError(-1).what(), "file error");
}

TEST(Errors, ErrorBoxAddsAPeriodOnlyAfterCharactersAbovePeriod) {
  // The last byte decides: ',' and '!' sort below '.', so nothing is added, and an empty text has
  // no last byte. The Cyrillic case ends in 0xBB, which is negative where char is signed, so it
  // gets its period only if bytes are compared as unsigned.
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
  // What std::bad_alloc says differs between standard libraries, so the box needs a fixed text for
  // it.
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

// The whole code page, from a table of our own: no converter of the system
// is asked, so none can be missing.
TEST(CodePage, EveryByteDecodesAsCodePage1251) {
  std::string ascii;
  // Zero is left out here and checked by itself at the end.
  for (int b = 1; b < 0x80; ++b) ascii.push_back(static_cast<char>(b));
  EXPECT_EQ(lod::Cp1251ToUtf8(ascii), ascii);

  std::string high;
  for (int b = 0x80; b < 0x100; ++b) high.push_back(static_cast<char>(b));
  // 0x98 is undefined in the code page; it decodes to U+0098 on every system.
  const std::u8string expected =
      u8"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\u0098™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
      u8"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
  // A u8 literal holds char8_t in C++20, so its bytes are copied unchanged into a std::string to
  // compare.
  EXPECT_EQ(lod::Cp1251ToUtf8(high), std::string(expected.begin(), expected.end()));
  // A zero byte is decoded like the others and does not end the text; the length is given because
  // a plain "\0" literal would make an empty string.
  EXPECT_EQ(lod::Cp1251ToUtf8(std::string(1, '\0')), std::string(1, '\0'));
}

}  // namespace
