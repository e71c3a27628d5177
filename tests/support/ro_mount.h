// A small tmpfs that a test fills and then turns read-only, to show how the
// archive routines behave on read-only media. Needs the right to mount (root);
// tests skip when it is missing.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "tests/support/lod_builder.h"

namespace lodtest {

class ReadOnlyMount {
 public:
  ReadOnlyMount() { mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=16m") == 0; }
  ~ReadOnlyMount() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool available() const { return mounted_; }
  const std::filesystem::path& path() const { return dir_.path(); }
  std::string folder() const { return dir_.folder(); }
  // Call once the files are in place.
  bool MakeReadOnly() {
    return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace lodtest
