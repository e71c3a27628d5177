// Speed of loading and extracting, each next to the floor of the machine,
// measured in the same run. The archives come from bench/make_archives.py;
// ZORVIK_BENCH_DATA names their folder (default build-bench/data),
// ZORVIK_BENCH_OUT the folder for the outputs (default the same).
//
//   Load/a            LoadLOD on 65535 tiny entries, over the previous catalog
//   LoadFresh/a       the same into an empty catalog, as a program's first load
//   ReadCatalog/a     one read of the same catalog bytes (the floor)
//   Extract/X         SaveLODEntry for every entry, unpacking, into a fresh folder
//   WriteFloor/X      creating and writing the same output files from memory
//   Inflate<lib>/X    inflating every packed stream of X into memory with
//                     ISA-L, libdeflate, zlib, and this archive's inflater
//   WritePieces/K     writing 400 MiB from memory into a new file in pieces of
//                     K KiB: how the output piece size was chosen
//
// Extract/X is compared with WriteFloor/X plus the fastest Inflate/X.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#ifdef ZORVIK_BENCH_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/extract.h"
#include "archive/inflate/inflater.h"

namespace fs = std::filesystem;

namespace {

fs::path DataDir() {
  const char* d = std::getenv("ZORVIK_BENCH_DATA");
  return d != nullptr ? fs::path(d) : fs::path("build-bench/data");
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) throw std::runtime_error("missing " + p.string() + ": run bench/make_archives.py");
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// One archive held in memory: its catalog, the zlib streams of its packed
// entries with their inflated sizes, and every output file's content.
struct Corpus {
  std::string path;
  lod::TLODCat catalog;
  std::vector<std::string> streams;
  std::vector<std::size_t> inflatedSizes;
  std::vector<std::pair<std::string, std::string>> outputs;  // name, content
  std::size_t largestInflated = 0;
};

const Corpus& Get(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Corpus>> cache;
  auto& slot = cache[name];
  if (slot) return *slot;
  slot = std::make_unique<Corpus>();
  Corpus& c = *slot;
  c.path = (DataDir() / (name + ".lod")).string();
  const std::string bytes = ReadAll(c.path);
  lod::TLODLoadEvents quiet;
  if (!lod::LoadLOD(c.path, quiet)) throw std::runtime_error("cannot load " + c.path);
  c.catalog = lod::LODCat;
  for (const auto& rec : c.catalog) {
    std::string stored = bytes.substr(rec.Position, rec.Size);
    std::string out;
    if (stored.size() >= 50 && static_cast<unsigned char>(stored[48]) == 0x78 &&
        static_cast<unsigned char>(stored[49]) == 0x9C) {
      std::string stream = stored.substr(48);
      lod::InflateZlib(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(),
                       [&](const unsigned char* p, std::size_t n) { out.append(reinterpret_cast<const char*>(p), n); });
      c.streams.push_back(std::move(stream));
      c.inflatedSizes.push_back(out.size());
      c.largestInflated = std::max(c.largestInflated, out.size());
    } else {
      out = std::move(stored);
    }
    c.outputs.emplace_back(lod::Cp1251ToUtf8(rec.Name), std::move(out));
  }
  return c;
}

// Where the outputs go: ZORVIK_BENCH_OUT (say, a folder on tmpfs, to take
// the disk's write-back out of the figures), else beside the archives.
fs::path OutDir() {
  const char* d = std::getenv("ZORVIK_BENCH_OUT");
  return d != nullptr ? fs::path(d) : DataDir();
}

fs::path FreshFolder(const std::string& name) {
  const fs::path dir = OutDir() / ("out-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Load(benchmark::State& state) {
  const Corpus& c = Get("a");
  lod::TLODLoadEvents quiet;
  for (auto _ : state) benchmark::DoNotOptimize(lod::LoadLOD(c.path, quiet));
}

// As a program's first load: the previous catalog is given back (untimed).
void LoadFresh(benchmark::State& state) {
  const Corpus& c = Get("a");
  lod::TLODLoadEvents quiet;
  for (auto _ : state) {
    state.PauseTiming();
    lod::LODCat.Release();
    state.ResumeTiming();
    benchmark::DoNotOptimize(lod::LoadLOD(c.path, quiet));
  }
}

void ReadCatalog(benchmark::State& state) {
  const Corpus& c = Get("a");
  std::vector<char> buf(288 + 32 * c.catalog.size());
  for (auto _ : state) {
    const int fd = ::open(c.path.c_str(), O_RDONLY);
    if (::pread(fd, buf.data(), buf.size(), 0) != static_cast<ssize_t>(buf.size())) state.SkipWithError("short read");
    ::close(fd);
    benchmark::DoNotOptimize(buf.data());
  }
}

void Extract(benchmark::State& state, const std::string& name) {
  const Corpus& c = Get(name);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = (FreshFolder(name) / "").string();
    state.ResumeTiming();
    for (const auto& rec : c.catalog) lod::SaveLODEntry(rec, folder, c.path, true);
  }
}

void WriteFloor(benchmark::State& state, const std::string& name) {
  const Corpus& c = Get(name);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = (FreshFolder(name) / "").string();
    state.ResumeTiming();
    for (const auto& [file, content] : c.outputs) {
      const int fd = ::open((folder + file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        state.SkipWithError("write failed");
      ::close(fd);
    }
  }
}

void WritePieces(benchmark::State& state) {
  constexpr std::size_t kTotal = 400u << 20;
  const std::size_t piece = static_cast<std::size_t>(state.range(0)) * 1024;
  const std::vector<unsigned char> data(piece, 'w');
  const std::string path = (OutDir() / "pieces.bin").string();
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    for (std::size_t done = 0; done < kTotal; done += piece)
      if (::write(fd, data.data(), piece) != static_cast<ssize_t>(piece)) state.SkipWithError("write failed");
    ::close(fd);
    state.PauseTiming();
    ::unlink(path.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

template <typename F>
void InflateAll(benchmark::State& state, const std::string& name, F inflateOne) {
  const Corpus& c = Get(name);
  std::vector<unsigned char> out(c.largestInflated);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < c.streams.size(); ++i) {
      if (!inflateOne(c.streams[i], out.data(), c.inflatedSizes[i])) state.SkipWithError("inflate failed");
      bytes += static_cast<std::int64_t>(c.inflatedSizes[i]);
    }
  }
  state.SetBytesProcessed(bytes);
}

#ifdef ZORVIK_BENCH_ISAL
bool WithIsal(const std::string& s, unsigned char* out, std::size_t size) {
  static inflate_state st;
  isal_inflate_init(&st);
  st.crc_flag = ISAL_ZLIB;
  st.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(s.data()));
  st.avail_in = static_cast<uint32_t>(s.size());
  st.next_out = out;
  st.avail_out = static_cast<uint32_t>(size);
  return isal_inflate_stateless(&st) == ISAL_DECOMP_OK && st.total_out == size;
}
#endif

bool WithLibdeflate(const std::string& s, unsigned char* out, std::size_t size) {
  static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::size_t got = 0;
  return libdeflate_zlib_decompress(d, s.data(), s.size(), out, size, &got) == LIBDEFLATE_SUCCESS && got == size;
}

bool WithZlib(const std::string& s, unsigned char* out, std::size_t size) {
  uLongf got = size;
  return uncompress(out, &got, reinterpret_cast<const Bytef*>(s.data()), s.size()) == Z_OK && got == size;
}

// The output stays in the inflater's own output piece, as the others' stays in
// theirs; copying it on would charge this inflater with a copy they don't do.
bool WithOurs(const std::string& s, unsigned char* out, std::size_t size) {
  std::size_t at = 0;
  lod::InflateZlib(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                   [&](const unsigned char* p, std::size_t n) {
                     out[0] = p[n - 1];
                     benchmark::DoNotOptimize(out);
                     at += n;
                   });
  return at == size;
}

void Register() {
  auto opts = [](benchmark::internal::Benchmark* b) { b->UseRealTime()->Unit(benchmark::kMillisecond); };
  opts(benchmark::RegisterBenchmark("Load/a", Load)->Iterations(20));
  opts(benchmark::RegisterBenchmark("LoadFresh/a", LoadFresh)->Iterations(20));
  opts(benchmark::RegisterBenchmark("ReadCatalog/a", ReadCatalog)->Iterations(20));
  opts(benchmark::RegisterBenchmark("WritePieces", WritePieces)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Iterations(3));
  for (const std::string name : {"a", "b", "c"}) {
    opts(benchmark::RegisterBenchmark(("Extract/" + name).c_str(), Extract, name)->Iterations(1));
    opts(benchmark::RegisterBenchmark(("WriteFloor/" + name).c_str(), WriteFloor, name)->Iterations(1));
    if (name == "a") continue;
#ifdef ZORVIK_BENCH_ISAL
    opts(benchmark::RegisterBenchmark(("InflateIsal/" + name).c_str(), [name](benchmark::State& s) { InflateAll(s, name, WithIsal); })->Iterations(1));
#endif
    opts(benchmark::RegisterBenchmark(("InflateLibdeflate/" + name).c_str(), [name](benchmark::State& s) { InflateAll(s, name, WithLibdeflate); })->Iterations(1));
    opts(benchmark::RegisterBenchmark(("InflateZlib/" + name).c_str(), [name](benchmark::State& s) { InflateAll(s, name, WithZlib); })->Iterations(1));
    opts(benchmark::RegisterBenchmark(("InflateOurs/" + name).c_str(), [name](benchmark::State& s) { InflateAll(s, name, WithOurs); })->Iterations(1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  // Every archive is read into memory on the first use of it, outside the
  // timing; a run filtered to loading (a) never reads the large ones.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* name : {"a", "b", "c"}) fs::remove_all(OutDir() / (std::string("out-") + name));
  return 0;
}
