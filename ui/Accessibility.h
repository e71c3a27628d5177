// What a screen reader finds in the Qt window: the names of the controls that
// show no text of their own, the labels tied to the values they name, the
// icon, which a screen reader can press to open About, the rows' menu
// while it is open, and the preview windows (ui/PreviewAccessibility).
#pragma once

#include <QLabel>

#include "window/Form.h"

// The program icon (Image1). A double-click opens About through the window's
// event filter; a screen reader's press action asks for it through
// aboutRequested, sent from the event loop once the action has returned.
class AboutIcon : public QLabel {
  Q_OBJECT

 public:
  explicit AboutIcon(QWidget* parent);

 signals:
  void aboutRequested();
};

// Gives Qt's accessibility layer our interfaces: the icon's, the main
// window's frame, the application's children with an open popup menu, and
// the preview windows' frames and panes.
// Called before the first window shows (a screen reader's first look at the
// application is kept); calling it again does nothing.
void InstallAccessibility();

// Names the controls of `made` (indexed by the form's ids) and ties each
// bold label to its value, as window/Form.h describes them.
void MakeAccessible(QWidget* const (&made)[form::kControlCount]);
