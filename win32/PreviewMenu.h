// The Win32 face of a preview's context menu: a popup menu built from the
// shared table (window/preview/PreviewMenu.h), each item's key after a tab,
// where the system's menus show keys (and a screen reader reads them as the
// item's shortcut).
#pragma once

#include <windows.h>

#include "window/Keys.h"
#include "window/preview/PreviewMenu.h"

// Shows the menu of a preview in `state` at `at` (screen), owned by `owner`,
// and waits for a choice: the chosen item's command, or kNone when the menu
// closed without one.
keys::Command ShowPreviewMenu(HWND owner, const window::PreviewMenuState& state, POINT at);
