// An existing file read in place (the archive), and what tells one file, or
// one version of it, from another. Paths are UTF-8; every failure is an
// EInOutError carrying the code for the failed call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/errors.h"

namespace lod::io {

// Identity of a file on its volume: two paths name the same file exactly when
// their identities are equal, however the paths are spelled.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// What a change of a file's bytes changes: its size and its modification
// time, as exact as the system keeps it (POSIX: nanoseconds; Windows: the
// last-write time in 100 ns units). The status-change time is left out on
// purpose: a rename, a link, a chmod or an extended attribute change it
// without touching a byte. What this cannot see: a rewrite that keeps the
// size and puts the old modification time back, and a write through a shared
// mapping that the system has not stamped yet.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0, modifiedNsec = 0;
  bool operator==(const FileStamp&) const = default;
};

// A file as one open saw it: which file it was, and its stamp. A later open
// of the same path that finds another version reads other bytes than the
// first one did (another file put at the path, or the file written to).
struct FileVersion {
  FileId id;
  FileStamp stamp;
  bool operator==(const FileVersion&) const = default;
};

// True when path names an existing file; a folder does not count.
bool FileExists(const std::string& path);

// An existing file opened for reading only.
class InputFile {
 public:
  // Throws EInOutError when the file cannot be opened.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::uint64_t Size() const { return size_; }
  FileId Id() const { return id_; }
  // The file as it was at the open.
  FileVersion Version() const { return {id_, opened_}; }

  // Reads up to n bytes at offset; fewer only at the end of the file.
  std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const;
  // Reads exactly n bytes at offset, or throws EInOutError 100.
  void ReadExact(std::uint64_t offset, void* buffer, std::size_t n) const;

  // Raises EInOutError kArchiveChanged when the file's stamp is no longer
  // what it was at the open: someone wrote to the file since, so bytes read
  // from it may belong to neither version. One fstat of the open handle (on
  // Windows, one call for the size and the time).
  void CheckUnchanged() const;

 private:
  FileStamp StampNow() const;

  std::intptr_t handle_;
  std::uint64_t size_ = 0;
  FileId id_;
  FileStamp opened_;
};

}  // namespace lod::io
