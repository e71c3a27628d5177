// The small platform layer under the archive routines: the only place that
// talks to the operating system's files. Paths are UTF-8. Every failure is an
// EInOutError carrying the code and message for the failed call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "archive/errors.h"

namespace lod::io {

// Identity of a file on its volume: two paths name the same file exactly when
// their identities are equal, however the paths are spelled.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// A UTF-8 path as the standard library takes it, and back. A path made from a
// plain string would be read in the ANSI code page on Windows.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-8 to UTF-16 for the wide API, and back. Text that is not valid UTF-8,
// or UTF-16 with an unpaired surrogate, names no file: both refuse it with
// EInOutError "Invalid filename" rather than name another file.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
#endif

// The error for the C library's error number `err`, in the codes above the
// system's own (a missing file, no more files, access denied, a full disk).
// The caller captures errno at the call that failed.
EInOutError ErrnoError(int err);

// True when path names an existing file; a folder does not count.
bool FileExists(const std::string& path);

// Raises the error the system gives for a file name too long for its folder's
// file system (POSIX: "I/O error 36"), without creating anything. The limit
// is asked of the system once per folder and kept, so an ordinary name costs
// no system call. On Windows a name the system cannot create as a file (see
// IsReservedOnWindows) fails here too, with kReservedNameMessage.
void CheckOutputName(const std::string& path);

// True for a file name (UTF-8, no folder) that Windows takes for a device or
// trims, so that no file of that name can be made: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (also with the superscript
// digits 1 to 3), in any case, alone or before an extension ("nul.txt",
// "Com1 .tar.gz"); and every name that ends in a dot or a space. Elsewhere
// these are ordinary names; this only tells what Windows would do.
bool IsReservedOnWindows(std::string_view name);
inline constexpr char kReservedNameMessage[] = "File name is reserved on Windows";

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
