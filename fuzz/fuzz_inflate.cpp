// Compares the archive's inflater with zlib's inflate() on arbitrary streams:
// the same output bytes, or the same error text; and our decoder alone takes
// only what zlib takes (lodtest::CompareWithZlib). The first input byte picks
// how the rest becomes a stream, how ours is fed (bits 2-4: the piece size
// its source hands out), and bit 5 which fast loop our decoder runs (set:
// the portable one, else the one this processor runs best):
//   0 (mod 4): 78 9C, then the bytes as the deflate data and whatever follows;
//   1, 3:      78 9C, the bytes as deflate data, and the Adler-32 that makes
//              the stream good if zlib can inflate that data (a cut-short or
//              bad stream is left as it is);
//   2:         the bytes deflated by zlib (level, strategy and memory level
//              from the first of them), then damaged where deflate is fragile
//              (block types, header counts, code lengths, distance codes,
//              stored lengths, Adler-32), as the differential check does.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "archive/inflate/internal/deflate_decoder.h"
#include "tests/support/deflate_fields.h"
#include "tests/support/zlib_reference.h"

namespace {

// Raw deflate data inflated by zlib, with how many input bytes it used;
// false when zlib cannot inflate it whole.
bool RawInflate(const std::string& deflate, std::string& out, std::size_t& used) {
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) std::abort();
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflate.data()));
  zs.avail_in = static_cast<uInt>(deflate.size());
  unsigned char buf[4096];
  int ret;
  do {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    ret = inflate(&zs, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(buf), sizeof buf - zs.avail_out);
  } while (ret == Z_OK);
  used = deflate.size() - zs.avail_in;
  inflateEnd(&zs);
  return ret == Z_STREAM_END;
}

std::string WithAdler(const std::string& body) {
  std::string stream = "\x78\x9C";
  std::string plain;
  std::size_t used = 0;
  if (!RawInflate(body, plain, used)) return stream + body;
  const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(plain.data()),
                              static_cast<uInt>(plain.size()));
  stream += body.substr(0, used);
  for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>((adler >> shift) & 0xFF);
  return stream + body.substr(used);
}

std::string Damaged(const std::string& body) {
  static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  if (body.empty()) return "\x78\x9C";
  const unsigned choice = static_cast<unsigned char>(body[0]);
  std::string stream = lodtest::DeflateWith(body.substr(1), static_cast<int>(choice % 10),
                                            kStrategies[(choice / 10) % 5], 1 + static_cast<int>(choice % 9));
  const auto fields = lodtest::DeflateFields(stream);
  std::mt19937 gen(static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                               static_cast<uInt>(body.size()))));
  for (unsigned d = 0, n = 1 + choice % 3; d < n; ++d) lodtest::DamageField(stream, fields, gen);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string stream;
  switch (data[0] & 3) {
    case 0: stream = "\x78\x9C" + body; break;
    case 2: stream = Damaged(body); break;
    default: stream = WithAdler(body); break;
  }
  static const std::size_t kPieces[8] = {lod::kInflateInPiece, 1, 2, 3, 7, 64, 1000, 4096};
  const std::size_t piece = kPieces[(data[0] >> 2) & 7];
  lod::DeflateDecoder::UsePortableLoop((data[0] & 0x20) != 0);

  const lodtest::Comparison c = lodtest::CompareWithZlib(stream, piece);
  if (!c.difference.empty()) {
    std::fprintf(stderr, "inflaters differ: %s\n", c.difference.c_str());
    std::abort();
  }
  return 0;
}
