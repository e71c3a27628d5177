// Instructions and branch mispredictions per inflated byte, counted by
// callgrind's simulator rather than timed: these machines expose no hardware
// counters, and the counts are the same however busy the machine is. Only
// the decoding is counted (callgrind's client requests around it), so the
// making of the streams costs nothing here.
//
// Usage:
//   valgrind --tool=callgrind --branch-sim=yes --instr-atstart=no
//     --callgrind-out-file=/dev/null inflate_counts DECODER WORKLOAD
//   DECODER:  ours | zlib | libdeflate
//   WORKLOAD: literals  (skewed random bytes, few matches)
//             matches   (words of a small vocabulary, mostly matches)
//             b         (words with 600 bytes of noise every 4 KiB, as (b))
//             binary    (a noisy 24-bit picture and tables of numbers)
// bench/inflate_counts.sh runs every pair and prints the table per byte.
#include <valgrind/callgrind.h>
#include <zlib.h>
#ifdef ZORVIK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "archive/inflate/inflater.h"
#include "bench/inflate_workloads.h"

namespace {

std::mt19937 rng(20261218);
constexpr std::size_t kSize = 8u << 20;

std::string Words(std::size_t size, std::size_t noiseEvery) {
  std::vector<std::string> words(2000);
  for (auto& w : words)
    for (int i = 0, n = 2 + static_cast<int>(rng() % 8); i < n; ++i)
      w += static_cast<char>('a' + rng() % 26);
  std::string out;
  while (out.size() < size) {
    out += words[rng() % words.size()] + ' ';
    if (noiseEvery != 0 && out.size() % noiseEvery < 10)
      for (int i = 0; i < 600; ++i) out += static_cast<char>(rng());
  }
  out.resize(size);
  return out;
}

// Bytes of a skewed distribution, so that Huffman codes shorten them, in an
// order that leaves few repeats of three bytes or more.
std::string Literals(std::size_t size) {
  std::geometric_distribution<int> skew(0.08);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(skew(rng) & 0xff);
  return out;
}

// Entries of 64 KiB to 1 MiB, as most packed entries are.
std::vector<std::string> Streams(const std::string& data) {
  std::vector<std::string> streams;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min<std::size_t>((64u << 10) + rng() % (960u << 10), data.size() - at);
    streams.push_back(bench::Deflated(data.data() + at, n));
    at += n;
  }
  return streams;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: inflate_counts ours|zlib|libdeflate literals|matches|b|binary\n");
    return 2;
  }
  const std::string_view decoder = argv[1], workload = argv[2];
  std::string data;
  if (workload == "literals") data = Literals(kSize);
  else if (workload == "matches") data = Words(kSize, 0);
  else if (workload == "b") data = Words(kSize, 4096);
  else if (workload == "binary") data = bench::BinaryLike(kSize, rng);
  else return 2;
  const std::vector<std::string> streams = Streams(data);
  std::size_t packed = 0;
  for (const std::string& s : streams) packed += s.size();

  std::size_t total = 0;
  volatile unsigned char last = 0;
  const lod::InflateSink sink = [&](const unsigned char* p, std::size_t n) {
    total += n;
    last = p[n - 1];
  };
  std::vector<unsigned char> out(2u << 20);
#ifdef ZORVIK_HAVE_LIBDEFLATE
  libdeflate_decompressor* const whole = libdeflate_alloc_decompressor();
#endif
  CALLGRIND_START_INSTRUMENTATION;
  for (const std::string& s : streams) {
    const auto* in = reinterpret_cast<const unsigned char*>(s.data());
    if (decoder == "ours") {
      lod::InflateZlib(in, s.size(), sink);
    } else if (decoder == "zlib") {
      const auto source = [&](std::uint64_t at, unsigned char* buffer, std::size_t n) {
        if (at >= s.size()) return std::size_t{0};
        const std::size_t give = std::min<std::size_t>(n, s.size() - static_cast<std::size_t>(at));
        std::memcpy(buffer, s.data() + at, give);
        return give;
      };
      lod::InflateWithZlib(source, sink);
#ifdef ZORVIK_HAVE_LIBDEFLATE
    } else if (decoder == "libdeflate") {
      std::size_t n = 0;
      if (libdeflate_zlib_decompress(whole, s.data(), s.size(), out.data(), out.size(), &n) !=
          LIBDEFLATE_SUCCESS)
        std::abort();
      sink(out.data(), n);
#endif
    } else {
      return 2;
    }
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  if (total != data.size()) std::abort();
  std::printf("%s %s: %zu bytes inflated from %zu packed in %zu streams\n", argv[1], argv[2], total,
              packed, streams.size());
  return 0;
}
