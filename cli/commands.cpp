#include "cli/commands.h"

#include <exception>

#include "archive/catalog.h"
#include "archive/errors.h"
#include "archive/texts.h"

namespace zorvik::cli {
namespace {

// Tells which of the two failed loads it was.
class LoadOutcome final : public lod::TLODLoadEvents {
 public:
  void OnMissing() override { missing = true; }
  bool missing = false;
};

}  // namespace

bool LoadArchive(const std::string& archive, std::ostream& err) {
  LoadOutcome outcome;
  try {
    if (lod::LoadLOD(archive, outcome)) return true;
  } catch (const std::exception& e) {
    WriteError(err, lod::ErrorBoxText(e));
    return false;
  }
  WriteError(err, outcome.missing ? lod::texts::kFileNotFound : lod::texts::kNotLOD);
  return false;
}

}  // namespace zorvik::cli
