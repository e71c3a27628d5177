// A small tmpfs of its own for a test: one that fills up, or one that the test
// fills and then turns read-only, to show how the programs behave on a full
// disk or on read-only media. Needs the right to mount (root); tests skip when
// it is missing.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "tests/support/lod_builder.h"

namespace lodtest {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(const char* options = "size=16m") {
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options) == 0;
  }
  explicit SmallTmpfs(int mebibytes) : SmallTmpfs(("size=" + std::to_string(mebibytes) + "m").c_str()) {}
  ~SmallTmpfs() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool available() const { return mounted_; }
  const std::filesystem::path& path() const { return dir_.path(); }
  std::string folder() const { return dir_.folder(); }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  // Call once the files are in place.
  bool MakeReadOnly() {
    return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace lodtest
