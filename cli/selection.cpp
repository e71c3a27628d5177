/*
 * Turns name arguments into catalog indices in two passes: one walk over the catalog decodes the
 * names and looks each up among the arguments, then arguments without an exact hit are tried as
 * patterns. Both passes only mark entries, so overlapping arguments cannot select one twice.
 */
#include "cli/selection.h"

#include <set>
#include <unordered_map>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "cli/pattern.h"
#include "cli/text.h"

namespace zorvik::cli {

bool ChooseEntries(const std::vector<std::string>& args, std::ostream& err,
                   std::vector<std::size_t>& chosen) {
  const std::size_t count = lod::LODCat.size();
  if (args.empty()) {
    chosen.resize(count);
    for (std::size_t i = 0; i < count; ++i) chosen[i] = i;
    return true;
  }
  // Exact names first: one pass over the catalog whatever the number of names.
  std::unordered_map<std::string, bool> exact;  // argument -> some entry has that name
  for (const std::string& a : args) exact.emplace(a, false);
  std::vector<std::string> names(count);
  std::vector<bool> take(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    names[i] = lod::Cp1251ToUtf8(lod::LODCat[i].Name);
    const auto it = exact.find(names[i]);
    if (it == exact.end()) continue;
    it->second = true;
    take[i] = true;
  }
  bool allFound = true;
  std::set<std::string> reported;
  for (const std::string& a : args) {
    if (exact.at(a)) continue;
    bool any = false;
    if (IsPattern(a)) {
      const Pattern pattern(a);
      for (std::size_t i = 0; i < count; ++i) {
        if (!pattern.Matches(names[i])) continue;
        take[i] = true;
        any = true;
      }
    }
    // A repeated argument without a match is reported once; allFound is already false from its
    // first turn.
    if (any || !reported.insert(a).second) continue;
    WriteError(err, (IsPattern(a) ? "no entry matches '" : "no entry named '") + ShownArgument(a) + "'");
    allFound = false;
  }
  // Appends, so `chosen` must come in empty. It is filled even when the result is false.
  for (std::size_t i = 0; i < count; ++i)
    if (take[i]) chosen.push_back(i);
  return allFound;
}

}  // namespace zorvik::cli
