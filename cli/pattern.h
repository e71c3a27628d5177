// Shell-style patterns on entry names, as fnmatch reads them but on UTF-8
// characters rather than bytes, whatever the locale: '*' any run of
// characters, '?' one character, "[...]" one of a set ("[!...]" or "[^...]"
// none of it, "a-z" a range of code points), '\' takes the next character
// literally (a lone '\' at the end matches nothing). A '[' without its ']' is
// itself. No character is special to '*'
// and '?', not even '/' or a leading '.': entry names are flat.
#pragma once

#include <string>
#include <string_view>

namespace zorvik::cli {

// True when `text` has a character that makes it a pattern: '*', '?' or '['.
bool IsPattern(std::string_view text);

// A pattern read once, to be matched against many names.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern);
  // True when the UTF-8 name matches. Bytes that are not UTF-8 count as one
  // character each, on both sides.
  bool Matches(std::string_view name) const;

 private:
  std::u32string p_;
};

// Pattern(pattern).Matches(name).
bool MatchPattern(std::string_view pattern, std::string_view name);

}  // namespace zorvik::cli
