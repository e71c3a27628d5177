/*
 * Opens the file once and answers every later read and stamp query through that handle, not the
 * path. One InfoOf call supplies the stamp and the identity, and the size is copied from the
 * stamp, so the three agree. FileExists works from the path's attributes alone and opens nothing.
 */
#include <windows.h>

#include "archive/errors.h"
#include "archive/io/input_file.h"
#include "archive/io/internal/system_win32.h"

namespace lod::io {

bool FileExists(const std::string& path) {
  std::wstring native;
  try {
    native = NativePath(path);
  } catch (const EInOutError&) {
    // A path that cannot be turned into its native form counts as no file, so this error does not
    // reach the caller.
    return false;
  }
  const DWORD attrs = ::GetFileAttributesW(native.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

InputFile::InputFile(const std::string& path) {
  // Reading only, and sharing everything, so that an archive marked
  // read-only, or one another program has open, can still be read.
  const HANDLE h = ::CreateFileW(NativePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) ThrowLastError();
  handle_ = Value(h);
  // A throw here leaves the object unconstructed and its destructor unrun, so the handle must be
  // closed before the error goes on.
  try {
    const BY_HANDLE_FILE_INFORMATION info = InfoOf(h);
    opened_ = StampOf(info);
    id_ = IdOf(info);
  } catch (...) {
    ::CloseHandle(h);
    throw;
  }
  size_ = opened_.size;
}

InputFile::~InputFile() { ::CloseHandle(Handle(handle_)); }

FileStamp InputFile::StampNow() const { return StampOf(InfoOf(Handle(handle_))); }

std::size_t InputFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const {
  DWORD err = 0;
  // After an error the partial count is dropped: the caller gets the exception alone.
  const std::size_t done = ReadAt(Handle(handle_), offset, buffer, n, err);
  if (err != 0) throw EInOutError(CodeFor(err));
  return done;
}

}  // namespace lod::io
