// The small platform layer under the archive routines: the only place that
// talks to the operating system's files. Paths are UTF-8. Every failure is an
// EInOutError carrying the code and message for the failed call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lod::io {

// Identity of a file on its volume: two paths name the same file exactly when
// their identities are equal, however the paths are spelled.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// True when path names an existing file; a folder does not count.
bool FileExists(const std::string& path);

// Raises the error the system gives for a file name too long for its folder's
// file system (POSIX: "I/O error 36"), without creating anything. The limit
// is asked of the system once per folder and kept, so an ordinary name costs
// no system call.
void CheckNameFits(const std::string& path);

// Makes every OutputFile use a named temporary file, as on file systems
// without unnamed files, so that tests run that path everywhere. The
// environment variable ZORVIK_NAMED_TEMP=1 does the same from the start.
void ForceNamedTemporaryFiles(bool on);

// Sets up the process for writing output files safely; main() calls it once
// before any other thread starts. A write past a file-size limit then fails
// with "Disk full" instead of killing the process, and an interrupt, a
// termination request or a hang-up removes the named temporary files being
// written (however many) before the process ends with that signal's usual
// status.
void InstallSignalHandling();

// Runs `start` with the signals that InstallSignalHandling handles held back
// from the calling thread; threads that `start` starts inherit that and keep
// it, so the handler only ever runs on the threads that started before.
// Worker threads are started this way. Just runs `start` on Windows.
void StartWithSignalsHeldBack(const std::function<void()>& start);

// How many more files this process may open at once, less a few kept for the
// program's own use (its archive, listing a folder, committing a file): 0 when
// that leaves none. SIZE_MAX where the system sets no small limit.
std::size_t OpenFileBudget();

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

  // Reads up to n bytes at offset; fewer only at the end of the file.
  std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const;
  // Reads exactly n bytes at offset, or throws EInOutError 100.
  void ReadExact(std::uint64_t offset, void* buffer, std::size_t n) const;

 private:
  std::intptr_t handle_;
  std::uint64_t size_ = 0;
  FileId id_;
};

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

}  // namespace lod::io
