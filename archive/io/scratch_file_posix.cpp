/*
 * Keeps scratch data in a file opened without a name, or one whose name is removed right after
 * creation, so the destructor has only a descriptor to close. Writes continue at the descriptor's
 * own position, while reads pass their offset to ReadAt. A failed open, write or read goes through
 * ThrowScratch, which reports the folder picked at construction.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "archive/errors.h"
#include "archive/io/internal/system_posix.h"
#include "archive/io/scratch_file.h"
#include "archive/io/temporary_folder.h"

namespace lod::io {
namespace {

// The failure `err` of the temporary folder `folder`, in words.
[[noreturn]] void ThrowScratch(int err, const std::string& folder) {
  throw TemporaryFolderError(folder, CodeFor(err, folder + "/"), err == ENOENT || err == ENOTDIR);
}

}  // namespace

ScratchFile::ScratchFile() : folder_(TemporaryFolder()), handle_(-1) {
  int fd = -1;
#ifdef O_TMPFILE
  fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These three codes mean that unnamed files are not supported here: fd stays negative and the
  // named way below is tried.
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowScratch(errno, folder_);
#endif
  if (fd < 0) {
    // No unnamed files here: a name, taken away again at once.
    std::string name = folder_ + "/.zorvik-scratch-XXXXXX";
    // Overwrites the X's in place, so name then holds the path to unlink.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) ThrowScratch(errno, folder_);
    ::unlink(name.c_str());
  }
  handle_ = fd;
}

ScratchFile::~ScratchFile() { ::close(Fd(handle_)); }

void ScratchFile::Write(const void* data, std::size_t n) {
  const auto* in = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(Fd(handle_), in, n);
    if (put < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so ENOSPC stands in for it.
    if (put <= 0) ThrowScratch(put < 0 ? errno : ENOSPC, folder_);
    in += put;
    n -= static_cast<std::size_t>(put);
  }
}

std::size_t ScratchFile::Read(std::uint64_t offset, void* buffer, std::size_t n) const {
  int err = 0;
  const std::size_t done = ReadAt(Fd(handle_), offset, buffer, n, err);
  if (err != 0) ThrowScratch(err, folder_);
  return done;
}

}  // namespace lod::io
