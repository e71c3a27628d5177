// Starting the toolkit without letting a missing display abort the process.
#pragma once

#include <memory>

#include "ui/Application.h"

// The one line said when the toolkit finds no display to show the window on.
inline constexpr char kNoDisplayMessage[] =
    "zorvik: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n";

// Makes the application object. Qt ends the process with a core dump and
// advice to reinstall when no platform can start (no display, or one that
// does not answer); instead, this writes kNoDisplayMessage to standard error
// and ends the process with status 1. The toolkit's other messages during
// the start are held back and passed on once it has started.
std::unique_ptr<Application> StartApplication(int& argc, char** argv);
