// The differential check of the inflater against zlib: real zlib streams of
// many kinds (every level, strategy and memory level; stored, fixed and
// dynamic blocks), most of them damaged where the format is fragile
// (deflate_fields.h), each inflated by zlib's inflate() in one go and by ours
// fed in pieces as extraction feeds it. The verdict ("data error", "buffer
// error" or success) and the output must be the same, and our decoder alone
// must take only what zlib takes (lodtest::CompareWithZlib).
//
// Usage: inflate_differential [--streams N] [--seconds S] [--seed K] [--loop portable]
// `--loop portable` runs the decoder's portable fast loop where the processor
// would have it run one built for its own instructions.
// Our decoder is checked on every stream, and the whole inflater (zlib
// behind our decoder) on one in four.
// Stops at whichever limit comes first (default 20000 streams); exit status 1
// on the first difference, which it prints with the stream in hex.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/inflate/internal/deflate_decoder.h"
#include "tests/support/deflate_fields.h"
#include "tests/support/zlib_reference.h"

namespace {

struct Source {
  std::string stream;
  std::vector<lodtest::FieldRange> fields;
};

// Data of the kinds the archives hold: text, repeats, noise, and mixtures,
// from a few bytes to tens of KiB, or to a few MiB for a stream that fills
// several output pieces.
std::string Sample(std::mt19937& gen, bool large = false) {
  const std::size_t size = large ? lod::kInflateOutPiece / 2 + gen() % (4 * lod::kInflateOutPiece)
                                 : std::size_t{1} << (gen() % 16);
  std::string s;
  switch (gen() % 4) {
    case 0:
      while (s.size() < size) s += "entry " + std::to_string(gen() % 500) + (gen() % 5 ? " of the text " : "\n");
      break;
    case 1:
      while (s.size() < size) s.append(1 + gen() % 40, static_cast<char>('a' + gen() % 4));
      break;
    case 2:
      while (s.size() < size) s.push_back(static_cast<char>(gen()));
      break;
    default:
      while (s.size() < size) {
        if (gen() % 3 == 0) s.push_back(static_cast<char>(gen()));
        else s += "pixel" + std::to_string(gen() % 16);
      }
  }
  s.resize(size);
  return s;
}

std::vector<Source> Sources(std::mt19937& gen) {
  static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  std::vector<Source> sources;
  while (sources.size() < 420) {
    const std::string data = Sample(gen, sources.size() >= 400);
    const int level = static_cast<int>(gen() % 10);
    Source s;
    s.stream = lodtest::DeflateWith(data, level, kStrategies[gen() % 5], 1 + static_cast<int>(gen() % 9));
    s.fields = lodtest::DeflateFields(s.stream);
    sources.push_back(std::move(s));
  }
  return sources;
}

std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (const unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long long limit = 20000;
  double seconds = 0;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--streams") == 0) limit = std::atoll(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--loop") == 0 && std::strcmp(argv[i + 1], "portable") == 0)
      lod::DeflateDecoder::UsePortableLoop(true);
    else {
      std::fprintf(stderr, "usage: %s [--streams N] [--seconds S] [--seed K] [--loop portable]\n", argv[0]);
      return 2;
    }
  }
  std::mt19937 gen(seed);
  const std::vector<Source> sources = Sources(gen);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  static const std::size_t kPieces[] = {lod::kInflateInPiece, 1, 3, 64, 4096};
  long long checked = 0, good = 0, refusedByZlib = 0, refusedByOurs = 0, handedToZlib = 0;
  for (; checked < limit && (seconds <= 0 || (checked % 256 != 0 || elapsed() < seconds)); ++checked) {
    // The large sources are costly: one stream in 512 comes from them.
    const std::size_t pick = gen() % 512 == 0 ? 400 + gen() % (sources.size() - 400) : gen() % 400;
    const Source& source = sources[pick];
    std::string stream = source.stream;
    // One stream in eight is left good.
    const int damages = gen() % 8 == 0 ? 0 : 1 + static_cast<int>(gen() % 4 == 0);
    for (int d = 0; d < damages; ++d) lodtest::DamageField(stream, source.fields, gen);
    if (damages == 0) ++good;
    const std::size_t piece = kPieces[gen() % 8 < 4 ? 0 : 1 + gen() % 4];
    // The whole inflater on one stream in four: zlib behind our decoder is
    // checked on its own above.
    const lodtest::Comparison c = lodtest::CompareWithZlib(stream, piece, gen() % 4 == 0);
    refusedByZlib += c.zlibRefused;
    refusedByOurs += c.ownRefused;
    handedToZlib += c.ownRefused && !c.zlibRefused;
    if (!c.difference.empty()) {
      std::printf("DIFFERENCE at stream %lld (pieces of %zu): %s\n%s\n", checked, piece,
                  c.difference.c_str(), Hex(stream).c_str());
      return 1;
    }
  }
  std::printf(
      "%lld streams (%lld left good), %lld refused by zlib, %lld by our decoder (%lld of them "
      "taken by zlib), no difference from zlib; %.1f s\n",
      checked, good, refusedByZlib, refusedByOurs, handedToZlib, elapsed());
  return 0;
}
