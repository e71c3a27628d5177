// zorvik-cli reads its NAME patterns with the core's matcher, case-sensitive.
#pragma once

#include "archive/pattern.h"

namespace zorvik::cli {

using lod::IsPattern;
using lod::MatchPattern;
using lod::Pattern;

}  // namespace zorvik::cli
