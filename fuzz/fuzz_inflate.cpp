// Compares the archive's inflater with zlib's inflate() on arbitrary streams:
// the same output bytes, or the same error text. The first input byte picks
// how the rest is framed, so that well-formed trailers are reached too:
//   even: 78 9C, then the bytes as the deflate data and whatever follows;
//   odd:  78 9C, the bytes as deflate data, and the Adler-32 that makes the
//         stream good if zlib can inflate that data (a cut-short or bad
//         stream is left as it is).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors.h"
#include "inflater.h"

namespace {

struct Result {
  std::string out;
  std::string error;
};

// zlib's inflate() over all of `in` with the given window bits (negative for
// raw deflate data); its last return code, the output, and the input used.
int InflateAll(const std::string& in, int windowBits, std::string& out, std::size_t& used) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) std::abort();
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  unsigned char buf[4096];
  int ret;
  do {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    ret = inflate(&zs, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(buf), sizeof buf - zs.avail_out);
  } while (ret == Z_OK);
  used = in.size() - zs.avail_in;
  inflateEnd(&zs);
  return ret;
}

Result WithZlib(const std::string& stream) {
  Result r;
  std::size_t used = 0;
  const int ret = InflateAll(stream, MAX_WBITS, r.out, used);
  if (ret != Z_STREAM_END) r.error = lod::ZLibMessage(ret);
  return r;
}

// Raw deflate data inflated by zlib, with how many input bytes it used;
// false when zlib cannot inflate it whole.
bool RawInflate(const std::string& deflate, std::string& out, std::size_t& used) {
  return InflateAll(deflate, -MAX_WBITS, out, used) == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string stream = "\x78\x9C";
  std::string plain;
  std::size_t used = 0;
  if ((data[0] & 1) != 0 && RawInflate(body, plain, used)) {
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(plain.data()),
                                static_cast<uInt>(plain.size()));
    stream += body.substr(0, used);
    for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>((adler >> shift) & 0xFF);
    stream += body.substr(used);
  } else {
    stream += body;
  }

  const Result expected = WithZlib(stream);
  Result got;
  try {
    lod::InflateZlib(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(),
                     [&](const unsigned char* p, std::size_t n) {
                       got.out.append(reinterpret_cast<const char*>(p), n);
                     });
  } catch (const lod::EZDecompressionError& e) {
    got.error = e.what();
  }
  if (got.error != expected.error || (expected.error.empty() && got.out != expected.out)) {
    std::fprintf(stderr, "inflaters differ: zlib \"%s\" %zu bytes, ours \"%s\" %zu bytes\n",
                 expected.error.c_str(), expected.out.size(), got.error.c_str(), got.out.size());
    std::abort();
  }
  return 0;
}
