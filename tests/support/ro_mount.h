// Small tmpfs mounts: one that a test fills and then turns read-only, to show
// how the archive routines behave on read-only media, and one of a few MiB
// that fills up. Both need the right to mount (root); tests skip without it.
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

// A tmpfs of `mebibytes` MiB, removed at the end of the scope.
class SmallMount {
 public:
  explicit SmallMount(int mebibytes) {
    const std::string options = "size=" + std::to_string(mebibytes) + "m";
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallMount() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallMount(const SmallMount&) = delete;
  SmallMount& operator=(const SmallMount&) = delete;
  bool available() const { return mounted_; }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace lodtest
