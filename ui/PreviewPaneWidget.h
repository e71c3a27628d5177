// The view of a preview window: a picture at its zoom over a checkerboard,
// or rows of text or hex drawn only where they show, with the current row
// and the selection, placed where the shared pane
// (window/preview/PreviewPane) says. Keys, the mouse, the wheel and the
// scroll bars go to that pane; this only draws and reaches the clipboard.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/preview/PreviewPane.h"
#include "window/preview/PreviewRows.h"

class PreviewPaneWidget : public QAbstractScrollArea, private window::PaneView {
  Q_OBJECT

 public:
  // A picture, at `zoom` (fitted unless told).
  explicit PreviewPaneWidget(QImage image, QWidget* parent = nullptr, window::ZoomState zoom = {});
  // The rows of a text or hex dump, which the caller keeps while this lives.
  PreviewPaneWidget(window::Shown shown, const window::PaneRows& rows, QWidget* parent = nullptr);

  const window::PreviewPane& place() const { return *pane_; }
  // A screen reader put the caret on `row`.
  void goToRow(std::size_t row) { pane_->goToRow(row); }
  // Keeps `owner` alive as long as the pane: what its rows are made from.
  void hold(std::shared_ptr<const void> owner) { held_.push_back(std::move(owner)); }
  // The zoom to carry to the next picture of the same window, and taking it.
  window::ZoomState zoomState() const { return pane_->zoomState(); }
  void setZoomState(const window::ZoomState& state) { pane_->setZoomState(state); }
  // The status line: `status` with the pane's part after it.
  QString statusLine(const std::string& status) const;
  window::PreviewPane& place() { return *pane_; }
  // The picture, for a picture.
  const QImage& image() const { return image_; }
  std::size_t rowCount() const { return pane_->rowCount(); }
  // The first row on screen, and the current row.
  std::size_t topRow() const { return static_cast<std::size_t>(pane_->y()); }
  std::size_t currentRow() const { return pane_->currentRow(); }
  // Row `row`'s text as drawn (empty for a picture).
  QString rowText(std::size_t row) const {
    return pane_->shown() == window::Shown::kImage ? QString() : QString::fromStdString(pane_->row(row));
  }
  // Row `row`'s width as the view's font draws it.
  int drawnWidth(std::size_t row) const;
  // What the view takes across beside its rows' area: its frame and its
  // vertical scroll bar.
  int chromeWidth() const;

 signals:
  // Esc: the window is to close.
  void closeRequested();
  // The pane's part of the status line changed: statusLine() says it now.
  void statusChanged();
  // The place, the current row or the selection changed and is shown.
  void placeShown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setUp();
  void measure();
  void showPlace() override;
  void showStatus() override;
  void closePreview() override;
  void copyText(const std::string& text) override;
  void copyPicture() override;
  void paintImage(QPainter& painter, const QRect& exposed);
  void paintRows(QPainter& painter, const QRect& exposed);
  // The widest of the rows on screen, as the font draws them.
  int widestOnScreen() const;
  QString text(std::size_t row) const { return QString::fromStdString(pane_->row(row)); }

  QImage image_;
  std::vector<std::shared_ptr<const void>> held_;
  QPixmap checker_;  // one tile of the checkerboard
  std::optional<window::PreviewPane> pane_;
  bool showing_ = false;  // the bars are being set from the pane
};
