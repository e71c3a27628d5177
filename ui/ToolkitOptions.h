// The Qt toolkit's own command-line options, as Qt 6 reads them from the
// arguments given to QApplication. The window program sets them aside before
// it reads its own, so that they keep working and are not usage errors.
#pragma once

#include <span>

#include "window/CommandLine.h"

std::span<const window::ToolkitOption> ToolkitOptions();
