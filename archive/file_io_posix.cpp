// The file layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "errors.h"
#include "file_io.h"

namespace lod::io {
namespace {

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The code that the user sees for the system's error `err` on `path`.
int CodeFor(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return IsFolder(ParentOf(path)) ? kFileNotFound : kInvalidFilename;
    case ENOTDIR: return kInvalidFilename;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kDiskFull;
    default: return err;
  }
}

// Captures errno at the failed call and raises it.
[[noreturn]] void ThrowErrno(const std::string& path) {
  const int err = errno;
  throw EInOutError(CodeFor(err, path));
}

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

InputFile::InputFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO given as an archive from hanging the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(path);
  handle_ = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw EInOutError(CodeFor(err, path));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  id_ = IdOf(st);
}

InputFile::~InputFile() { ::close(Fd(handle_)); }

std::size_t InputFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(Fd(handle_), out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(CodeFor(errno, ""));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void InputFile::ReadExact(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (ReadSome(offset, buffer, n) != n) throw EInOutError(kReadBeyondEnd);
}

OutputFile::OutputFile(const std::string& finalPath, const FileId& mustNotBe)
    : finalPath_(finalPath), handle_(-1) {
  struct stat st;
  if (::lstat(finalPath.c_str(), &st) == 0) {
    struct stat target;
    const bool linksToArchive =
        S_ISLNK(st.st_mode) && ::stat(finalPath.c_str(), &target) == 0 && IdOf(target) == mustNotBe;
    if (IdOf(st) == mustNotBe || linksToArchive)
      throw EInOutError(kAccessDenied, "Output file is the archive being read");
    if (S_ISDIR(st.st_mode)) throw EInOutError(kAccessDenied);
    // Like a read-only attribute, a file without any write permission bit
    // stays as it is, also for root, who could otherwise replace it.
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      throw EInOutError(kAccessDenied);
  } else if (errno != ENOENT) {
    ThrowErrno(finalPath);
  }

  static std::atomic<unsigned> counter{0};
  const std::string folder = ParentOf(finalPath);
  for (;;) {
    tempPath_ = folder + "/.zorvik-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      handle_ = fd;
      return;
    }
    if (errno != EEXIST) ThrowErrno(finalPath);
  }
}

OutputFile::~OutputFile() {
  if (committed_) return;
  if (handle_ >= 0) ::close(Fd(handle_));
  ::unlink(tempPath_.c_str());
}

void OutputFile::Write(const void* data, std::size_t n) {
  const auto* in = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(Fd(handle_), in, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(finalPath_);
    }
    if (put == 0) throw EInOutError(kDiskFull);
    in += put;
    n -= static_cast<std::size_t>(put);
  }
}

void OutputFile::Commit() {
  const int fd = Fd(handle_);
  handle_ = -1;
  if (::close(fd) != 0) ThrowErrno(finalPath_);
  if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) ThrowErrno(finalPath_);
  committed_ = true;
}

}  // namespace lod::io
