// The Qt face of a look at an entry: the one preview window, modeless and
// top-level, showing an entry in its pane (ui/PreviewPaneWidget) and under it
// the line that says how the entry was read. Another row shows in the same
// window; a picture is decoded on a worker (window/preview/DecodeTurns.h),
// "Чтение..." standing in the status line meanwhile. Esc or the close box
// closes it.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "ui/PreviewPaneWidget.h"
#include "window/Keys.h"
#include "window/preview/DecodeTurns.h"
#include "window/preview/PreviewCommand.h"
#include "window/preview/Preview.h"
#include "window/preview/PreviewRows.h"

class QLabel;
class QVBoxLayout;

namespace window {
class MainWindow;
}

class PreviewWindow : public QWidget, private window::PreviewWindowView {
  Q_OBJECT

 public:
  // An empty window; `owner` is the main window, with which it goes, and
  // `behaviour` its behaviour, through which the preview's own commands run
  // (a step, the save as PNG).
  PreviewWindow(QWidget* owner, window::MainWindow& behaviour);
  ~PreviewWindow() override;

  // Shows `preview` in place of what the window showed, keeping its place,
  // its size and a picture's zoom. Text and hex show at once; a picture
  // once decoded off this thread, "Чтение..." showing meanwhile. A decode
  // still running for an earlier look is dropped.
  void showEntry(window::Preview preview);
  // A picture of the entry shown waits for its decode.
  bool decoding() const { return turns_.awaited(); }

  // The pane, whichever it shows; the one of these that names what it
  // shows is the pane, the other null.
  PreviewPaneWidget* pane() const { return pane_; }
  PreviewPaneWidget* imageView() const;
  PreviewPaneWidget* rowsView() const;
  QLabel* statusLine() const { return status_; }

 protected:
  // The keys the pane leaves: the window's own commands (its menu, a step,
  // the save as PNG); the menu on a right click or the Menu key.
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // window::PreviewWindowView.
  void showMenuFromKey() override;
  void savePicture() override;
  void step(keys::Command command) override;
  // The menu at `at` (global); its choice runs as its key does.
  void showMenu(const QPoint& at);

  // The picture of look `ticket` is back from its worker.
  void decoded(std::uint64_t ticket);
  // Starts the decode whose turn it is.
  void startDecode();
  // Shows the entry as `picture`, or as text or hex when it is null.
  void showContent(QImage picture);
  void setPane(PreviewPaneWidget* pane);

  window::MainWindow& behaviour_;
  // The entry shown; a worker holds it too while it decodes its picture.
  std::shared_ptr<const window::Preview> preview_;
  QVBoxLayout* layout_ = nullptr;
  PreviewPaneWidget* pane_ = nullptr;
  QLabel* status_ = nullptr;
  window::ZoomState zoom_;
  bool sized_ = false;  // the window has had its opening size
  window::DecodeTurns turns_;
  std::shared_ptr<window::DecodeMailbox<QImage>> mailbox_ =
      std::make_shared<window::DecodeMailbox<QImage>>();
};
