// In-process inflate speed: our inflater (lod::InflateZlib) against zlib's
// inflate() in the same pieces (lod::InflateWithZlib), in interleaved rounds,
// on data like bench/make_archives.py's (b) and (c) and on a binary-like
// sample. Prints each one's median MB/s (of inflated bytes) and the ratio.
// Where libdeflate is at hand, its whole-buffer decoder (the stream and its
// output each in one buffer, no window kept) runs in the same rounds as a
// ceiling for what a decoder can do on this machine.
//
// Usage: inflate_bench [ROUNDS]   (default 7). Times are processor time.
#include <zlib.h>
#ifdef ZORVIK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/inflate/inflater.h"
#include "bench/inflate_workloads.h"

namespace {

std::mt19937 rng(20240601);

// Words from a small vocabulary, 4 KiB of them then 600 bytes of noise, as
// the (b) and (c) archives' content is made.
std::string Pool(std::size_t size) {
  std::vector<std::string> words(2000);
  for (auto& w : words)
    for (int i = 0, n = 2 + static_cast<int>(rng() % 8); i < n; ++i) w += static_cast<char>('a' + rng() % 26);
  std::string text;
  while (text.size() < size) text += words[rng() % words.size()] + ' ';
  std::string noise(size / 8, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  std::string out;
  for (std::size_t i = 0, j = 0; out.size() < size;) {
    out.append(text, i, 4096);
    out.append(noise, j, 600);
    i = (i + 4096) % (text.size() - 4096);
    j = (j + 600) % (noise.size() - 600);
  }
  out.resize(size);
  return out;
}

std::string Deflate(const std::string& data) { return bench::Deflated(data.data(), data.size()); }

struct Workload {
  const char* name;
  std::vector<std::string> streams;
  std::size_t inflated = 0;
};

using Inflater = void (*)(const lod::InflateSource&, const lod::InflateSink&);

double Seconds(const Workload& w, Inflater inflate) {
  std::size_t total = 0;
  volatile unsigned char last = 0;
  // Processor time: the machine is shared, and waiting for it is no inflater's cost.
  const std::clock_t start = std::clock();
  for (const std::string& s : w.streams) {
    const auto source = [&](std::uint64_t at, unsigned char* buffer, std::size_t n) {
      if (at >= s.size()) return std::size_t{0};
      const std::size_t give = std::min<std::size_t>(n, s.size() - static_cast<std::size_t>(at));
      // As a read copies: std::copy_n from char to unsigned char is a
      // byte-by-byte loop, which cost ours and zlib's runs 6-8 % here.
      std::memcpy(buffer, s.data() + at, give);
      return give;
    };
    inflate(source, [&](const unsigned char* p, std::size_t n) {
      total += n;
      last = p[n - 1];
    });
  }
  const double t = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  if (total != w.inflated) std::abort();
  return t;
}

#ifdef ZORVIK_HAVE_LIBDEFLATE
double WholeBufferSeconds(const Workload& w, libdeflate_decompressor* d) {
  std::vector<unsigned char> out(64u << 20);
  std::size_t total = 0;
  const std::clock_t start = std::clock();
  for (const std::string& s : w.streams) {
    std::size_t n = 0;
    if (libdeflate_zlib_decompress(d, s.data(), s.size(), out.data(), out.size(), &n) != LIBDEFLATE_SUCCESS)
      std::abort();
    total += n;
  }
  const double t = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  if (total != w.inflated) std::abort();
  return t;
}
#endif

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const std::string pool = Pool(24 << 20);
  std::vector<Workload> loads = {{"b: 200 entries of 50-200 KiB", {}}, {"c: one 64 MiB entry", {}},
                                 {"binary-like: 40 entries of 1 MiB", {}}};
  for (int i = 0; i < 200; ++i) {
    const std::size_t size = (50 << 10) + rng() % (150 << 10);
    const std::string data = pool.substr(rng() % (pool.size() - size), size);
    loads[0].streams.push_back(Deflate(data));
    loads[0].inflated += size;
  }
  {
    std::string big;
    while (big.size() < (64u << 20)) big.append(pool, rng() % (pool.size() / 2), pool.size() / 2);
    big.resize(64u << 20);
    loads[1].streams.push_back(Deflate(big));
    loads[1].inflated = big.size();
  }
  for (int i = 0; i < 40; ++i) {
    const std::string data = bench::BinaryLike(1 << 20, rng);
    loads[2].streams.push_back(Deflate(data));
    loads[2].inflated += data.size();
  }
#ifdef ZORVIK_HAVE_LIBDEFLATE
  libdeflate_decompressor* const whole = libdeflate_alloc_decompressor();
  std::printf("%-34s %10s %10s %8s %14s %8s\n", "workload", "ours MB/s", "zlib MB/s", "ratio", "libdeflate MB/s",
              "ratio");
#else
  std::printf("%-34s %10s %10s %8s\n", "workload", "ours MB/s", "zlib MB/s", "ratio");
#endif
  for (const Workload& w : loads) {
    std::vector<double> ours, zlib, ratio, ceiling, ceilingRatio;
    for (int r = 0; r < rounds; ++r) {
      const double a = Seconds(w, lod::InflateZlib);
      const double b = Seconds(w, lod::InflateWithZlib);
      ours.push_back(a);
      zlib.push_back(b);
      ratio.push_back(b / a);
#ifdef ZORVIK_HAVE_LIBDEFLATE
      const double c = WholeBufferSeconds(w, whole);
      ceiling.push_back(c);
      ceilingRatio.push_back(b / c);
#endif
    }
    std::printf("%-34s %10.0f %10.0f %7.2fx", w.name, w.inflated / Median(ours) / 1e6,
                w.inflated / Median(zlib) / 1e6, Median(ratio));
#ifdef ZORVIK_HAVE_LIBDEFLATE
    std::printf(" %14.0f %7.2fx", w.inflated / Median(ceiling) / 1e6, Median(ceilingRatio));
#endif
    std::printf("\n");
  }
#ifdef ZORVIK_HAVE_LIBDEFLATE
  libdeflate_free_decompressor(whole);
#endif
  return 0;
}
