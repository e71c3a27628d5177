// The Qt face of a look at an entry: a modeless top-level window showing the
// entry in its pane (ui/PreviewPaneWidget) and under it the line that says
// how the entry was read. Esc or the close box closes it.
#pragma once

#include <QWidget>
#include <memory>

#include "ui/PreviewPaneWidget.h"
#include "window/preview/Preview.h"
#include "window/preview/PreviewCommand.h"
#include "window/preview/PreviewRows.h"

class QLabel;

namespace window {
class MainWindow;
}

class PreviewWindow : public QWidget, private window::PreviewWindowView {
  Q_OBJECT

 public:
  // Shows `preview`, whose content it keeps while open; `owner` is the main
  // window, with which it goes, and `behaviour` its behaviour, through which
  // the preview's own commands run (its menu, the save as PNG).
  PreviewWindow(window::Preview preview, QWidget* owner, window::MainWindow& behaviour);
  ~PreviewWindow() override;

  // The pane, whichever it shows; the one of these that names what it
  // shows is the pane, the other null.
  PreviewPaneWidget* pane() const { return pane_; }
  PreviewPaneWidget* imageView() const;
  PreviewPaneWidget* rowsView() const;
  QLabel* statusLine() const { return status_; }

 protected:
  // The keys of the window's own commands, which the pane hands on, and the
  // menu on a right click or the Menu key.
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // window::PreviewWindowView.
  void showMenuFromKey() override;
  void savePicture() override;
  // The menu at `at` (global); its choice runs as its key does.
  void showMenu(const QPoint& at);

  window::MainWindow& behaviour_;
  window::Preview preview_;
  std::unique_ptr<window::TextRows> textRows_;
  std::unique_ptr<window::HexRows> hexRows_;
  PreviewPaneWidget* pane_ = nullptr;
  QLabel* status_ = nullptr;
};
