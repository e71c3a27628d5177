// The texts zorvik-cli shows a person: error lines, names made safe for a
// terminal, and entries named so that every message can be read.
#pragma once

#include <cstddef>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

namespace zorvik::cli {

// One UTF-8 sequence at s[at]: its code point and its length in bytes, or a
// length of 0 for a byte that starts no valid sequence (a stray continuation
// byte, an invalid lead, an overlong form, a surrogate, a cut sequence).
struct Utf8Char {
  char32_t cp;
  std::size_t length;
};
Utf8Char DecodeUtf8At(std::string_view s, std::size_t at);

inline constexpr const char* kProgramName = "zorvik-cli";

// The error box's text for a failure caught as `error`.
std::string ErrorText(const std::exception_ptr& error);

// Writes "zorvik-cli: MESSAGE" as one line.
void WriteError(std::ostream& err, const std::string& message);

// The text a person sees for a name: control characters, which a terminal
// could take as commands, become '?'.
std::string Printable(const std::string& utf8);

// An argument as a message shows it: printable, and cut after 80 characters
// with "..." put in their place, so that no argument floods the screen.
std::string ShownArgument(const std::string& utf8);

// Entry `index` with the decoded name `utf8` as a message names it: the
// printable name, or "entry 12 (empty name)" when it has none.
std::string EntryLabel(std::size_t index, const std::string& utf8);

// The same in a sentence: "'name'", or "entry 12 (empty name)" unquoted.
std::string QuotedEntry(std::size_t index, const std::string& utf8);

// "1 entry", "3 entries".
std::string Entries(std::size_t n);

// Columns on screen of text made by Printable: one per code point.
std::size_t Width(const std::string& printable);

// The first `limit` code points of printable text.
std::string Shorten(const std::string& printable, std::size_t limit);

}  // namespace zorvik::cli
