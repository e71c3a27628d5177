#include "archive/pattern.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/codepage.h"

namespace lod {
namespace {

// Where a byte that starts no valid UTF-8 sequence goes: past every code point.
constexpr char32_t kStrayByte = 0x110000;

// Code points of UTF-8 text, folded when case is ignored; a byte that starts
// no valid sequence stands for itself, moved out of the way of every real
// character. Into `out`, whose room is kept from name to name: a search over
// tens of thousands of names then allocates nothing per name.
void DecodeInto(std::string_view s, Case letters, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {  // most names are ASCII
      out += letters == Case::kIgnored && b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
      ++i;
      continue;
    }
    const Utf8Char ch = DecodeUtf8At(s, i);
    if (ch.length == 0) {
      out += kStrayByte + b;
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

// Reads one member of a set at p[s]: a character, '\' and the character it
// takes literally, or a range "lo-hi" (either end may be escaped; a '-' before
// the closing ']' is a member of its own). Returns where the next one starts.
std::size_t SetMember(const std::u32string& p, std::size_t s, char32_t& lo, char32_t& hi) {
  std::size_t i = s;
  lo = p[i];
  if (lo == U'\\' && i + 1 < p.size()) lo = p[++i];
  ++i;
  hi = lo;
  if (i + 1 < p.size() && p[i] == U'-' && p[i + 1] != U']') {
    hi = p[i + 1];
    i += 2;
    if (hi == U'\\' && i < p.size()) hi = p[i++];
  }
  return i;
}

constexpr std::size_t kNoClose = std::u32string::npos;

// For every place where a set's member could start (after its first one),
// where the ']' that closes the set is, or kNoClose: one pass from the end,
// so that a pattern of thousands of '[' that nothing closes is compiled in
// linear time.
std::vector<std::size_t> SetEnds(const std::u32string& p) {
  std::vector<std::size_t> ends(p.size() + 1, kNoClose);
  for (std::size_t s = p.size(); s-- > 0;) {
    char32_t lo, hi;
    ends[s] = p[s] == U']' ? s : ends[SetMember(p, s, lo, hi)];
  }
  return ends;
}

// A character of the name at byte `at`, folded when case is ignored, and
// its length in bytes; a byte that starts no valid sequence is one
// character of its own, as DecodeInto has it.
struct NameChar {
  char32_t c;
  std::size_t length;
};

inline NameChar CharAt(std::string_view s, std::size_t at, Case letters) {
  const unsigned char b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) {
    const char32_t c = letters == Case::kIgnored && b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
    return {c, 1};
  }
  const Utf8Char ch = DecodeUtf8At(s, at);
  if (ch.length == 0) return {kStrayByte + b, 1};
  return {letters == Case::kIgnored ? FoldCase(ch.cp) : ch.cp, ch.length};
}

// Where the character that ends at byte `end` starts, `end` being where a
// character starts (or the name's end). Every byte that is not a UTF-8
// continuation byte starts a character, and a valid sequence is at most 4
// bytes: the last such byte within 4 bytes starts the last character if its
// sequence reaches `end`; otherwise the last byte is a byte of its own.
inline std::size_t CharStartBefore(std::string_view s, std::size_t end) {
  const std::size_t low = end >= 4 ? end - 4 : 0;
  for (std::size_t q = end; q-- > low;) {
    if ((static_cast<unsigned char>(s[q]) & 0xC0) == 0x80) continue;
    if (q + 1 == end) return q;
    const Utf8Char ch = DecodeUtf8At(s, q);
    return ch.length != 0 && q + ch.length == end ? q : end - 1;
  }
  return end - 1;
}

// The characters whose masks a part between stars keeps in a table: ASCII,
// and U+0400 to U+045F, where code page 1251 has its Cyrillic letters.
constexpr std::size_t kAsciiChars = 0x80;
constexpr char32_t kCyrillicFrom = 0x0400;
constexpr std::size_t kMaskedChars = kAsciiChars + 0x60;
constexpr std::size_t kNoSlot = SIZE_MAX;

inline std::size_t MaskSlot(char32_t c) {
  if (c < kAsciiChars) return c;
  if (c >= kCyrillicFrom && c < kCyrillicFrom + (kMaskedChars - kAsciiChars)) return kAsciiChars + (c - kCyrillicFrom);
  return kNoSlot;
}

inline char32_t MaskedChar(std::size_t slot) {
  return slot < kAsciiChars ? static_cast<char32_t>(slot) : kCyrillicFrom + static_cast<char32_t>(slot - kAsciiChars);
}

}  // namespace

bool IsPattern(std::string_view text) {
  return text.find_first_of("*?[") != std::string_view::npos;
}

Pattern::Pattern(std::string_view pattern, Case letters) : case_(letters) {
  const std::u32string p = Decode(pattern, Case::kSensitive);
  const auto literal = [&](char32_t c) {
    elements_.push_back({Element::Kind::kChar, letters == Case::kIgnored ? FoldCase(c) : c});
  };
  std::vector<std::size_t> setEnds;  // made at the first '['
  std::vector<Span> spans(1);
  for (std::size_t i = 0; i < p.size();) {
    const char32_t c = p[i];
    if (c == U'*') {
      starred_ = true;
      spans.back().to = elements_.size();
      spans.push_back({elements_.size(), elements_.size()});
      ++i;
    } else if (c == U'?') {
      elements_.push_back({Element::Kind::kAny, 0});
      ++i;
    } else if (c == U'[') {
      // A set: the first member may be ']'; without its closing ']' the '['
      // is itself.
      std::size_t m = i + 1;
      const bool negate = m < p.size() && (p[m] == U'!' || p[m] == U'^');
      if (negate) ++m;
      std::size_t close = kNoClose;
      char32_t lo, hi;
      if (m < p.size()) {
        if (setEnds.empty()) setEnds = SetEnds(p);
        close = setEnds[SetMember(p, m, lo, hi)];
      }
      if (close == kNoClose) {
        literal(c);
        ++i;
        continue;
      }
      Set set;
      set.negate = negate;
      while (m < close) {
        m = SetMember(p, m, lo, hi);
        set.ranges.push_back({lo, hi});
      }
      for (char32_t a = 0; a < set.ascii.size(); ++a) set.ascii[a] = set.Holds(a, letters);
      elements_.push_back({Element::Kind::kSet, static_cast<char32_t>(sets_.size())});
      sets_.push_back(std::move(set));
      i = close + 1;
    } else if (c == U'\\') {
      if (i + 1 == p.size()) {  // a lone '\' at the end matches nothing, as in fnmatch
        never_ = true;
        break;
      }
      literal(p[i + 1]);
      i += 2;
    } else {
      literal(c);
      ++i;
    }
  }
  spans.back().to = elements_.size();
  head_ = spans.front();
  tail_ = spans.back();
  for (std::size_t k = 1; k + 1 < spans.size(); ++k) {
    if (spans[k].size() == 0) continue;
    Middle middle{spans[k], (spans[k].size() + 63) / 64, {}};
    middle.masks.assign(kMaskedChars * middle.words, 0);
    for (std::size_t slot = 0; slot < kMaskedChars; ++slot)
      for (std::size_t e = middle.span.from; e < middle.span.to; ++e)
        if (Fits(elements_[e], MaskedChar(slot))) {
          const std::size_t bit = e - middle.span.from;
          middle.masks[slot * middle.words + bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
    middles_.push_back(std::move(middle));
  }
}

// Ignoring case, c comes folded and the set holds it in either case.
bool Pattern::Set::Holds(char32_t c, Case letters) const {
  const char32_t capital = letters == Case::kIgnored ? CapitalOf(c) : c;
  bool in = false;
  for (const Range& r : ranges)
    if ((r.lo <= c && c <= r.hi) || (r.lo <= capital && capital <= r.hi)) {
      in = true;
      break;
    }
  return in != negate;
}

bool Pattern::Fits(const Element& element, char32_t c) const {
  switch (element.kind) {
    case Element::Kind::kChar:
      return c == element.value;
    case Element::Kind::kAny:
      return true;
    case Element::Kind::kSet: {
      const Set& set = sets_[element.value];
      return c < set.ascii.size() ? set.ascii[c] : set.Holds(c, case_);
    }
  }
  return false;
}

bool Pattern::MatchSpan(Span span, std::string_view name, std::size_t& at, std::size_t limit) const {
  for (std::size_t e = span.from; e < span.to; ++e) {
    if (at >= limit) return false;
    const NameChar ch = CharAt(name, at, case_);
    if (!Fits(elements_[e], ch.c)) return false;
    at += ch.length;
  }
  return true;
}

bool Pattern::MatchSpanBack(Span span, std::string_view name, std::size_t& end, std::size_t limit) const {
  for (std::size_t e = span.to; e-- > span.from;) {
    if (end <= limit) return false;
    const std::size_t start = CharStartBefore(name, end);
    if (!Fits(elements_[e], CharAt(name, start, case_).c)) return false;
    end = start;
  }
  return true;
}

bool MatchPattern(std::string_view pattern, std::string_view name) {
  return Pattern(pattern).Matches(name);
}

bool Pattern::Matches(std::string_view name) const {
  if (never_) return false;
  std::size_t at = 0;
  if (!MatchSpan(head_, name, at, name.size())) return false;
  if (!starred_) return at == name.size();
  // The part after the last star takes the name's last characters, compared
  // from the end: a name that ends otherwise fails at once.
  std::size_t tailAt = name.size();
  if (!MatchSpanBack(tail_, name, tailAt, at)) return false;
  // Each part between stars at the first place where it fits.
  for (const Middle& middle : middles_)
    if (!FindMiddle(middle, name, at, tailAt)) return false;
  return true;
}

// Bit e of the state is set when elements 0..e of the part fit the
// characters that end at the one just read (a shift-and search): the part
// is found where its last bit is first set, which is its leftmost place.
bool Pattern::FindMiddle(const Middle& middle, std::string_view name, std::size_t& at,
                         std::size_t limit) const {
  const std::size_t words = middle.words;
  const std::size_t last = middle.span.size() - 1;
  thread_local std::vector<std::uint64_t> state, other;
  state.assign(words, 0);
  for (std::size_t p = at; p < limit;) {
    const NameChar ch = CharAt(name, p, case_);
    const std::uint64_t* mask;
    if (const std::size_t slot = MaskSlot(ch.c); slot != kNoSlot) {
      mask = &middle.masks[slot * words];
    } else {
      other.assign(words, 0);
      for (std::size_t e = middle.span.from; e < middle.span.to; ++e)
        if (Fits(elements_[e], ch.c)) {
          const std::size_t bit = e - middle.span.from;
          other[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
      mask = other.data();
    }
    std::uint64_t carry = 1;  // a place may begin at every character
    for (std::size_t w = 0; w < words; ++w) {
      const std::uint64_t out = state[w] >> 63;
      state[w] = ((state[w] << 1) | carry) & mask[w];
      carry = out;
    }
    p += ch.length;
    if ((state[last / 64] >> (last % 64)) & 1) {
      at = p;
      return true;
    }
  }
  return false;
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
