// Builds LOD archives in memory for tests, fuzz seeds and benchmarks.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lodtest {

inline void PutU16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

inline void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A zlib stream of `data` (level 6 gives the header 78 9C).
inline std::string Deflate(std::string_view data, int level = Z_DEFAULT_COMPRESSION) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

// A packed entry's stored bytes: a 48-byte header, then the zlib stream.
inline std::string Packed(std::string_view content, char headerByte = 'H') {
  return std::string(48, headerByte) + Deflate(content);
}

// An archive: the 288-byte header, the 32-byte records, then the entries' data
// in record order. Positions and sizes follow the data unless set by hand.
class LodBuilder {
 public:
  struct Record {
    std::string nameField;  // stored as is; padded with zeros to 16 bytes
    std::string data;
    std::optional<std::uint32_t> storedPosition;  // the field's value, before +288
    std::optional<std::uint32_t> size;
    std::string tail = std::string(8, '\0');
  };

  LodBuilder& Add(std::string name, std::string data) {
    records_.push_back(Record{std::move(name), std::move(data), {}, {}});
    return *this;
  }
  LodBuilder& Add(Record r) {
    records_.push_back(std::move(r));
    return *this;
  }
  // The count written in the header; by default the number of records.
  LodBuilder& Count(std::uint16_t n) {
    count_ = n;
    return *this;
  }

  std::string Build() const {
    std::string out(288, '\0');
    std::memcpy(out.data(), "LOD\0", 4);
    std::memcpy(out.data() + 4, "MMVI", 4);
    PutU16(out, 284, count_ ? *count_ : static_cast<std::uint16_t>(records_.size()));
    const std::size_t catalogEnd = 288 + 32 * records_.size();
    std::uint32_t dataAt = static_cast<std::uint32_t>(catalogEnd - 288);
    for (const Record& r : records_) {
      std::string rec(32, '\0');
      std::string field = r.nameField.size() >= 16 ? r.nameField.substr(0, 16) : r.nameField;
      std::memcpy(rec.data(), field.data(), field.size());
      PutU32(rec, 16, r.storedPosition ? *r.storedPosition : dataAt);
      PutU32(rec, 20, r.size ? *r.size : static_cast<std::uint32_t>(r.data.size()));
      std::memcpy(rec.data() + 24, r.tail.data(), std::min<std::size_t>(8, r.tail.size()));
      out += rec;
      dataAt += static_cast<std::uint32_t>(r.data.size());
    }
    for (const Record& r : records_) out += r.data;
    return out;
  }

 private:
  std::vector<Record> records_;
  std::optional<std::uint16_t> count_;
};

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The names in a folder, sorted; none when the folder does not exist.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(dir)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("zorvik-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The folder as SaveLODEntry takes it: ending in a separator.
  std::string folder() const { return (path_ / "").string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace lodtest
