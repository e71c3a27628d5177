// The scratch file: room on disk for data the program holds for a while.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lod::io {

// A file that holds data for a while and is never kept: in the temporary
// folder (TMPDIR, else /tmp; on Windows the user's temporary folder), without
// a name where the system offers that, and removed when it is closed or the
// process ends. Every failure is an EInOutError whose message says that the
// temporary folder failed and why ("Temporary folder /tmp: Disk full").
class ScratchFile {
 public:
  ScratchFile();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Appends n bytes, all of them or none: nothing is held back in a buffer.
  void Write(const void* data, std::size_t n);
  // Reads up to n bytes at offset; fewer only at the end of what was written.
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t n) const;

 private:
  std::string folder_;
  std::intptr_t handle_;
};

}  // namespace lod::io
