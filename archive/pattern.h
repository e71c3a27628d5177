// Entry names found by what a person types: shell-style patterns, and plain
// text found anywhere in a name. Both programs use these: zorvik-cli for its
// NAME arguments, the window for Find.
//
// Patterns are read as fnmatch reads them but on UTF-8 characters rather than
// bytes, whatever the locale: '*' any run of characters, '?' one character,
// "[...]" one of a set ("[!...]" or "[^...]" none of it, "a-z" a range of
// code points), '\' takes the next character literally (a lone '\' at the end
// matches nothing). A '[' without its ']' is itself. No character is special
// to '*' and '?', not even '/' or a leading '.': entry names are flat.
//
// Ignoring case, letters fold as code page 1251 knows them (FoldCase in
// archive/codepage.h), on both sides; a set's range holds a letter when it
// holds either of its cases.
#pragma once

#include <string>
#include <string_view>

namespace lod {

enum class Case { kSensitive, kIgnored };

// True when `text` has a character that makes it a pattern: '*', '?' or '['.
bool IsPattern(std::string_view text);

// A pattern read once, to be matched against many names.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern, Case letters = Case::kSensitive);
  // True when the UTF-8 name matches. Bytes that are not UTF-8 count as one
  // character each, on both sides.
  bool Matches(std::string_view name) const;

 private:
  std::u32string p_;
  Case case_;
};

// Pattern(pattern).Matches(name).
bool MatchPattern(std::string_view pattern, std::string_view name);

// UTF-8 text as code points with every letter folded (bytes that are not
// UTF-8 kept apart from every character): names compare ignoring case when
// their folded texts do. The list's type-ahead compares its prefixes.
std::u32string Folded(std::string_view text);

// What is typed into Find: text with '*', '?' or '[' is a pattern on the
// whole name, other text is found anywhere in it; case is ignored either
// way. Empty text finds nothing.
class NameSearch {
 public:
  explicit NameSearch(std::string_view text);
  bool Matches(std::string_view name) const;

 private:
  bool empty_;
  bool isPattern_;
  Pattern pattern_;
  std::u32string folded_;  // the plain text, folded
};

}  // namespace lod
