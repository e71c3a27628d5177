// The Qt face of a preview's context menu: a popup built from the shared
// table (window/preview/PreviewMenu.h), each item with its key shown.
#pragma once

#include <QPoint>

#include "window/Keys.h"
#include "window/preview/PreviewMenu.h"

// Object name of the menu, by which tests find it.
inline constexpr const char* kPreviewMenuName = "PreviewMenu";

// Shows the menu of a preview in `state` at `at` (global) and waits for a
// choice: the chosen item's command, or kNone when the menu closed without
// one.
keys::Command ShowPreviewMenu(const window::PreviewMenuState& state, const QPoint& at);
