#include "archive/pattern.h"

#include <array>
#include <cstddef>
#include <string>

#include "archive/codepage.h"

namespace lod {
namespace {

// Code points of UTF-8 text, folded when case is ignored; a byte that starts
// no valid sequence stands for itself, moved out of the way of every real
// character. Into `out`, whose room is kept from name to name: a search over
// tens of thousands of names then allocates nothing per name.
void DecodeInto(std::string_view s, Case letters, std::u32string& out) {
  constexpr char32_t kStrayByte = 0x110000;
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char ch = DecodeUtf8At(s, i);
    if (ch.length == 0) {
      out += kStrayByte + static_cast<unsigned char>(s[i]);
      ++i;
    } else {
      out += letters == Case::kIgnored ? FoldCase(ch.cp) : ch.cp;
      i += ch.length;
    }
  }
}

std::u32string Decode(std::string_view s, Case letters) {
  std::u32string out;
  DecodeInto(s, letters, out);
  return out;
}

// The decoded name being matched, one per thread.
std::u32string& NameBuffer() {
  thread_local std::u32string buffer;
  return buffer;
}

// The capital of a small letter that FoldCase folds to it; other characters
// are themselves. Only sets ask: everything else compares folded.
char32_t CapitalOf(char32_t small) {
  static const std::array<char32_t, 0x100> kCyrillic = [] {
    std::array<char32_t, 0x100> t{};
    for (char32_t c = 0x0400; c < 0x0500; ++c) t[c - 0x0400] = c;
    for (char32_t c = 0x0400; c < 0x0500; ++c)
      if (FoldCase(c) != c) t[FoldCase(c) - 0x0400] = c;
    return t;
  }();
  if (small >= U'a' && small <= U'z') return small - (U'a' - U'A');
  if (small >= 0x0400 && small < 0x0500) return kCyrillic[small - 0x0400];
  return small;
}

// Matches a bracket expression that starts at p[at] == '['. Returns false
// with `end` == at when there is no closing ']' (the '[' is then a literal);
// otherwise sets `end` just past the ']' and `hit` to whether c is in the set.
// Ignoring case, c comes folded and the set holds it in either case.
bool Bracket(const std::u32string& p, std::size_t at, char32_t c, Case letters, std::size_t& end,
             bool& hit) {
  const char32_t capital = letters == Case::kIgnored ? CapitalOf(c) : c;
  std::size_t i = at + 1;
  const bool negate = i < p.size() && (p[i] == U'!' || p[i] == U'^');
  if (negate) ++i;
  bool in = false;
  bool first = true;
  while (i < p.size() && (first || p[i] != U']')) {
    first = false;
    char32_t lo = p[i];
    if (lo == U'\\' && i + 1 < p.size()) lo = p[++i];
    ++i;
    char32_t hi = lo;
    if (i + 1 < p.size() && p[i] == U'-' && p[i + 1] != U']') {
      hi = p[i + 1];
      i += 2;
      if (hi == U'\\' && i < p.size()) hi = p[i++];
    }
    if ((lo <= c && c <= hi) || (lo <= capital && capital <= hi)) in = true;
  }
  if (i >= p.size()) {
    end = at;
    return false;
  }
  end = i + 1;
  hit = in != negate;
  return true;
}

// One character of the pattern at p[i] against c; sets `next` past it.
bool One(const std::u32string& p, std::size_t i, char32_t c, Case letters, std::size_t& next) {
  if (p[i] == U'?') {
    next = i + 1;
    return true;
  }
  if (p[i] == U'[') {
    bool hit = false;
    if (Bracket(p, i, c, letters, next, hit)) return hit;
  }
  if (p[i] == U'\\') {
    if (i + 1 == p.size()) return false;  // a lone '\' at the end matches nothing, as in fnmatch
    ++i;
  }
  next = i + 1;
  return (letters == Case::kIgnored ? FoldCase(p[i]) : p[i]) == c;
}

}  // namespace

bool IsPattern(std::string_view text) {
  return text.find_first_of("*?[") != std::string_view::npos;
}

Pattern::Pattern(std::string_view pattern, Case letters)
    : p_(Decode(pattern, Case::kSensitive)), case_(letters) {}

bool MatchPattern(std::string_view pattern, std::string_view name) {
  return Pattern(pattern).Matches(name);
}

bool Pattern::Matches(std::string_view name) const {
  const std::u32string& p = p_;
  std::u32string& s = NameBuffer();
  DecodeInto(name, case_, s);
  // The usual greedy walk: on a mismatch, go back to the last '*' and let it
  // take one more character. Linear in practice, never exponential.
  std::size_t pi = 0, si = 0;
  std::size_t starP = std::u32string::npos, starS = 0;
  while (si < s.size()) {
    std::size_t next = 0;
    if (pi < p.size() && p[pi] == U'*') {
      starP = ++pi;
      starS = si;
    } else if (pi < p.size() && One(p, pi, s[si], case_, next)) {
      pi = next;
      ++si;
    } else if (starP != std::u32string::npos) {
      pi = starP;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

std::u32string Folded(std::string_view text) { return Decode(text, Case::kIgnored); }

NameSearch::NameSearch(std::string_view text)
    : empty_(text.empty()),
      isPattern_(IsPattern(text)),
      pattern_(isPattern_ ? text : std::string_view(), Case::kIgnored),
      folded_(isPattern_ ? std::u32string() : Decode(text, Case::kIgnored)) {}

bool NameSearch::Matches(std::string_view name) const {
  if (empty_) return false;
  if (isPattern_) return pattern_.Matches(name);
  std::u32string& s = NameBuffer();
  DecodeInto(name, Case::kIgnored, s);
  return s.find(folded_) != std::u32string::npos;
}

}  // namespace lod
