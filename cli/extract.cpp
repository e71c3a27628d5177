// extract: entries written as files, in catalog order, by several threads.
// The pipeline that prepares and commits them is in extract/committer.h,
// what the user is told in extract/report.h.
#include <optional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "cli/commands.h"
#include "cli/extract/committer.h"
#include "cli/extract/report.h"
#include "cli/selection.h"

namespace zorvik::cli {

int RunExtract(const ExtractArgs& args, Output& io) {
  using namespace extraction;
  const std::unique_ptr<lod::ArchiveReader> archive = LoadArchive(args.archive, io.err);
  if (!archive) return kFailure;
  std::vector<std::size_t> chosen;
  if (!ChooseEntries(args.names, io.err, chosen)) return kFailure;
  const std::optional<Plan> plan = MakePlan(args, chosen.size(), io.err);
  if (!plan) return kFailure;

  // SharedNames is made before the workers start: under an address-space
  // limit their stacks take what is left, and a serial run would have had
  // this memory.
  Report report(io, chosen.size(), SharedNames(chosen));
  Committer entries(*archive, chosen, args, *plan);
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const std::size_t index = chosen[k];
    const std::string name = lod::Cp1251ToUtf8(lod::LODCat.Name(index));
    report.Next(k, index, name);
    if (!report.Tell(index, name, entries.Next(k, name)) && !args.keepGoing) return kFailure;
  }
  return report.Finish();
}

}  // namespace zorvik::cli
