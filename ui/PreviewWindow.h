// The Qt face of a look at an entry: a modeless top-level window showing the
// entry in its pane (ui/PreviewPaneWidget) and under it the line that says
// how the entry was read. Esc or the close box closes it.
#pragma once

#include <QWidget>
#include <memory>

#include "ui/PreviewPaneWidget.h"
#include "window/preview/Preview.h"
#include "window/preview/PreviewRows.h"

class QLabel;

class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows `preview`, whose content it keeps while open; `owner` is the main
  // window, with which it goes.
  PreviewWindow(window::Preview preview, QWidget* owner);
  ~PreviewWindow() override;

  // The pane, whichever it shows; the one of these that names what it
  // shows is the pane, the other null.
  PreviewPaneWidget* pane() const { return pane_; }
  PreviewPaneWidget* imageView() const;
  PreviewPaneWidget* rowsView() const;
  QLabel* statusLine() const { return status_; }

 private:
  window::Preview preview_;
  std::unique_ptr<window::TextRows> textRows_;
  std::unique_ptr<window::HexRows> hexRows_;
  PreviewPaneWidget* pane_ = nullptr;
  QLabel* status_ = nullptr;
};
