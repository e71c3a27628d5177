// The output file: an extracted entry written whole or not at all. Paths are
// UTF-8; every failure is an EInOutError carrying the code for the failed
// call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/io/input_file.h"

namespace lod::io {

// An output file that is written whole or not at all: the bytes go into a
// temporary file beside the final name (one without any name, where the
// system offers that), which takes the final name only on Commit().
// Destroying an uncommitted file removes the temporary file, so any failure
// leaves the final name as it was.
class OutputFile {
 public:
  // Refuses a final name that is a folder, an existing file without write
  // permission (also for an administrator), or the file `mustNotBe` (the
  // archive being read): here, or at the latest on Commit(), before the final
  // name is touched.
  OutputFile(const std::string& finalPath, const FileId& mustNotBe);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends n bytes; a short write throws EInOutError 101 ("Disk full").
  void Write(const void* data, std::size_t n);
  // Closes the temporary file and moves it over the final name. A symbolic
  // link at the final name is replaced, not followed; whatever else may not
  // be replaced (see the constructor) is refused, also when it appeared at
  // the name while the file was being written.
  void Commit();
  // Like Commit, but nothing at the final name is ever replaced, whatever it
  // is or however late it appeared: false when the name is taken, and the
  // file stays uncommitted.
  bool CommitIfFree();

 private:
  bool Finish(bool replace);
  std::string finalPath_;
  std::string tempPath_;  // empty while the file has no name yet
  [[maybe_unused]] void* tempSlot_ = nullptr;  // POSIX: where the signal handlers find tempPath_
  [[maybe_unused]] bool deletePending_ = false;  // Windows: the system removes the file on close
  FileId mustNotBe_;
  std::intptr_t handle_;
  bool committed_ = false;
};

// Makes every OutputFile use a named temporary file, as on file systems
// without unnamed files, so that tests run that path everywhere. The
// environment variable ZORVIK_NAMED_TEMP=1 does the same from the start.
void ForceNamedTemporaryFiles(bool on);

}  // namespace lod::io
