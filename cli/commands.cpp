#include "cli/commands.h"

#include <exception>
#include <memory>

#include "archive/catalog.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "archive/io/input_file.h"
#include "archive/texts.h"

namespace zorvik::cli {

std::unique_ptr<lod::ArchiveReader> LoadArchive(const std::string& archive, std::ostream& err) {
  // As the path-taking load tells a missing file from one that will not open.
  if (!lod::io::FileExists(archive)) {
    WriteError(err, lod::texts::kFileNotFound);
    return nullptr;
  }
  lod::TLODLoadEvents quiet;  // failures are told by what the load returns
  try {
    auto reader = std::make_unique<lod::ArchiveReader>(archive);
    if (lod::LoadLOD(reader->File(), quiet)) return reader;
  } catch (const std::exception& e) {
    WriteError(err, lod::ErrorBoxText(e));
    return nullptr;
  }
  WriteError(err, lod::texts::kNotLOD);
  return nullptr;
}

}  // namespace zorvik::cli
