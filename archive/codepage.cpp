#include "archive/codepage.h"

#include <array>
#include <cstdint>


namespace lod {
namespace {

// The characters of bytes 0x80 to 0xFF; the bytes below are ASCII. The one
// byte the code page leaves undefined, 0x98, is U+0098, so that every name
// decodes, and the same way on every system.
constexpr std::uint16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// The UTF-8 bytes of each of the 256 bytes: one, two or three.
struct Utf8Of {
  char bytes[3];
  unsigned char size;
};

constexpr std::array<Utf8Of, 256> MakeTable() {
  std::array<Utf8Of, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned cp = b < 0x80 ? b : kHighHalf[b - 0x80];
    if (cp < 0x80) {
      t[b] = {{static_cast<char>(cp)}, 1};
    } else if (cp < 0x800) {
      t[b] = {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))}, 2};
    } else {
      t[b] = {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
               static_cast<char>(0x80 | (cp & 0x3F))},
              3};
    }
  }
  return t;
}

constexpr std::array<Utf8Of, 256> kUtf8 = MakeTable();

// Cyrillic capitals (U+0400 to U+042F, and Ґ) and their small letters.
constexpr char32_t SmallOf(char32_t capital) {
  if (capital >= 0x0400 && capital < 0x0410) return capital + 0x50;
  if (capital >= 0x0410 && capital < 0x0430) return capital + 0x20;
  if (capital == 0x0490) return 0x0491;
  return 0;
}

constexpr bool InCodePage(char32_t c) {
  for (const std::uint16_t u : kHighHalf)
    if (u == c) return true;
  return false;
}

// The small letter of each character of U+0400 to U+04FF whose capital and
// small letter the code page both hold; 0 for the others.
constexpr std::array<char16_t, 0x100> MakeCyrillicSmall() {
  std::array<char16_t, 0x100> t{};
  for (const std::uint16_t u : kHighHalf) {
    const char32_t small = SmallOf(u);
    if (small != 0 && InCodePage(small)) t[u - 0x0400] = static_cast<char16_t>(small);
  }
  return t;
}

constexpr std::array<char16_t, 0x100> kCyrillicSmall = MakeCyrillicSmall();

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) out.append(kUtf8[b].bytes, kUtf8[b].size);
  return out;
}

Utf8Char DecodeUtf8At(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(at);
  // Length of the sequence that starts here, and the least code point it may hold.
  std::size_t len = 1;
  char32_t cp = c, least = 0;
  if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, least = 0x10000;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, least = 0x800;
  else if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, least = 0x80;
  else if (c >= 0x80) return {c, 0};
  if (at + len > s.size()) return {c, 0};
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return {c, 0};
    cp = (cp << 6) | (byte(at + k) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {c, 0};
  return {cp, len};
}

std::string Printable(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char ch = DecodeUtf8At(utf8, i);
    if (ch.length == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (ch.cp < 0x20 || (ch.cp >= 0x7F && ch.cp <= 0x9F))
      out += '?';
    else
      out.append(utf8, i, ch.length);
    i += ch.length;
  }
  return out;
}

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
  if (c >= 0x0400 && c < 0x0500 && kCyrillicSmall[c - 0x0400] != 0) return kCyrillicSmall[c - 0x0400];
  return c;
}

}  // namespace lod
