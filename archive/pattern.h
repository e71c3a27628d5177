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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lod {

enum class Case { kSensitive, kIgnored };

// True when `text` has a character that makes it a pattern: '*', '?' or '['.
bool IsPattern(std::string_view text);

// A pattern compiled once, to be matched against many names: its sets are
// parsed into ranges (and a table for ASCII) when it is made, so matching
// never reads the pattern's text again.
//
// Matching takes the part before the first '*' at the name's start and the
// part after the last '*' at its end, then each part between two stars at
// its leftmost place in what is left: every element takes exactly one
// character, so the leftmost place is never wrong. A part between stars is
// looked for with one bit per element, all its places at once: for each
// character of the name, a shift and a mask of (elements / 64) words,
// taken from a table for ASCII and the code page's Cyrillic letters, and
// made element by element for any other character. So at most (characters
// of the name) x (elements of the pattern) element tests per name, however
// the stars nest, and (elements / 64) word operations per character on the
// names people have; a pattern that cannot fit (its fixed parts longer than
// the name, a last character that differs) fails after a few.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern, Case letters = Case::kSensitive);
  // True when the UTF-8 name matches. Bytes that are not UTF-8 count as one
  // character each, on both sides.
  bool Matches(std::string_view name) const;

 private:
  // One character of the pattern: a literal (folded when case is ignored),
  // '?', or a set (an index into sets_).
  struct Element {
    enum class Kind : unsigned char { kChar, kAny, kSet };
    Kind kind;
    char32_t value;
  };
  // Elements [from, to) between two stars, or before the first or after the
  // last.
  struct Span {
    std::size_t from = 0, to = 0;
    std::size_t size() const { return to - from; }
  };
  struct Range {
    char32_t lo, hi;
  };
  struct Set {
    bool negate = false;
    std::vector<Range> ranges;
    std::array<bool, 128> ascii{};  // Holds() of every ASCII character
    bool Holds(char32_t c, Case letters) const;
  };

  // Whether character c (folded when case is ignored) fits the element.
  bool Fits(const Element& element, char32_t c) const;
  // Matches the elements of `span`, one character each, from byte `at` on,
  // and leaves `at` past them; false when one differs or `limit` comes first.
  bool MatchSpan(Span span, std::string_view name, std::size_t& at, std::size_t limit) const;
  // The same backwards: the elements end at byte `end`, which is left at
  // the first of them; false when one differs or `limit` comes first.
  bool MatchSpanBack(Span span, std::string_view name, std::size_t& end, std::size_t limit) const;

  Case case_;
  bool never_ = false;   // ends in a lone '\', which matches nothing
  bool starred_ = false;
  std::vector<Element> elements_;
  std::vector<Set> sets_;
  // A part between two stars, with its elements' bits: bit e of a mask is
  // set when element e of the part fits the character.
  struct Middle {
    Span span;
    std::size_t words;                 // of a mask
    std::vector<std::uint64_t> masks;  // for ASCII and U+0400-U+045F, `words` each
  };
  // Looks for `middle` within bytes [at, limit) and leaves `at` just past
  // its first place; false when it is not there.
  bool FindMiddle(const Middle& middle, std::string_view name, std::size_t& at, std::size_t limit) const;

  Span head_, tail_;              // without a star, head_ is the whole pattern
  std::vector<Middle> middles_;   // the non-empty parts between stars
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
