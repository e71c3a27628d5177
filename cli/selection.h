// Which entries of the loaded catalog a command works on.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace zorvik::cli {

// The indices of the entries that the arguments name, in catalog order, each
// once; every entry when there are no arguments. An argument that is an
// entry's decoded name exactly means every entry of that name; otherwise, when
// it is a pattern (see pattern.h), every entry whose decoded name it matches.
// Returns false after writing an error for every argument that means no entry.
bool ChooseEntries(const std::vector<std::string>& args, std::ostream& err,
                   std::vector<std::size_t>& chosen);

}  // namespace zorvik::cli
