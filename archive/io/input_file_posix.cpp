/*
 * Holds one read-only descriptor for the object's whole life. Size, identity and opening stamp
 * come from a single fstat of it, so they describe the same file even if the path is renamed
 * later. StampNow asks that descriptor again, while the stored size stays as it was at the open.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/errors.h"
#include "archive/io/input_file.h"
#include "archive/io/internal/system_posix.h"

namespace lod::io {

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
    // Saved first because close() may change errno. The destructor does not run when a constructor
    // throws, so the descriptor is closed here.
    const int err = errno;
    ::close(fd);
    throw EInOutError(CodeFor(err, path));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  id_ = IdOf(st);
  opened_ = StampOf(st);
}

InputFile::~InputFile() { ::close(Fd(handle_)); }

FileStamp InputFile::StampNow() const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) ThrowErrno("");
  return StampOf(st);
}

std::size_t InputFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const {
  int err = 0;
  const std::size_t done = ReadAt(Fd(handle_), offset, buffer, n, err);
  if (err != 0) throw EInOutError(CodeFor(err, ""));
  return done;
}

}  // namespace lod::io
