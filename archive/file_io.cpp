// The parts of the file layer that every platform shares.
#include "archive/errors.h"
#include "archive/file_io.h"

namespace lod::io {

void InputFile::ReadExact(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (ReadSome(offset, buffer, n) != n) throw EInOutError(kReadBeyondEnd);
}

}  // namespace lod::io
