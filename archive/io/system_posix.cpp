/*
 * Turns POSIX results into the file layer's own terms: errno values into I/O codes, struct stat
 * into stamps and identities. ThrowErrno passes errno through CodeFor, which may look at the
 * path's parent folder. ReadAt throws nothing and hands back the raw errno.
 */
#include "archive/io/internal/system_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/errors.h"

namespace lod::io {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int CodeFor(int err, const std::string& path) {
  switch (err) {
    // ENOENT is also what a missing folder gives, so the parent decides: for "/a/b/c" without
    // "/a/b" the code is kInvalidFilename, with it kFileNotFound.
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

[[noreturn]] void ThrowErrno(const std::string& path) {
  // Taken first, since the stat call under CodeFor can overwrite errno.
  const int err = errno;
  throw EInOutError(CodeFor(err, path));
}

FileStamp StampOf(const struct stat& st) {
  return FileStamp{static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A count below n with err 0 means the end of the file; with err set, the bytes before the failure
// are still counted.
std::size_t ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t n, int& err) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  err = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) err = errno;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace lod::io
