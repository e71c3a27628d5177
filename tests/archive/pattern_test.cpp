// The name matcher's case-insensitive side: the letters code page 1251
// folds, patterns that ignore case, and the plain search of Find. The
// case-sensitive rules are zorvik-cli's, tested with its patterns.
#include "archive/pattern.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "archive/codepage.h"

namespace {

char32_t CharOfByte(unsigned char b) {
  const std::string utf8 = lod::Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
  return lod::DecodeUtf8At(utf8, 0).cp;
}

// Every capital of the code page folds onto its small letter, which the code
// page also holds, and nothing else folds: 26 Latin, 32 А to Я, and the 15
// pairs Ё Ђ Ѓ Є Ѕ І Ї Ј Љ Њ Ћ Ќ Ў Џ Ґ.
TEST(FoldCase, FoldsExactlyTheCapitalsOfTheCodePage) {
  int capitals = 0;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = CharOfByte(static_cast<unsigned char>(b));
    const char32_t small = lod::FoldCase(c);
    EXPECT_EQ(lod::FoldCase(small), small) << std::hex << b;
    if (small == c) continue;
    ++capitals;
    int holders = 0;
    for (int o = 0; o < 256; ++o) holders += CharOfByte(static_cast<unsigned char>(o)) == small;
    EXPECT_EQ(holders, 1) << "the small letter of byte " << std::hex << b << " is in the code page";
  }
  EXPECT_EQ(capitals, 26 + 32 + 15);
  // Letters outside the code page stay as they are, though Unicode pairs them.
  for (const char32_t c : {U'Ä', U'Ѐ', U'Ѝ', U'Ω', U'µ'}) EXPECT_EQ(lod::FoldCase(c), c);
}

TEST(Pattern, IgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.TXT", "карта.txt", true},
      {"КАРТА.*", "карта.txt", true},
      {"ЁЂЃЄЅІЇЈЉЊЋЌЎЏҐ*", "ёђѓєѕіїјљњћќўџґ", true},
      {"ёђѓєѕіїјљњћќўџґ*", "ЁЂЃЄЅІЇЈЉЊЋЌЎЏҐ", true},
      {"ABCXYZ?", "abcxyzQ", true},
      {"Ä*", "ä", false},  // not a letter of the code page
      {"[А-Я]*", "жук", true},  // a set holds a letter in either case
      {"[а-я]*", "ЖУК", true},
      {"[!а-я]*", "ЖУК", false},
      {"[Ё]", "ё", true},
      {"[a-c]", "B", true},
      {"[a-c]", "D", false},
      {"\\A", "a", true},  // an escaped letter folds too
      {"?", "\xff", true},
      {"\xff", "\xff", true},  // bytes that are not UTF-8 still match themselves
      {"x*", "X\xc3", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lod::Pattern(c.pattern, lod::Case::kIgnored).Matches(c.name), c.match)
        << c.pattern << " ~ " << c.name;
  // The default stays case-sensitive: zorvik-cli's NAME arguments.
  EXPECT_FALSE(lod::Pattern("*.TXT").Matches("a.txt"));
  EXPECT_FALSE(lod::MatchPattern("Карта.txt", "карта.txt"));
}

// On random ASCII patterns and names: ignoring case, a name matches exactly
// when every way of writing its letters does, and whenever it matches with
// case.
TEST(Pattern, IgnoringCaseIsTheSameForEveryCaseOfTheName) {
  std::mt19937 rng(20261217);
  const std::string patternChars = "aAbBzZ*?[]!-\\";
  const std::string nameChars = "aAbBzZ-]!";
  for (int i = 0; i < 100000; ++i) {
    std::string p, n;
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) p += patternChars[rng() % patternChars.size()];
    for (int k = static_cast<int>(rng() % 5); k > 0; --k) n += nameChars[rng() % nameChars.size()];
    const lod::Pattern folded(p, lod::Case::kIgnored);
    const bool match = folded.Matches(n);
    if (lod::MatchPattern(p, n)) {
      ASSERT_TRUE(match) << "[" << p << "] ~ [" << n << "]";
    }
    std::string flipped = n;
    for (char& ch : flipped)
      if (std::isalpha(static_cast<unsigned char>(ch)) && rng() % 2) ch ^= 0x20;
    ASSERT_EQ(folded.Matches(flipped), match) << "[" << p << "] ~ [" << n << "] / [" << flipped << "]";
  }
}

// The rules as the header states them, read from the pattern's text at
// every step and tried every way by backtracking: slow, and plainly right.
// The compiled matcher is judged against it where fnmatch cannot judge: on
// characters beyond ASCII, bytes that are not UTF-8, and ignoring case.
struct Reference {
  std::u32string p, s;
  bool fold;

  static std::u32string Chars(const std::string& text, bool fold) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
      const lod::Utf8Char ch = lod::DecodeUtf8At(text, i);
      if (ch.length == 0) {
        out += char32_t{0x110000} + static_cast<unsigned char>(text[i++]);
      } else {
        out += fold ? lod::FoldCase(ch.cp) : ch.cp;
        i += ch.length;
      }
    }
    return out;
  }
  static bool Between(char32_t lo, char32_t c, char32_t hi) { return lo <= c && c <= hi; }

  // The set at p[at] == '[' against c: nothing when no ']' closes it.
  std::optional<bool> Set(std::size_t at, char32_t c, std::size_t& end) const {
    std::size_t i = at + 1;
    const bool negate = i < p.size() && (p[i] == U'!' || p[i] == U'^');
    if (negate) ++i;
    bool in = false;
    for (bool first = true; i < p.size() && (first || p[i] != U']'); first = false) {
      char32_t lo = p[i];
      if (lo == U'\\' && i + 1 < p.size()) lo = p[++i];
      char32_t hi = lo;
      if (++i + 1 < p.size() && p[i] == U'-' && p[i + 1] != U']') {
        hi = p[i + 1];
        i += 2;
        if (hi == U'\\' && i < p.size()) hi = p[i++];
      }
      // Ignoring case, a set holds a letter when it holds either of its cases.
      for (char32_t any = 0; fold && any < 0x500; ++any)
        if (lod::FoldCase(any) == c && Between(lo, any, hi)) in = true;
      if (Between(lo, c, hi)) in = true;
    }
    if (i >= p.size()) return std::nullopt;
    end = i + 1;
    return in != negate;
  }

  bool Match(std::size_t pi, std::size_t si) const {
    if (pi == p.size()) return si == s.size();
    if (p[pi] == U'*') {
      for (std::size_t k = si; k <= s.size(); ++k)
        if (Match(pi + 1, k)) return true;
      return false;
    }
    if (si == s.size()) return false;
    const char32_t c = s[si];
    if (p[pi] == U'?') return Match(pi + 1, si + 1);
    if (p[pi] == U'[') {
      std::size_t end = 0;
      if (const std::optional<bool> hit = Set(pi, c, end)) return *hit && Match(end, si + 1);
    }
    if (p[pi] == U'\\') {
      if (pi + 1 == p.size()) return false;
      ++pi;
    }
    return (fold ? lod::FoldCase(p[pi]) : p[pi]) == c && Match(pi + 1, si + 1);
  }
};

bool ReferenceMatch(const std::string& pattern, const std::string& name, lod::Case letters) {
  const bool fold = letters == lod::Case::kIgnored;
  return Reference{Reference::Chars(pattern, false), Reference::Chars(name, fold), fold}.Match(0, 0);
}

// Random patterns and names of letters in both cases (Latin and Cyrillic),
// the characters that matter to patterns, and bytes that are not UTF-8 (a
// stray lead byte, a lone continuation byte, a sequence cut short), with
// case and without.
TEST(Pattern, AgreesWithTheRulesOnCharactersAndStrayBytes) {
  const std::vector<std::string> patternPieces = {
      "*", "*", "?", "[", "]", "!", "^", "-", "\\", "a", "A", "z", "я", "Я", "ё", "Ё", "é",
      "\xff", "\xd0", "\x80", "\xe2\x82"};
  const std::vector<std::string> namePieces = {
      "a", "A", "z", "я", "Я", "ё", "Ё", "é", "-", "]", "[", "!", "\xff", "\xd0", "\x80", "\xe2\x82", "\xe2\x82\xac"};
  std::mt19937 rng(20261218);
  for (int i = 0; i < 200000; ++i) {
    std::string p, n;
    for (int k = static_cast<int>(rng() % 8); k > 0; --k) p += patternPieces[rng() % patternPieces.size()];
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) n += namePieces[rng() % namePieces.size()];
    for (const lod::Case letters : {lod::Case::kSensitive, lod::Case::kIgnored})
      ASSERT_EQ(lod::Pattern(p, letters).Matches(n), ReferenceMatch(p, n, letters))
          << "pattern [" << p << "] name [" << n << "] ignoring case " << (letters == lod::Case::kIgnored);
  }
}

// Parts between stars longer than 64 elements (more than one word of bits),
// on letters from the table (ASCII, Cyrillic) and beyond it: names made to
// fit the part somewhere, half of them then spoilt in one character.
TEST(Pattern, LongPartsBetweenStarsAgreeWithTheRules) {
  struct Piece {
    const char* pattern;
    const char* fits;  // a character of a name that it takes, ignoring case
  };
  const Piece pieces[] = {{"я", "я"}, {"Я", "Я"}, {"a", "a"}, {"?", "é"}, {"[яa]", "a"}, {"[!я]", "b"}, {"é", "é"}};
  const std::vector<std::string> other = {"я", "Я", "a", "A", "é", "b", "ё"};
  std::mt19937 rng(20261219);
  for (int i = 0; i < 300; ++i) {
    std::string part;
    std::vector<std::string> fit;
    for (int k = 60 + static_cast<int>(rng() % 80); k > 0; --k) {
      const Piece& piece = pieces[rng() % std::size(pieces)];
      part += piece.pattern;
      fit.push_back(piece.fits);
    }
    if (rng() % 2) fit[rng() % fit.size()] = "ё";  // fits only '?'
    std::string name;
    for (int k = static_cast<int>(rng() % 40); k > 0; --k) name += other[rng() % other.size()];
    for (const std::string& c : fit) name += c;
    for (int k = static_cast<int>(rng() % 40); k > 0; --k) name += other[rng() % other.size()];
    const std::string pattern = (rng() % 2 ? "*" : "*я*") + part + (rng() % 2 ? "*" : "*?");
    for (const lod::Case letters : {lod::Case::kSensitive, lod::Case::kIgnored})
      ASSERT_EQ(lod::Pattern(pattern, letters).Matches(name), ReferenceMatch(pattern, name, letters))
          << "pattern [" << pattern << "] name [" << name << "] ignoring case " << (letters == lod::Case::kIgnored);
  }
}

TEST(NameSearch, PlainTextAnywhereOrAPatternOnTheWholeName) {
  struct Case {
    const char* text;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"карта", "Карта.txt", true},
      {"icon", "icon.bmp", true},
      {"ICON", "my_Icon.BMP", true},
      {"con.b", "icon.bmp", true},
      {"ё", "ЁЖ.pcx", true},
      {"icons", "icon.bmp", false},
      {"", "icon.bmp", false},  // empty text finds nothing
      {"*.bmp", "ICON.BMP", true},
      {"*.bm", "icon.bmp", false},  // a pattern is on the whole name
      {"icon*", "my_icon.bmp", false},
      {"?con.bmp", "Icon.bmp", true},
      {"[", "a[b", false},  // a '[' makes it a pattern: the whole name is "["
      {"[", "[", true},
      {"\xff", "a\xff", true},  // bytes that are not UTF-8 are found as themselves
      {"\xd0", "Карта", false},  // a byte is not found inside a character
  };
  for (const Case& c : cases)
    EXPECT_EQ(lod::NameSearch(c.text).Matches(c.name), c.match) << c.text << " ~ " << c.name;
}

}  // namespace
