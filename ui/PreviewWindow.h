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
#include "window/preview/Preview.h"
#include "window/preview/PreviewRows.h"

class QLabel;
class QVBoxLayout;

class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  // An empty window; `owner` is the main window, with which it goes.
  // `commands` runs a key table's command of the preview that is the main
  // window's (a step), and says whether it was one.
  PreviewWindow(QWidget* owner, std::function<bool(keys::Command)> commands);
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
  // The keys the pane leaves: the main window's commands of the preview.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The picture of look `ticket` is back from its worker.
  void decoded(std::uint64_t ticket);
  // Starts the decode whose turn it is.
  void startDecode();
  // Shows the entry as `picture`, or as text or hex when it is null.
  void showContent(QImage picture);
  void setPane(PreviewPaneWidget* pane);

  std::function<bool(keys::Command)> commands_;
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
