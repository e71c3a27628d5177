// Where the Qt face opens its preview and its find dialog: beside the main
// window on the main window's screen, by window::PlaceBeside. Qt's pixels
// are those of 96 dpi.
#pragma once

#include <QSize>
#include <optional>

#include "window/Placement.h"

class PreviewWindow;
class QWidget;

namespace placing {

// Moves and sizes the top-level `window`, not yet shown, beside `main`:
// its frame `wanted` large, shrunk at most to `smallest` (both with the
// frame, which is taken to be the main window's), clear of `avoid` where
// that can be (nothing, or a hidden window, avoids nothing).
void Beside(QWidget& window, const QWidget& main, QSize wanted, QSize smallest, const QWidget* avoid);

// A preview window, not yet shown, sized to its picture of `picture`
// pixels (or as it was made, for text and hex), beside `main`.
void PlacePreview(PreviewWindow& preview, const QWidget& main, const QWidget* avoid,
                  std::optional<window::ScreenSize> picture);

}  // namespace placing
