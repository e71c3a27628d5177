// Entry names are stored in code page 1251; people and file systems get them
// as UTF-8. Names are compared ignoring case as the code page knows letters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lod {

// Decodes code page 1251 bytes to UTF-8. Every byte maps to a character; the
// one byte the code page leaves undefined, 0x98, becomes U+0098.
std::string Cp1251ToUtf8(std::string_view bytes);

// One UTF-8 sequence at s[at]: its code point and its length in bytes, or a
// length of 0 for a byte that starts no valid sequence (a stray continuation
// byte, an invalid lead, an overlong form, a surrogate, a cut sequence).
struct Utf8Char {
  char32_t cp;
  std::size_t length;
};
Utf8Char DecodeUtf8At(std::string_view s, std::size_t at);

// A name as a person is shown it outside the list: every control character
// (C0, DEL, C1; 0x98 of the code page decodes to one) and every byte that
// starts no valid UTF-8 sequence becomes '?', so that a terminal or a shell
// takes nothing in it as a command and it stays on one line.
std::string Printable(std::string_view utf8);

// The small letter of a capital that code page 1251 holds with its small
// letter: Latin A to Z, А to Я, and Ё Ђ Ѓ Є Ѕ І Ї Ј Љ Њ Ћ Ќ Ў Џ Ґ. Every other
// character is itself.
char32_t FoldCase(char32_t c);

}  // namespace lod
