// The texts zorvik-cli shows a person: error lines, names made safe for a
// terminal, and entries named so that every message can be read.
#pragma once

#include <cstddef>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "archive/codepage.h"

namespace zorvik::cli {

// UTF-8 is read as the core reads it (archive/codepage.h).
using lod::DecodeUtf8At;
using lod::Utf8Char;

inline constexpr const char* kProgramName = "zorvik-cli";

// The error box's text for a failure caught as `error`.
std::string ErrorText(const std::exception_ptr& error);

// Writes "zorvik-cli: MESSAGE" as one line.
void WriteError(std::ostream& err, const std::string& message);

// The text a person sees for a name: control characters, which a terminal
// could take as commands, become '?' (the window shows names so too).
using lod::Printable;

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
