// A decompression bomb built in memory: a zlib stream that inflates to many
// mebibytes of zeros from about a kilobyte per mebibyte. Its Adler-32 is
// left wrong: an inflater that stops early never reaches it, and one that
// reads it all should refuse it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lodtest {

inline std::string ZerosBomb(unsigned mebibytes) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  const std::string zeros(1 << 20, '\0');
  std::string out(1 << 16, '\0');
  // One flushed mebibyte: full flushes make every copy the same bytes, with
  // no reference to what came before, so the copies can be repeated.
  const auto run = [&](const std::string& in, int flush) {
    std::string made;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      made.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    return made;
  };
  run(zeros, Z_FULL_FLUSH);  // the first copy may differ in its opening bits
  const std::string piece = run(zeros, Z_FULL_FLUSH);
  const std::string last = run(std::string(), Z_FINISH);
  deflateEnd(&z);
  std::string stream = "\x78\x9c";
  stream.reserve(2 + piece.size() * mebibytes + last.size() + 4);
  for (unsigned i = 0; i < mebibytes; ++i) stream += piece;
  return stream + last + std::string(4, '\x01');
}

}  // namespace lodtest
