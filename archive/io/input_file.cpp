// The parts of InputFile that every platform shares.
#include "archive/io/input_file.h"

namespace lod::io {

void InputFile::ReadExact(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (ReadSome(offset, buffer, n) != n) throw EInOutError(kReadBeyondEnd);
}

void InputFile::CheckUnchanged() const {
  if (!(StampNow() == opened_)) throw EInOutError(kArchiveChanged);
}

}  // namespace lod::io
