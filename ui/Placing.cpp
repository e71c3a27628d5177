#include "ui/Placing.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <optional>

#include "ui/PreviewPaneWidget.h"
#include "ui/PreviewWindow.h"
#include "window/Placement.h"

namespace placing {

namespace {

window::ScreenSize SizeOf(QSize s) { return {s.width(), s.height()}; }

// What the window manager adds around a window: the main window's, as a
// window not yet shown has no frame to ask.
QSize FrameOf(const QWidget& main) {
  const QSize frame = main.frameGeometry().size() - main.size();
  return frame.expandedTo(QSize(0, 0));
}

}  // namespace

void Beside(QWidget& window, const QWidget& main, QSize wanted, QSize smallest, const QWidget* avoid) {
  // The screen the main window is on: the one holding its middle.
  QScreen* screen = QGuiApplication::screenAt(main.frameGeometry().center());
  if (screen == nullptr) screen = main.screen();
  if (screen == nullptr) return;
  const QRect free = screen->availableGeometry();
  const QRect owner = main.frameGeometry();
  std::optional<window::ScreenRect> clear;
  if (avoid != nullptr && avoid->isVisible()) {
    const QRect a = avoid->frameGeometry();
    clear = window::ScreenRect{a.x(), a.y(), a.width(), a.height()};
  }
  const QSize frame = FrameOf(main);
  const window::ScreenRect placed =
      window::PlaceBeside({owner.x(), owner.y(), owner.width(), owner.height()}, SizeOf(wanted + frame),
                          SizeOf(smallest + frame), {free.x(), free.y(), free.width(), free.height()}, clear);
  window.resize(QSize(placed.width, placed.height) - frame);
  // A window's place is its frame's.
  window.move(placed.left, placed.top);
}

void PlacePreview(PreviewWindow& preview, const QWidget& main, const QWidget* avoid,
                  std::optional<window::ScreenSize> picture) {
  window::ScreenSize chrome;
  if (const PreviewPaneWidget* pane = preview.pane(); picture && pane != nullptr) {
    // Everything around the picture: the pane's frame, the status line.
    if (preview.layout() != nullptr) preview.layout()->activate();
    chrome = SizeOf(preview.size() - pane->maximumViewportSize());
  }
  const window::ScreenSize wanted = window::PreviewWanted(SizeOf(preview.size()), picture, chrome, 96);
  // A hex dump opened wide enough for its whole rows keeps them.
  const PreviewPaneWidget* rows = preview.rowsView();
  const bool hex = !picture && rows != nullptr && rows->place().shown() == window::Shown::kHex;
  const window::ScreenSize smallest = window::PreviewSmallest(96, hex ? preview.width() : 0);
  Beside(preview, main, QSize(wanted.width, wanted.height), QSize(smallest.width, smallest.height), avoid);
}

}  // namespace placing
