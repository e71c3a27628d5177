// The parts of the file layer that every platform shares.
#include "archive/file_io.h"

#include <cerrno>

#include "archive/errors.h"

namespace lod::io {

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// Codes not listed keep their number, so 36 shows as "I/O error 36".
EInOutError ErrnoError(int err) {
  switch (err) {
    case ENOENT: return EInOutError(kFileNotFound);
    case EMFILE:
    case ENFILE: return EInOutError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS: return EInOutError(kAccessDenied);
    // Hitting a file-size limit reads as a full disk too.
    case ENOSPC:
    case EFBIG: return EInOutError(kDiskFull);
    default: return EInOutError(err);
  }
}

// ReadSome comes up short only at the file's end, so a short count means the range runs past it:
// 48 bytes asked for 10 before the end throw. The buffer may be partly filled by then.
void InputFile::ReadExact(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (ReadSome(offset, buffer, n) != n) throw EInOutError(kReadBeyondEnd);
}

}  // namespace lod::io
