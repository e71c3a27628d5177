// Where the Win32 face opens its preview and its find dialog: beside the
// main window on the main window's monitor, by window::PlaceBeside, in
// physical pixels, frames included.
#pragma once

#include <windows.h>

#include <optional>

#include "window/Placement.h"

class PreviewWindow;

namespace placing {

// Moves and sizes `window`, not yet shown, beside `main`: `wanted` large,
// shrunk at most to `smallest`, clear of the other shown window that
// `main` owns (the preview, or the find dialog) where that can be.
void Beside(HWND window, HWND main, window::ScreenSize wanted, window::ScreenSize smallest);

// A preview window, not yet shown, sized to its picture of `picture` pixels
// (or as it was made, for text and hex), beside `main`.
void PlacePreview(const PreviewWindow& preview, HWND main, std::optional<window::ScreenSize> picture, int dpi);

}  // namespace placing
