// Ways a file can change under a reader, for the changed-archive tests: those
// that change its bytes (rewritten in place, replaced by another file) and
// those that change nothing a reader sees (a rename, a link, a chmod, an
// extended attribute, the access time; the last two where POSIX has them).
// Also the read hook of the archive code held by a scope, so that a test can
// make its change at a chosen point of the reading.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "archive/read_points.h"

namespace lodtest {

// Moves the file's modification time ten seconds past what it is now, as a
// later write would: a change within one tick of a coarse file-system clock
// would otherwise keep the old time.
inline void LaterModificationTime(const std::string& path) {
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
}

// The file's bytes replaced in place (same file, truncated and written anew).
inline void RewriteInPlace(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  LaterModificationTime(path);
}

// Another file with `bytes` renamed over the path, as a packer that writes a
// new archive beside the old one does.
inline void ReplaceByRename(const std::string& path, const std::string& bytes) {
  const std::string fresh = path + ".new";
  std::ofstream(fresh, std::ios::binary | std::ios::trunc) << bytes;
#ifdef _WIN32
  std::filesystem::remove(path);  // not every run time's rename replaces a file there
#endif
  std::filesystem::rename(fresh, path);
}

// Changes that leave the bytes and the modification time as they were, and
// the same file at `path`. Undo() lets the next test write the file again.
struct HarmlessChange {
  const char* what;
  std::function<void(const std::string& path)> make;
};

inline std::vector<HarmlessChange> HarmlessChanges() {
  return {
      {"renamed and back",
       [](const std::string& p) {
         std::filesystem::rename(p, p + ".moved");
         std::filesystem::rename(p + ".moved", p);
       }},
      {"hard link", [](const std::string& p) { std::filesystem::create_hard_link(p, p + ".link"); }},
      {"made read-only",
       [](const std::string& p) { std::filesystem::permissions(p, std::filesystem::perms::owner_read); }},
#ifndef _WIN32
      {"extended attribute",
       [](const std::string& p) {
         // Some file systems take none; then nothing changes at all.
         if (::setxattr(p.c_str(), "user.zorvik.test", "1", 1, 0) != 0 && errno != ENOTSUP)
           throw std::runtime_error("setxattr " + p);
       }},
      {"access time",
       [](const std::string& p) {
         const timespec times[2] = {{12345, 0}, {0, UTIME_OMIT}};
         ::utimensat(AT_FDCWD, p.c_str(), times, 0);
       }},
#endif
  };
}

// Makes the file at `path` writable and removable again after a change.
inline void Undo(const std::string& path) {
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
}

// Holds the archive code's read hook for as long as it lives; `hook` runs on
// whichever thread reaches a point.
class ReadHookScope {
 public:
  explicit ReadHookScope(std::function<void(lod::testing::ReadPoint, std::uint32_t)> hook)
      : hook_(std::move(hook)) {
    current_ = &hook_;
    lod::testing::SetReadHook(&Call);
  }
  ~ReadHookScope() {
    lod::testing::SetReadHook(nullptr);
    current_ = nullptr;
  }
  ReadHookScope(const ReadHookScope&) = delete;
  ReadHookScope& operator=(const ReadHookScope&) = delete;

 private:
  static void Call(lod::testing::ReadPoint point, std::uint32_t position) { (*current_)(point, position); }
  inline static std::function<void(lod::testing::ReadPoint, std::uint32_t)>* current_ = nullptr;
  std::function<void(lod::testing::ReadPoint, std::uint32_t)> hook_;
};

}  // namespace lodtest
