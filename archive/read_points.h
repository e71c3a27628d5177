// Points in the reading of an archive where a test may step in, to change the
// archive at a moment of its choosing: the only way to make "the file changed
// right after its catalog was read" or "while these entries were read ahead"
// happen every time. Nothing is called unless a test has set a hook.
#pragma once

#include <cstdint>

namespace lod::testing {

enum class ReadPoint {
  kCatalogRead,  // a load has read the whole catalog (`position` is 0)
  kEntryRead,    // an entry's bytes are read and not yet checked against a change
};

// Called on whichever thread reaches the point; `position` is the entry's.
using ReadHook = void (*)(ReadPoint point, std::uint32_t position);

// Sets the hook (nullptr: none); not while archives are being read.
void SetReadHook(ReadHook hook);

// Calls the hook, if one is set.
void AtReadPoint(ReadPoint point, std::uint32_t position);

}  // namespace lod::testing
