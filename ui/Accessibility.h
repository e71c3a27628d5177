// What a screen reader finds in the Qt window: the names of the controls that
// show no text of their own, the labels tied to the values they name, and
// the icon, which a screen reader can press to open About.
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

// Names the controls of `made` (indexed by the form's ids) and ties each
// bold label to its value, as window/Form.h describes them.
void MakeAccessible(QWidget* const (&made)[form::kControlCount]);
