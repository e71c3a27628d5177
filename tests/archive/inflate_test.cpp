// Our inflater on hand-made streams, one for every way zlib refuses a stream
// and for the streams zlib takes that our decoder leaves to it: the verdict
// and the output must be zlib's, and our decoder alone must refuse what zlib
// refuses. Streams longer than an output piece check what reaches the sink
// when our decoder gives up half-way.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/deflate_fields.h"
#include "archive/inflate/inflater.h"
#include "archive/inflate/internal/deflate_decoder.h"
#include "tests/support/zlib_reference.h"

namespace {

using lodtest::CodeLengthToken;
using lodtest::DeflateWriter;

// A header with a good check for this first byte and these flags.
std::string Header(unsigned cmf, unsigned flags = 0) {
  unsigned flg = flags;
  while ((cmf * 256 + flg) % 31 != 0) ++flg;
  return {static_cast<char>(cmf), static_cast<char>(flg)};
}

// One final block of fixed codes: `body`, then the end-of-block code.
std::string FixedBlock(const std::function<void(DeflateWriter&)>& body, bool final = true) {
  DeflateWriter w;
  w.Bits(final ? 1 : 0, 1).Bits(1, 2);
  body(w);
  w.FixedLiteral(256);
  return w.Data();
}

// Lengths for a code: `given` symbol -> length pairs, the rest 0.
std::vector<int> Lengths(int n, const std::vector<std::pair<int, int>>& given) {
  std::vector<int> l(n, 0);
  for (const auto& [sym, len] : given) l[sym] = len;
  return l;
}

// One final dynamic block with these codes, sent without repeats, then
// `body` given the two codes' codewords.
using Codewords = std::vector<std::uint32_t>;
std::string DynamicBlock(const std::vector<int>& lit, const std::vector<int>& dist,
                         const std::function<void(DeflateWriter&, const Codewords&, const Codewords&)>& body) {
  DeflateWriter w;
  w.Bits(1, 1).Bits(2, 2);
  std::vector<int> all = lit;
  all.insert(all.end(), dist.begin(), dist.end());
  lodtest::DynamicHeader(w, static_cast<int>(lit.size()), static_cast<int>(dist.size()),
                         lodtest::PlainCodeLengthCode(), lodtest::PlainTokens(all));
  body(w, lodtest::CanonicalCodes(lit), lodtest::CanonicalCodes(dist));
  return w.Data();
}

// The code-length code with repeats: 0-13 in 4 bits, 14-17 in 5, no 18.
std::vector<int> RepeatCodeLengthCode() {
  std::vector<int> cl(19, 0);
  for (int s = 0; s < 14; ++s) cl[s] = 4;
  for (int s = 14; s < 18; ++s) cl[s] = 5;
  return cl;
}

const std::string kHeader = "\x78\x9C";

// Adds the Adler-32 of `plain` to a header and deflate data.
std::string Wrap(const std::string& deflate, const std::string& plain, const std::string& header = kHeader) {
  return header + lodtest::ZlibWrap(deflate, plain).substr(2);
}

// "abc" "abc" and 258 x 'c': a length with a near and a far copy.
std::string GoodFixed() {
  return FixedBlock([](DeflateWriter& w) {
    for (const char c : std::string("abc")) w.FixedLiteral(c);
    w.FixedLiteral(257).FixedDistance(2);  // 3 bytes from 3 back
    w.FixedLiteral(285).FixedDistance(0);  // 258 bytes from 1 back
  });
}
const std::string kGoodFixedPlain = "abcabc" + std::string(258, 'c');

// The literal/length code of a, b, end, length 3 in two bits each.
const std::vector<int> kSmallLit = Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}});

struct Case {
  const char* name;
  std::string stream;
  std::string zlibDetail;  // zlib's detail of its refusal; empty when it takes it
  bool ownTakes;           // for a stream zlib takes: our decoder takes it too
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const auto add = [&](const char* name, std::string stream, std::string detail, bool ownTakes = false) {
    cases.push_back({name, std::move(stream), std::move(detail), ownTakes});
  };
  const std::string fixed = GoodFixed();

  // Streams both take.
  add("stored block", Wrap(DeflateWriter().Bits(1, 1).Bits(0, 2).Bytes(std::string("\x05\x00\xFA\xFFhello", 9)).Data(), "hello"), "", true);
  add("empty stored block", Wrap(DeflateWriter().Bits(1, 1).Bits(0, 2).Bytes(std::string("\x00\x00\xFF\xFF", 4)).Data(), ""), "", true);
  add("fixed block", Wrap(fixed, kGoodFixedPlain), "", true);
  add("dynamic block", Wrap(DynamicBlock(kSmallLit, Lengths(2, {{0, 1}, {1, 1}}),
                                         [](DeflateWriter& w, const Codewords& l, const Codewords& d) {
                                           w.Codeword(l['a'], 2).Codeword(l['b'], 2);
                                           w.Codeword(l[257], 2).Codeword(d[1], 1);  // 3 from 2 back
                                           w.Codeword(l[256], 2);
                                         }),
                            "ababa"),
      "", true);
  {
    DeflateWriter w;
    w.Bits(0, 1).Bits(0, 2).Bytes(std::string("\x02\x00\xFD\xFFxy", 6));
    w.Bits(0, 1).Bits(1, 2).FixedLiteral(257).FixedDistance(1).FixedLiteral(256);  // 3 from 2 back
    w.Bits(1, 1).Bits(1, 2).FixedLiteral('!').FixedLiteral(256);
    add("blocks of two kinds in a row", Wrap(w.Data(), "xyxyx!"), "", true);
  }
  add("bytes after the stream", Wrap(fixed, kGoodFixedPlain) + "more", "", true);
  {
    // A distance of 32768, the most the window holds, right at its edge.
    DeflateWriter w;
    std::string plain;
    for (int i = 0; i < 32768; ++i) plain += static_cast<char>(i * 7 % 251);
    w.Bits(0, 1).Bits(0, 2).Bytes(std::string("\xFF\x7F\x00\x80", 4) + plain.substr(0, 32767));
    w.Bits(0, 1).Bits(0, 2).Bytes(std::string("\x01\x00\xFE\xFF", 4) + plain.substr(32767));
    w.Bits(1, 1).Bits(1, 2).FixedLiteral(257).FixedDistance(29).Bits(8191, 13).FixedLiteral(256);
    add("distance of 32768", Wrap(w.Data(), plain + plain.substr(0, 3)), "", true);
    DeflateWriter far;
    far.Bits(0, 1).Bits(0, 2).Bytes(std::string("\xFF\x7F\x00\x80", 4) + plain.substr(0, 32767));
    far.Bits(1, 1).Bits(1, 2).FixedLiteral(257).FixedDistance(29).Bits(8191, 13).FixedLiteral(256);
    add("distance of 32768 after 32767 bytes", Wrap(far.Data(), ""), "invalid distance too far back");
  }

  // Streams zlib takes and our decoder leaves to it.
  add("header of a smaller window", Wrap(fixed, kGoodFixedPlain, Header(0x68)), "");
  add("header of another level", Wrap(fixed, kGoodFixedPlain, Header(0x78, 0xC0)), "", true);
  add("literal/length code of one codeword",
      Wrap(DynamicBlock(Lengths(257, {{256, 1}}), Lengths(2, {{0, 1}, {1, 1}}),
                        [](DeflateWriter& w, const Codewords&, const Codewords&) { w.Bits(0, 1); }),
           ""),
      "");
  add("distance code of one codeword",
      Wrap(DynamicBlock(kSmallLit, Lengths(1, {{0, 1}}),
                        [](DeflateWriter& w, const Codewords& l, const Codewords&) {
                          w.Codeword(l['a'], 2).Codeword(l[257], 2).Bits(0, 1).Codeword(l[256], 2);
                        }),
           "aaaa"),
      "");
  add("empty distance code, no match",
      Wrap(DynamicBlock(Lengths(257, {{'a', 1}, {256, 1}}), Lengths(1, {}),
                        [](DeflateWriter& w, const Codewords& l, const Codewords&) {
                          w.Codeword(l['a'], 1).Codeword(l[256], 1);
                        }),
           "a"),
      "");

  // Every way zlib refuses a stream.
  add("header check", Wrap(fixed, kGoodFixedPlain, "\x78\x9D"), "incorrect header check");
  add("method", Wrap(fixed, kGoodFixedPlain, Header(0x77)), "unknown compression method");
  add("window size", Wrap(fixed, kGoodFixedPlain, Header(0x88)), "invalid window size");
  add("preset dictionary", Wrap(fixed, kGoodFixedPlain, Header(0x78, 0x20)) , "");
  add("block type 3", Wrap(DeflateWriter().Bits(1, 1).Bits(3, 2).Data(), ""), "invalid block type");
  add("stored lengths", Wrap(DeflateWriter().Bits(1, 1).Bits(0, 2).Bytes(std::string("\x05\x00\xFA\xFEhello", 9)).Data(), "hello"),
      "invalid stored block lengths");
  {
    DeflateWriter w;
    w.Bits(1, 1).Bits(2, 2).Bits(30, 5).Bits(0, 5).Bits(15, 4);
    add("287 literal/length codes", Wrap(w.Data(), ""), "too many length or distance symbols");
    DeflateWriter d;
    d.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(30, 5).Bits(15, 4);
    add("31 distance codes", Wrap(d.Data(), ""), "too many length or distance symbols");
  }
  const auto codeLengthCode = [&](const char* name, const std::vector<int>& cl) {
    DeflateWriter w;
    w.Bits(1, 1).Bits(2, 2);
    lodtest::DynamicHeader(w, 257, 1, cl, {});
    add(name, Wrap(w.Data() + std::string(40, '\0'), ""), "invalid code lengths set");
  };
  codeLengthCode("incomplete code-length code", Lengths(19, {{0, 4}, {1, 4}, {2, 4}}));
  codeLengthCode("over-subscribed code-length code", Lengths(19, {{0, 1}, {1, 1}, {2, 1}}));
  codeLengthCode("code-length code of one codeword", Lengths(19, {{0, 1}}));
  {
    // zlib reads code lengths with a code of none and stops later.
    DeflateWriter w;
    w.Bits(1, 1).Bits(2, 2);
    lodtest::DynamicHeader(w, 257, 1, Lengths(19, {}), {});
    add("empty code-length code", Wrap(w.Data() + std::string(40, '\0'), ""), "invalid code -- missing end-of-block");
  }
  {
    DeflateWriter w;
    w.Bits(1, 1).Bits(2, 2);
    lodtest::DynamicHeader(w, 257, 1, RepeatCodeLengthCode(), {{16, 0, 2}});
    add("repeat with no length before it", Wrap(w.Data() + std::string(40, '\0'), ""), "invalid bit length repeat");
    DeflateWriter p;
    p.Bits(1, 1).Bits(2, 2);
    std::vector<CodeLengthToken> tokens(250, CodeLengthToken{8});
    tokens.push_back({17, 7, 3});  // 10 zeros where 8 lengths are left
    lodtest::DynamicHeader(p, 257, 1, RepeatCodeLengthCode(), tokens);
    add("repeat past the last length", Wrap(p.Data() + std::string(40, '\0'), ""), "invalid bit length repeat");
    DeflateWriter q;
    q.Bits(1, 1).Bits(2, 2);
    tokens.pop_back();
    tokens.push_back({16, 3, 2});  // 6 copies where 8 lengths are left: good so far
    tokens.push_back({16, 3, 2});  // 6 more, past the end
    lodtest::DynamicHeader(q, 257, 1, RepeatCodeLengthCode(), tokens);
    add("copy past the last length", Wrap(q.Data() + std::string(40, '\0'), ""), "invalid bit length repeat");
  }
  const auto codes = [&](const char* name, const std::vector<int>& lit, const std::vector<int>& dist,
                         const char* detail) {
    add(name, Wrap(DynamicBlock(lit, dist, [](DeflateWriter& w, const Codewords&, const Codewords&) {
                     w.Bits(0, 16);
                   }),
                   ""),
        detail);
  };
  codes("no end-of-block code", Lengths(257, {{'a', 1}, {'b', 1}}), Lengths(2, {{0, 1}, {1, 1}}),
        "invalid code -- missing end-of-block");
  codes("over-subscribed literal/length code", Lengths(257, {{'a', 1}, {'b', 1}, {256, 1}}),
        Lengths(2, {{0, 1}, {1, 1}}), "invalid literal/lengths set");
  codes("incomplete literal/length code", Lengths(257, {{'a', 2}, {'b', 2}, {256, 2}}),
        Lengths(2, {{0, 1}, {1, 1}}), "invalid literal/lengths set");
  codes("literal/length code of one codeword of two bits", Lengths(257, {{256, 2}}),
        Lengths(2, {{0, 1}, {1, 1}}), "invalid literal/lengths set");
  codes("over-subscribed distance code", kSmallLit, Lengths(3, {{0, 1}, {1, 1}, {2, 1}}), "invalid distances set");
  codes("incomplete distance code", kSmallLit, Lengths(3, {{0, 2}, {1, 2}, {2, 2}}), "invalid distances set");
  add("unused codeword of a one-codeword literal/length code",
      Wrap(DynamicBlock(Lengths(257, {{256, 1}}), Lengths(2, {{0, 1}, {1, 1}}),
                        [](DeflateWriter& w, const Codewords&, const Codewords&) { w.Bits(1, 1).Bits(0, 15); }),
           ""),
      "invalid literal/length code");
  add("unused codeword of a one-codeword distance code",
      Wrap(DynamicBlock(kSmallLit, Lengths(1, {{0, 1}}),
                        [](DeflateWriter& w, const Codewords& l, const Codewords&) {
                          w.Codeword(l['a'], 2).Codeword(l[257], 2).Bits(1, 1).Codeword(l[256], 2);
                        }),
           "aaaa"),
      "invalid distance code");
  add("match with an empty distance code",
      Wrap(DynamicBlock(kSmallLit, Lengths(1, {}),
                        [](DeflateWriter& w, const Codewords& l, const Codewords&) {
                          w.Codeword(l['a'], 2).Codeword(l[257], 2).Bits(0, 8).Codeword(l[256], 2);
                        }),
           "aaaa"),
      "invalid distance code");
  for (const int sym : {286, 287})
    add(sym == 286 ? "fixed literal/length 286" : "fixed literal/length 287",
        Wrap(FixedBlock([sym](DeflateWriter& w) { w.FixedLiteral('a').FixedLiteral(sym); }), "a"),
        "invalid literal/length code");
  for (const int sym : {30, 31})
    add(sym == 30 ? "fixed distance 30" : "fixed distance 31",
        Wrap(FixedBlock([sym](DeflateWriter& w) { w.FixedLiteral('a').FixedLiteral(257).FixedDistance(sym); }),
             "aaaa"),
        "invalid distance code");
  add("distance too far back",
      Wrap(FixedBlock([](DeflateWriter& w) { w.FixedLiteral('a').FixedLiteral(257).FixedDistance(1); }), "aaaa"),
      "invalid distance too far back");
  add("distance on no output", Wrap(FixedBlock([](DeflateWriter& w) { w.FixedLiteral(257).FixedDistance(0); }), ""),
      "invalid distance too far back");
  {
    std::string bad = Wrap(fixed, kGoodFixedPlain);
    bad.back() = static_cast<char>(bad.back() ^ 1);
    add("Adler-32", bad, "incorrect data check");
  }
  add("stream cut short in the trailer", Wrap(fixed, kGoodFixedPlain).substr(0, 2 + fixed.size() + 2), "");
  add("no last block", kHeader + FixedBlock([](DeflateWriter& w) { w.FixedLiteral('a'); }, false), "");
  return cases;
}

TEST(InflateTest, EveryRefusalAndEveryStreamLeftToZlib) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const lodtest::InflateVerdict zlib = lodtest::ZlibVerdict(c.stream);
    // The stream is the one its row names: zlib judges it as the row says.
    EXPECT_EQ(lodtest::ZlibDetail(c.stream), c.zlibDetail);
    if (c.ownTakes) {
      EXPECT_EQ(zlib.error, "");
    }
    for (const std::size_t piece : {lod::kInflateInPiece, std::size_t{1}, std::size_t{7}}) {
      const lodtest::Comparison cmp = lodtest::CompareWithZlib(c.stream, piece);
      EXPECT_EQ(cmp.difference, "") << "pieces of " << piece;
      EXPECT_EQ(!cmp.ownRefused, c.ownTakes) << "pieces of " << piece;
    }
  }
}

TEST(InflateTest, ZlibsVerdictOnEveryPrefix) {
  // Cut short anywhere, in pieces of every size: zlib's "buffer error".
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t cut = 0; cut < c.stream.size() && cut < 600; ++cut)
      for (const std::size_t piece : {lod::kInflateInPiece, std::size_t{1}, std::size_t{3}}) {
        const lodtest::Comparison cmp = lodtest::CompareWithZlib(c.stream.substr(0, cut), piece);
        ASSERT_EQ(cmp.difference, "") << "cut at " << cut << ", pieces of " << piece;
      }
  }
}

// Five stored blocks (more than one output piece), then `last`.
std::string PiecesThen(const std::string& last, std::string& plain) {
  DeflateWriter w;
  plain.clear();
  for (int b = 0; b < 5; ++b) {
    std::string data(65535, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 31 + b) % 253);
    w.Bits(0, 1).Bits(0, 2).Bytes(std::string("\xFF\xFF\x00\x00", 4) + data);
    plain += data;
  }
  return w.Data() + last;
}

TEST(InflateTest, RefusedAfterWholePiecesZlibCarriesOn) {
  // The last block has a distance code of one codeword: our decoder hands on
  // one whole piece and gives up; zlib inflates it all again and the sink
  // gets exactly zlib's output once.
  DeflateWriter last;
  last.Bits(1, 1).Bits(2, 2);
  std::vector<int> all = kSmallLit;
  all.push_back(1);
  lodtest::DynamicHeader(last, 258, 1, lodtest::PlainCodeLengthCode(), lodtest::PlainTokens(all));
  const Codewords l = lodtest::CanonicalCodes(kSmallLit);
  last.Codeword(l['a'], 2).Codeword(l[257], 2).Bits(0, 1).Codeword(l[256], 2);
  std::string plain;
  std::string deflate = PiecesThen("", plain);
  // The stored blocks end on a byte, so the last block starts on the next.
  deflate += last.Data();
  const std::string stream = Wrap(deflate, plain + "aaaa");

  const lodtest::OwnRun own = lodtest::OwnDecoderRun(stream);
  EXPECT_FALSE(own.took);
  EXPECT_EQ(own.out.size(), lod::kInflateOutPiece);
  const lodtest::InflateVerdict got = lodtest::OurVerdict(stream, 4096);
  EXPECT_EQ(got.error, "");
  EXPECT_TRUE(got.out == plain + "aaaa") << got.out.size() << " bytes";
  for (const std::size_t piece : {lod::kInflateInPiece, std::size_t{1000}})
    EXPECT_EQ(lodtest::CompareWithZlib(stream, piece).difference, "");

  // With a bad Adler-32 too: zlib's "data error", whatever went before.
  std::string bad = stream;
  bad.back() = static_cast<char>(bad.back() ^ 0x40);
  EXPECT_EQ(lodtest::OurVerdict(bad).error, "data error");
  EXPECT_EQ(lodtest::CompareWithZlib(bad, 777).difference, "");
}

TEST(InflateTest, LongStreamsOfEveryKindAgree) {
  // Output of several pieces, from every block kind, with matches across the
  // pieces' edges; in pieces of input that cut every field somewhere.
  std::string text;
  for (int i = 0; text.size() < 2 * lod::kInflateOutPiece + 1000; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + (i % 3 ? " of the text\n" : " again\n");
  for (const int level : {0, 1, 9})
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
      const std::string stream = lodtest::DeflateWith(text, level, strategy);
      for (const std::size_t piece : {lod::kInflateInPiece, std::size_t{4093}}) {
        const lodtest::Comparison c = lodtest::CompareWithZlib(stream, piece);
        EXPECT_EQ(c.difference, "") << "level " << level << ", strategy " << strategy;
        EXPECT_FALSE(c.ownRefused) << "level " << level << ", strategy " << strategy;
      }
    }
}

// Codes of every shape our tables are built for: codewords up to 15 bits,
// those past the root's bits in one subtable or spread over many, codes with
// no long codewords at all, and a first codeword longer than one bit. Every
// symbol of both codes is sent once; the output must be zlib's, and our
// decoder must take the stream itself.
TEST(InflateTest, CodesOfEveryShapeAreDecoded) {
  // A complete code: lengths 1, 2, ... 14, 15, 15 for the first 16 symbols.
  const auto skewed = [](int n) {
    std::vector<int> l(n, 0);
    for (int i = 0; i < 15; ++i) l[i] = i + 1;
    l[15] = 15;
    return l;
  };
  // A complete code of n codewords made by splitting a leaf at random until
  // there are n, no deeper than 15 bits: its long codewords fall under many
  // different root entries.
  const auto split = [](int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<int> depth = {1, 1};
    while (static_cast<int>(depth.size()) < n) {
      int& d = depth[gen() % depth.size()];
      if (d == 15) continue;
      ++d;
      depth.push_back(d);
    }
    return depth;
  };
  struct Shape {
    const char* name;
    std::vector<int> lit;   // over the 286 literal/length symbols
    std::vector<int> dist;  // over 30 distance symbols
    // How many of the literal/length root's entries lead to a subtable.
    std::size_t fewestSubtables, mostSubtables;
  };
  std::vector<Shape> shapes;
  {
    // 226 literals in 8 bits, the other 30 and the 30 other symbols in 9;
    // distances in 4 and 5.
    std::vector<int> lit(286, 9), dist(30, 5);
    std::fill(lit.begin(), lit.begin() + 226, 8);
    dist[0] = dist[1] = 4;
    shapes.push_back({"no codeword past the root", lit, dist, 0, 0});
  }
  {
    std::vector<int> lit = skewed(286), dist = skewed(30);
    // The end of block and one length symbol take the two longest codewords.
    lit[14] = lit[15] = 0;
    lit[256] = lit[257] = 15;
    shapes.push_back({"one chain, all past the root under one entry", lit, dist, 1, 1});
  }
  for (const unsigned seed : {1u, 2u, 3u})
    shapes.push_back({"long codewords under many root entries", split(286, seed), split(30, seed + 10), 3, 2048});
  static const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                    33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    // Both codes complete, as the decoder requires.
    for (const auto* code : {&shape.lit, &shape.dist}) {
      long long room = 0;
      for (const int l : *code) room += l ? 1LL << (15 - l) : 0;
      ASSERT_EQ(room, 1LL << 15);
    }
    // The shape is what its name says: the distinct first 11 bits of the
    // codewords longer than that.
    std::set<std::uint32_t> subtables;
    const Codewords codes = lodtest::CanonicalCodes(shape.lit);
    for (std::size_t sym = 0; sym < shape.lit.size(); ++sym)
      if (shape.lit[sym] > 11) subtables.insert(codes[sym] >> (shape.lit[sym] - 11));
    EXPECT_GE(subtables.size(), shape.fewestSubtables);
    EXPECT_LE(subtables.size(), shape.mostSubtables);
    std::string plain;
    const std::string deflate = DynamicBlock(shape.lit, shape.dist, [&](DeflateWriter& w, const Codewords& lc,
                                                                        const Codewords& dc) {
      // Every literal of the code, three times over; then matches of the
      // longest length the code has until the output is longer than any
      // distance, so that every distance below has something to copy.
      for (int round = 0; round < 3; ++round)
        for (int sym = 0; sym < 256; ++sym)
          if (shape.lit[sym] != 0) {
            w.Codeword(lc[sym], shape.lit[sym]);
            plain += static_cast<char>(sym);
          }
      int longest = 285;
      while (shape.lit[longest] == 0) --longest;
      ASSERT_GE(longest, 257);
      int near = 0;
      while (shape.dist[near] == 0) ++near;
      while (plain.size() < 32768 + 300) {
        w.Codeword(lc[longest], shape.lit[longest]).Bits(0, kLengthExtra[longest - 257]);
        w.Codeword(dc[near], shape.dist[near]).Bits(0, kDistExtra[near]);
        for (int i = 0; i < kLengthBase[longest - 257]; ++i)
          plain += plain[plain.size() - static_cast<std::size_t>(kDistBase[near])];
      }
      // Every length symbol with every distance symbol, extra bits all ones.
      for (int ls = 257; ls < 286; ++ls) {
        if (shape.lit[ls] == 0) continue;
        for (int ds = 0; ds < 30; ++ds) {
          if (shape.dist[ds] == 0) continue;
          const int len = kLengthBase[ls - 257] + (1 << kLengthExtra[ls - 257]) - 1 - (ls == 284);
          const int dist = kDistBase[ds] + (1 << kDistExtra[ds]) - 1;
          w.Codeword(lc[ls], shape.lit[ls]).Bits((1u << kLengthExtra[ls - 257]) - 1 - (ls == 284), kLengthExtra[ls - 257]);
          w.Codeword(dc[ds], shape.dist[ds]).Bits((1u << kDistExtra[ds]) - 1, kDistExtra[ds]);
          for (int i = 0; i < len; ++i) plain += plain[plain.size() - static_cast<std::size_t>(dist)];
        }
      }
      ASSERT_NE(shape.lit[256], 0);
      w.Codeword(lc[256], shape.lit[256]);
    });
    const std::string stream = Wrap(deflate, plain);
    for (const std::size_t piece : {lod::kInflateInPiece, std::size_t{777}}) {
      const lodtest::Comparison c = lodtest::CompareWithZlib(stream, piece);
      EXPECT_EQ(c.difference, "") << "pieces of " << piece;
      EXPECT_FALSE(c.zlibRefused) << "pieces of " << piece;
      EXPECT_FALSE(c.ownRefused) << "pieces of " << piece;
    }
  }
}

// The Adler-32 against zlib's, with the code built for this processor and
// with the one for any processor: every length around the vector steps and
// the reductions, misaligned, from a running value, on the bytes that make
// the largest sums.
TEST(InflateTest, Adler32IsZlibsOnEveryPath) {
  std::string bytes(200000, '\0');
  std::mt19937 gen(7);
  for (char& c : bytes) c = static_cast<char>(gen());
  const std::string ones(bytes.size(), '\xFF');
  const std::string* const samples[] = {&bytes, &ones};
  for (const bool portable : {false, true}) {
    lod::DeflateDecoder::UsePortableLoop(portable);
    for (const std::string* data : samples)
      for (const std::size_t n : std::vector<std::size_t>{0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 5551, 5552, 5553, 5583, 5584, 16673, 199996})
        for (const std::size_t offset : {0u, 1u, 3u})
          for (const std::uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u}) {
            const auto* p = reinterpret_cast<const unsigned char*>(data->data()) + offset;
            EXPECT_EQ(lod::Adler32(start, p, n), adler32(start, p, static_cast<uInt>(n)))
                << (portable ? "portable" : "this processor's") << ", " << n << " bytes at +" << offset;
          }
  }
  lod::DeflateDecoder::UsePortableLoop(false);
}

}  // namespace
