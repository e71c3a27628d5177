// The floor an extractor is set against: writing the same output files from
// memory, and inflating the same streams in memory with the fastest inflaters
// at hand. It reads the archive itself (header, records, the 48-byte header of
// a packed entry, 78 9C) and holds every output in memory before the clock
// starts, so that only the writes and the inflating are timed.
//
//   floor [--stream] [--zlib] [--piece BYTES] ARCHIVE FOLDER
//   floor --test ARCHIVE
//
// FOLDER must exist and be empty. Prints one JSON object: seconds for writing
// every file (open, write in pieces of BYTES or whole, close) from memory
// that holds them all, and seconds for inflating every packed stream into
// memory with libdeflate, ISA-L (when built with it) and, with --zlib, zlib.
// With --stream, instead, the seconds for the two together entry by entry:
// each packed entry inflated whole by libdeflate into one buffer and written
// from it at once, while it is in the cache (the fastest extractor that one
// core could be). Processor seconds of the timed part come beside each.
// With --test, the floor of `zorvik-cli test` as a whole program, to be timed
// from outside: each packed entry read into one buffer and inflated by
// libdeflate into another, both reused (grown when an entry needs more),
// nothing written and nothing printed.
#include <fcntl.h>
#include <sys/resource.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef ZORVIK_BENCH_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace {

constexpr std::size_t kHeaderSize = 288;
constexpr std::size_t kCountAt = 284;
constexpr std::size_t kRecordSize = 32;
constexpr std::size_t kNameField = 16;
constexpr std::size_t kPackHeader = 48;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s\n", what.c_str());
  std::exit(1);
}

std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

struct Stream {
  const unsigned char* data;
  std::size_t size;
  std::size_t inflated;
};

struct Entry {
  std::string name;
  const unsigned char* data;  // as stored, or the zlib stream of a packed entry
  std::size_t size;
  bool packed;
  std::size_t inflated;
};

struct Corpus {
  std::string bytes;                                        // the whole archive
  std::vector<Entry> entries;                               // in catalog order
  std::vector<Stream> streams;                              // packed entries
  std::vector<std::pair<std::string, std::string>> files;   // name, content (unless streaming)
  std::size_t largest = 0;
};

// The inflated data of a zlib stream, its size unknown: libdeflate into a
// scratch buffer that grows until it fits.
std::string InflateUnknown(libdeflate_decompressor* d, const unsigned char* p, std::size_t n) {
  static std::vector<char> scratch(1 << 20);
  for (;;) {
    std::size_t got = 0;
    const auto r = libdeflate_zlib_decompress(d, p, n, scratch.data(), scratch.size(), &got);
    if (r == LIBDEFLATE_SUCCESS) return std::string(scratch.data(), got);
    if (r != LIBDEFLATE_INSUFFICIENT_SPACE) Fail("a packed stream does not inflate");
    scratch.resize(scratch.size() * 2);
  }
}

Corpus Read(const std::string& path, libdeflate_decompressor* d, bool keep) {
  Corpus c;
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) Fail("cannot open " + path);
  c.bytes.resize(static_cast<std::size_t>(f.tellg()));
  f.seekg(0);
  if (!f.read(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()))) Fail("cannot read " + path);
  if (c.bytes.size() < kHeaderSize || c.bytes.compare(0, 4, std::string("LOD\0", 4)) != 0)
    Fail("not an archive: " + path);
  const std::size_t count = static_cast<unsigned char>(c.bytes[kCountAt]) |
                            static_cast<unsigned char>(c.bytes[kCountAt + 1]) << 8;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t rec = kHeaderSize + i * kRecordSize;
    const std::string field = c.bytes.substr(rec, kNameField);
    const std::string name = field.substr(0, field.find('\0'));
    const std::size_t at = kHeaderSize + U32(c.bytes, rec + 16);
    const std::size_t size = U32(c.bytes, rec + 20);
    if (at + size > c.bytes.size()) Fail("entry beyond the end: " + name);
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data() + at);
    if (size >= kPackHeader + 2 && p[kPackHeader] == 0x78 && p[kPackHeader + 1] == 0x9C) {
      std::string out = InflateUnknown(d, p + kPackHeader, size - kPackHeader);
      c.streams.push_back({p + kPackHeader, size - kPackHeader, out.size()});
      c.entries.push_back({name, p + kPackHeader, size - kPackHeader, true, out.size()});
      c.largest = std::max(c.largest, out.size());
      if (keep) c.files.emplace_back(name, std::move(out));
    } else {
      c.entries.push_back({name, p, size, false, size});
      if (keep) c.files.emplace_back(name, c.bytes.substr(at, size));
    }
  }
  return c;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor seconds of this process so far: user, system.
std::pair<double, double> Cpu() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return {static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6,
          static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6};
}

void WriteFile(const std::string& path, const void* data, std::size_t size, std::size_t piece) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot create " + path);
  for (std::size_t at = 0; at < size;) {
    const std::size_t n = piece == 0 ? size - at : std::min(piece, size - at);
    const ssize_t put = ::write(fd, static_cast<const char*>(data) + at, n);
    if (put <= 0) Fail("cannot write " + path);
    at += static_cast<std::size_t>(put);
  }
  if (::close(fd) != 0) Fail("cannot close " + path);
}

// Every output file written from memory that holds them all.
void WriteAll(const Corpus& c, const std::string& folder, std::size_t piece) {
  for (const auto& [name, content] : c.files) WriteFile(folder + name, content.data(), content.size(), piece);
}

// Entry by entry: a packed one inflated whole by libdeflate into one buffer,
// then written from there while it is still in the cache; a raw one written
// from the archive's bytes in memory.
void StreamAll(const Corpus& c, libdeflate_decompressor* d, const std::string& folder, std::size_t piece,
               std::vector<unsigned char>& out) {
  for (const Entry& e : c.entries) {
    if (!e.packed) {
      WriteFile(folder + e.name, e.data, e.size, piece);
      continue;
    }
    std::size_t got = 0;
    if (libdeflate_zlib_decompress(d, e.data, e.size, out.data(), e.inflated, &got) != LIBDEFLATE_SUCCESS ||
        got != e.inflated)
      Fail("libdeflate failed on " + e.name);
    WriteFile(folder + e.name, out.data(), e.inflated, piece);
  }
}

// Seconds of wall time and of processor time (user + system) a piece of work took.
struct Took {
  double wall, cpu;
};

template <typename F>
Took Time(F work) {
  const auto before = Cpu();
  const auto start = std::chrono::steady_clock::now();
  work();
  const double wall = Seconds(start);
  const auto after = Cpu();
  return {wall, after.first - before.first + after.second - before.second};
}

template <typename F>
Took InflateAll(const Corpus& c, std::vector<unsigned char>& out, F one) {
  return Time([&] {
    for (const Stream& s : c.streams)
      if (!one(s, out.data())) Fail("an inflater failed");
  });
}

void Print(const char* name, Took t) { std::printf(", \"%s\": %.6f, \"%s_cpu\": %.3f", name, t.wall, name, t.cpu); }

// Every packed stream of the archive read into one buffer and inflated into
// another, nothing kept.
int TestAll(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + path);
  const auto readAt = [&](std::size_t at, void* to, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      const ssize_t got = ::pread(fd, static_cast<char*>(to) + done, n - done, static_cast<off_t>(at + done));
      if (got <= 0) Fail("cannot read " + path);
      done += static_cast<std::size_t>(got);
    }
  };
  std::string header(kHeaderSize, '\0');
  readAt(0, header.data(), kHeaderSize);
  if (header.compare(0, 4, std::string("LOD\0", 4)) != 0) Fail("not an archive: " + path);
  const std::size_t count = static_cast<unsigned char>(header[kCountAt]) |
                            static_cast<unsigned char>(header[kCountAt + 1]) << 8;
  std::string records(count * kRecordSize, '\0');
  readAt(kHeaderSize, records.data(), records.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::vector<unsigned char> in(1 << 20), out(1 << 20);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderSize + U32(records, i * kRecordSize + 16);
    const std::size_t size = U32(records, i * kRecordSize + 20);
    if (size < kPackHeader + 2) continue;
    if (in.size() < size) in.resize(size);
    readAt(at, in.data(), size);
    const unsigned char* p = in.data() + kPackHeader;
    if (p[0] != 0x78 || p[1] != 0x9C) continue;
    for (;;) {
      std::size_t got = 0;
      const auto r = libdeflate_zlib_decompress(d, p, size - kPackHeader, out.data(), out.size(), &got);
      if (r == LIBDEFLATE_SUCCESS) break;
      if (r != LIBDEFLATE_INSUFFICIENT_SPACE) Fail("a packed stream does not inflate");
      out.resize(out.size() * 2);
    }
  }
  libdeflate_free_decompressor(d);
  ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--test") == 0) return TestAll(argv[2]);
  bool zlib = false;
  bool stream = false;
  std::size_t piece = 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--zlib") == 0) zlib = true;
    else if (std::strcmp(argv[i], "--stream") == 0) stream = true;
    else if (std::strcmp(argv[i], "--piece") == 0 && i + 1 < argc) piece = std::strtoull(argv[++i], nullptr, 10);
    else args.emplace_back(argv[i]);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: floor [--stream] [--zlib] [--piece BYTES] ARCHIVE FOLDER\n");
    return 2;
  }
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  const Corpus c = Read(args[0], d, !stream);
  const std::string folder = args[1].back() == '/' ? args[1] : args[1] + '/';
  std::printf("{\"files\": %zu, \"streams\": %zu", c.entries.size(), c.streams.size());
  // One buffer for the largest output, touched: no page faults in the timing.
  std::vector<unsigned char> out(std::max<std::size_t>(c.largest, 1), 1);
  if (stream) {
    Print("stream", Time([&] { StreamAll(c, d, folder, piece, out); }));
  } else {
    Print("write", Time([&] { WriteAll(c, folder, piece); }));
  }
  if (!stream && !c.streams.empty()) {
    Print("inflate_libdeflate", InflateAll(c, out, [&](const Stream& s, unsigned char* o) {
      std::size_t got = 0;
      return libdeflate_zlib_decompress(d, s.data, s.size, o, s.inflated, &got) == LIBDEFLATE_SUCCESS &&
             got == s.inflated;
    }));
#ifdef ZORVIK_BENCH_ISAL
    Print("inflate_isal", InflateAll(c, out, [](const Stream& s, unsigned char* o) {
      static inflate_state st;
      isal_inflate_init(&st);
      st.crc_flag = ISAL_ZLIB;
      st.next_in = const_cast<unsigned char*>(s.data);
      st.avail_in = static_cast<std::uint32_t>(s.size);
      st.next_out = o;
      st.avail_out = static_cast<std::uint32_t>(s.inflated);
      return isal_inflate_stateless(&st) == ISAL_DECOMP_OK && st.total_out == s.inflated;
    }));
#endif
    if (zlib) {
      Print("inflate_zlib", InflateAll(c, out, [](const Stream& s, unsigned char* o) {
        uLongf got = s.inflated;
        return uncompress(o, &got, s.data, s.size) == Z_OK && got == s.inflated;
      }));
    }
  }
  std::printf("}\n");
  libdeflate_free_decompressor(d);
  return 0;
}
