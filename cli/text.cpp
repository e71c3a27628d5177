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

std::string Printable(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char ch = DecodeUtf8At(utf8, i);
    if (ch.length == 0) {
      out += '?';
      ++i;
      continue;
    }
    // C0 controls, DEL and C1 controls (0x98 of code page 1251 decodes to one).
    if (ch.cp < 0x20 || (ch.cp >= 0x7F && ch.cp <= 0x9F))
      out += '?';
    else
      out.append(utf8, i, ch.length);
    i += ch.length;
  }
  return out;
}

std::string ShownArgument(const std::string& utf8) {
  constexpr std::size_t kShown = 80;
  const std::string printable = Printable(utf8);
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
  for (const unsigned char c : printable) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Shorten(const std::string& printable, std::size_t limit) {
  std::size_t points = 0;
  for (std::size_t i = 0; i < printable.size(); ++i) {
    if ((static_cast<unsigned char>(printable[i]) & 0xC0) != 0x80 && points++ == limit)
      return printable.substr(0, i);
  }
  return printable;
}

}  // namespace zorvik::cli
