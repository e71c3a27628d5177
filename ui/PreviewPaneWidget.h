// The view of a preview window: a picture at its zoom, or rows of text or
// hex drawn only where they show, placed where the shared pane
// (window/preview/PreviewPane) says. Keys, the wheel and the scroll bars go
// to that pane; this only draws.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "window/preview/PreviewPane.h"

class PreviewPaneWidget : public QAbstractScrollArea, private window::PaneView {
  Q_OBJECT

 public:
  // A picture.
  explicit PreviewPaneWidget(QImage image, QWidget* parent = nullptr);
  // `rows` rows, row `i` being `text(i)`.
  PreviewPaneWidget(window::Shown shown, std::size_t rows, std::function<QString(std::size_t)> text,
                    QWidget* parent = nullptr);

  const window::PreviewPane& place() const { return *pane_; }
  window::PreviewPane& place() { return *pane_; }
  // The picture, for a picture.
  const QImage& image() const { return image_; }
  std::size_t rowCount() const { return pane_->rowCount(); }
  // The first row on screen.
  std::size_t topRow() const { return static_cast<std::size_t>(pane_->y()); }
  // Row `row`'s width as the view's font draws it.
  int drawnWidth(std::size_t row) const;
  // What the view takes across beside its rows' area: its frame and its
  // vertical scroll bar.
  int chromeWidth() const;

 signals:
  // Esc: the window is to close.
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setUp();
  void measure();
  void showPlace() override;
  void closePreview() override;
  void paintImage(QPainter& painter, const QRect& exposed);
  void paintRows(QPainter& painter, const QRect& exposed);
  // The widest of the rows on screen, as the font draws them.
  int widestOnScreen() const;

  QImage image_;
  std::function<QString(std::size_t)> text_;
  std::optional<window::PreviewPane> pane_;
  bool showing_ = false;  // the bars are being set from the pane
};
