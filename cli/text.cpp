/*
 * Builds the pieces of the program's messages. WriteError writes its text as given, so names must
 * go through ShownArgument, EntryLabel or QuotedEntry first. Width and Shorten count code points,
 * not bytes.
 */
#include "cli/text.h"

#include "archive/errors.h"

namespace zorvik::cli {

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return lod::ErrorBoxText(e);
  } catch (...) {
    return "unknown error";  // nothing raises such a thing; never end the run for it
  }
}

void WriteError(std::ostream& err, const std::string& message) {
  err << kProgramName << ": " << message << '\n' << std::flush;
}

std::string ShownArgument(const std::string& utf8) {
  constexpr std::size_t kShown = 80;
  const std::string printable = Printable(utf8);
  // 80 code points are shown whole; 81 become the first 80 and "...".
  if (Width(printable) <= kShown) return printable;
  return Shorten(printable, kShown) + "...";
}

std::string EntryLabel(std::size_t index, const std::string& utf8) {
  if (utf8.empty()) return "entry " + std::to_string(index) + " (empty name)";
  return Printable(utf8);
}

std::string QuotedEntry(std::size_t index, const std::string& utf8) {
  if (utf8.empty()) return EntryLabel(index, utf8);
  return "'" + Printable(utf8) + "'";
}

std::string Entries(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

std::size_t Width(const std::string& printable) {
  std::size_t n = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx), so the two bytes C3 A9 count as one.
  for (const unsigned char c : printable) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Shorten(const std::string& printable, std::size_t limit) {
  std::size_t points = 0;
  for (std::size_t i = 0; i < printable.size(); ++i) {
    // Cuts only where a code point starts, so no sequence is split: "aéb" with limit 2 is cut at
    // byte 3, giving "aé".
    if ((static_cast<unsigned char>(printable[i]) & 0xC0) != 0x80 && points++ == limit)
      return printable.substr(0, i);
  }
  return printable;
}

}  // namespace zorvik::cli
