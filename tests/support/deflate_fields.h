// Where a zlib stream is fragile: walks a good stream's deflate blocks and
// lists the bit ranges of the fields whose damage decoders get wrong (block
// types, the dynamic header counts, code-length codes, code lengths, length
// and distance codes, stored lengths, the Adler-32), and damages them.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lodtest {

enum class Field {
  kBlockHeader,      // BFINAL and BTYPE
  kStoredLengths,    // LEN and NLEN
  kCounts,           // HLIT, HDIST, HCLEN
  kCodeLengthCodes,  // the 3-bit lengths of the code-length alphabet
  kLiteralLengths,   // code lengths of the literal/length alphabet
  kDistanceLengths,  // code lengths of the distance alphabet
  kLengthCode,       // a length symbol with its extra bits
  kDistanceCode,     // a distance symbol with its extra bits
  kAdler,            // the trailer
  kCount
};

struct FieldRange {
  Field field;
  std::size_t bit;    // first bit, counted from the stream's first byte, LSB first
  std::size_t bits;
};

namespace detail {

class Bits {
 public:
  explicit Bits(const std::string& s, std::size_t firstBit) : s_(s), bit_(firstBit) {}
  std::uint32_t Get(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit_) {
      if (bit_ / 8 >= s_.size()) throw std::runtime_error("stream ends");
      v |= static_cast<std::uint32_t>((static_cast<unsigned char>(s_[bit_ / 8]) >> (bit_ % 8)) & 1) << i;
    }
    return v;
  }
  std::size_t At() const { return bit_; }
  void Align() { bit_ = (bit_ + 7) / 8 * 8; }

 private:
  const std::string& s_;
  std::size_t bit_;
};

// A canonical Huffman code, decoded a bit at a time.
struct Huffman {
  int count[16] = {};
  int symbol[320] = {};
  void Build(const int* lengths, int n) {
    for (int& c : count) c = 0;
    for (int s = 0; s < n; ++s) ++count[lengths[s]];
    int offs[16] = {};
    for (int len = 1; len < 15; ++len) offs[len + 1] = offs[len] + count[len];
    for (int s = 0; s < n; ++s)
      if (lengths[s] != 0) symbol[offs[lengths[s]]++] = s;
  }
  int Decode(Bits& in) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
      code |= static_cast<int>(in.Get(1));
      const int c = count[len];
      if (code - c < first) return symbol[index + (code - first)];
      index += c;
      first = (first + c) << 1;
      code <<= 1;
    }
    throw std::runtime_error("bad code");
  }
};

inline void Codes(Bits& in, const Huffman& lit, const Huffman& dist, std::vector<FieldRange>& out) {
  static const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  for (;;) {
    const std::size_t start = in.At();
    const int sym = lit.Decode(in);
    if (sym < 256) continue;
    if (sym == 256) return;
    if (sym - 257 >= 29) throw std::runtime_error("bad length");
    in.Get(kLengthExtra[sym - 257]);
    out.push_back({Field::kLengthCode, start, in.At() - start});
    const std::size_t dstart = in.At();
    const int d = dist.Decode(in);
    if (d >= 30) throw std::runtime_error("bad distance");
    in.Get(kDistExtra[d]);
    out.push_back({Field::kDistanceCode, dstart, in.At() - dstart});
  }
}

}  // namespace detail

// The fields of a good zlib stream (2-byte header, deflate data, Adler-32).
// Throws std::runtime_error for a stream it cannot walk.
inline std::vector<FieldRange> DeflateFields(const std::string& stream) {
  using detail::Bits;
  using detail::Huffman;
  std::vector<FieldRange> out;
  Bits in(stream, 16);
  for (bool last = false; !last;) {
    const std::size_t start = in.At();
    last = in.Get(1) != 0;
    const std::uint32_t type = in.Get(2);
    out.push_back({Field::kBlockHeader, start, 3});
    if (type == 0) {
      in.Align();
      const std::size_t at = in.At();
      const std::uint32_t len = in.Get(16);
      in.Get(16);
      out.push_back({Field::kStoredLengths, at, 32});
      for (std::uint32_t i = 0; i < len; ++i) in.Get(8);
    } else if (type == 1) {
      int lengths[288];
      for (int i = 0; i < 144; ++i) lengths[i] = 8;
      for (int i = 144; i < 256; ++i) lengths[i] = 9;
      for (int i = 256; i < 280; ++i) lengths[i] = 7;
      for (int i = 280; i < 288; ++i) lengths[i] = 8;
      Huffman lit, dist;
      lit.Build(lengths, 288);
      for (int i = 0; i < 30; ++i) lengths[i] = 5;
      dist.Build(lengths, 30);
      detail::Codes(in, lit, dist, out);
    } else if (type == 2) {
      const std::size_t countsAt = in.At();
      const int nlen = static_cast<int>(in.Get(5)) + 257;
      const int ndist = static_cast<int>(in.Get(5)) + 1;
      const int ncode = static_cast<int>(in.Get(4)) + 4;
      out.push_back({Field::kCounts, countsAt, 14});
      static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      int lengths[320] = {};
      const std::size_t codesAt = in.At();
      for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<int>(in.Get(3));
      out.push_back({Field::kCodeLengthCodes, codesAt, in.At() - codesAt});
      Huffman lencode;
      lencode.Build(lengths, 19);
      for (int& l : lengths) l = 0;
      for (int index = 0; index < nlen + ndist;) {
        const std::size_t at = in.At();
        const Field field = index < nlen ? Field::kLiteralLengths : Field::kDistanceLengths;
        const int sym = lencode.Decode(in);
        if (sym < 16) {
          lengths[index++] = sym;
        } else {
          int value = 0, repeat;
          if (sym == 16) {
            if (index == 0) throw std::runtime_error("repeat without a length");
            value = lengths[index - 1];
            repeat = 3 + static_cast<int>(in.Get(2));
          } else if (sym == 17) {
            repeat = 3 + static_cast<int>(in.Get(3));
          } else {
            repeat = 11 + static_cast<int>(in.Get(7));
          }
          if (index + repeat > nlen + ndist) throw std::runtime_error("too many lengths");
          while (repeat-- > 0) lengths[index++] = value;
        }
        out.push_back({field, at, in.At() - at});
      }
      Huffman lit, dist;
      lit.Build(lengths, nlen);
      dist.Build(lengths + nlen, ndist);
      detail::Codes(in, lit, dist, out);
    } else {
      throw std::runtime_error("block type 3");
    }
  }
  in.Align();
  if (in.At() / 8 + 4 > stream.size()) throw std::runtime_error("no trailer");
  out.push_back({Field::kAdler, in.At(), 32});
  return out;
}

// A good zlib stream with header 78 9C: `data` deflated with the given level,
// strategy and memory level.
inline std::string DeflateWith(const std::string& data, int level, int strategy, int memLevel = 8) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, MAX_WBITS, memLevel, strategy) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int ret = deflate(&zs, Z_FINISH);
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  if (ret != Z_STREAM_END) throw std::runtime_error("deflate");
  out[0] = '\x78';  // the header the archives use, whatever the level
  out[1] = '\x9C';
  return out;
}

// Damages `stream` at one of its fragile fields, picked by `gen`: a bit
// flipped, the field set to random bits, to zeros or to ones, or the stream
// cut inside it.
inline void DamageField(std::string& stream, const std::vector<FieldRange>& fields, std::mt19937& gen) {
  const FieldRange& f = fields[gen() % fields.size()];
  const auto set = [&](std::size_t bit, bool on) {
    char& c = stream[bit / 8];
    c = static_cast<char>(on ? (c | (1 << (bit % 8))) : (c & ~(1 << (bit % 8))));
  };
  const auto get = [&](std::size_t bit) { return ((stream[bit / 8] >> (bit % 8)) & 1) != 0; };
  switch (gen() % 8) {
    case 0:
    case 1:
    case 2: {
      const std::size_t bit = f.bit + gen() % f.bits;
      set(bit, !get(bit));
      break;
    }
    case 3:
      for (std::size_t i = 0; i < f.bits; ++i) set(f.bit + i, (gen() & 1) != 0);
      break;
    case 4:
      for (std::size_t i = 0; i < f.bits; ++i) set(f.bit + i, false);
      break;
    case 5:
      for (std::size_t i = 0; i < f.bits; ++i) set(f.bit + i, true);
      break;
    case 6: {  // two neighbouring bits: a small change in a count or a length
      const std::size_t bit = f.bit + gen() % f.bits;
      set(bit, !get(bit));
      if (bit + 1 < stream.size() * 8) set(bit + 1, !get(bit + 1));
      break;
    }
    default:
      stream.resize((f.bit + gen() % f.bits) / 8);
      break;
  }
}

// Writes deflate data by hand, for streams no compressor makes: fields go in
// from their lowest bit, Huffman codewords from their top bit.
class DeflateWriter {
 public:
  DeflateWriter& Bits(std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i, ++bit_) {
      if (bit_ % 8 == 0) out_.push_back('\0');
      if ((value >> i) & 1) out_.back() = static_cast<char>(out_.back() | (1 << (bit_ % 8)));
    }
    return *this;
  }
  DeflateWriter& Codeword(std::uint32_t code, int len) {
    for (int i = len - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
    return *this;
  }
  DeflateWriter& Align() {
    bit_ = (bit_ + 7) / 8 * 8;
    return *this;
  }
  DeflateWriter& Bytes(const std::string& s) {
    Align();
    out_ += s;
    bit_ += 8 * s.size();
    return *this;
  }
  // A symbol of the fixed literal/length code (0-287) or distance code (0-31).
  DeflateWriter& FixedLiteral(int sym) {
    if (sym < 144) return Codeword(0x30 + sym, 8);
    if (sym < 256) return Codeword(0x190 + sym - 144, 9);
    if (sym < 280) return Codeword(sym - 256, 7);
    return Codeword(0xC0 + sym - 280, 8);
  }
  DeflateWriter& FixedDistance(int sym) { return Codeword(sym, 5); }
  const std::string& Data() const { return out_; }

 private:
  std::string out_;
  std::size_t bit_ = 0;
};

// The codewords of the canonical code with these lengths (RFC 1951 3.2.2).
inline std::vector<std::uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int count[16] = {};
  for (const int l : lengths) ++count[l];
  count[0] = 0;
  std::uint32_t next[16] = {};
  std::uint32_t code = 0;
  for (int len = 1; len < 16; ++len) next[len] = code = (code + count[len - 1]) << 1;
  std::vector<std::uint32_t> codes(lengths.size());
  for (std::size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
  return codes;
}

// A dynamic block's header: the counts, the code-length code (`clLengths`,
// indexed by symbol 0-18, all 19 sent), then `tokens`, each a code-length
// symbol with its extra bits (value, count of bits).
struct CodeLengthToken {
  int symbol;
  std::uint32_t extra = 0;
  int extraBits = 0;
};
inline void DynamicHeader(DeflateWriter& w, int nlen, int ndist, const std::vector<int>& clLengths,
                          const std::vector<CodeLengthToken>& tokens) {
  static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  w.Bits(static_cast<std::uint32_t>(nlen - 257), 5).Bits(static_cast<std::uint32_t>(ndist - 1), 5).Bits(15, 4);
  for (const int sym : kOrder) w.Bits(static_cast<std::uint32_t>(clLengths[sym]), 3);
  const std::vector<std::uint32_t> codes = CanonicalCodes(clLengths);
  for (const CodeLengthToken& t : tokens) {
    w.Codeword(codes[t.symbol], clLengths[t.symbol]);
    w.Bits(t.extra, t.extraBits);
  }
}

// The code-length code that sends lengths 0-15 as 4-bit codewords (and has
// no repeats), and the tokens that send `lengths` with it.
inline std::vector<int> PlainCodeLengthCode() {
  std::vector<int> cl(19, 0);
  for (int s = 0; s < 16; ++s) cl[s] = 4;
  return cl;
}
inline std::vector<CodeLengthToken> PlainTokens(const std::vector<int>& lengths) {
  std::vector<CodeLengthToken> t;
  for (const int l : lengths) t.push_back({l});
  return t;
}

// 78 9C, the deflate data, and the Adler-32 of `plain` (the data's output).
inline std::string ZlibWrap(const std::string& deflate, const std::string& plain) {
  const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(plain.data()),
                              static_cast<uInt>(plain.size()));
  std::string s = "\x78\x9C" + deflate;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((adler >> shift) & 0xFF);
  return s;
}

}  // namespace lodtest
