// The Qt face of a look at an entry: a modeless top-level window showing an
// image at 1:1 (zoomed by Ctrl+wheel and Ctrl+plus/minus), text with its
// lines, or a hex dump, and under it the line that says how the entry was
// read. Rows are drawn only as they come on screen. Esc or the close box
// closes it.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "window/preview/Preview.h"
#include "window/preview/PreviewRows.h"

class QLabel;
class QScrollArea;

// Rows of text drawn only where they show: asks `text(i)` for the rows on
// screen and nothing else, so any number of rows costs no memory.
class RowsView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  RowsView(std::size_t rows, std::function<QString(std::size_t)> text, int widestRow,
           QWidget* parent = nullptr);
  std::size_t rowCount() const { return rows_; }
  // The first row on screen.
  std::size_t topRow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void updateBars();
  int rowHeight() const;

  std::size_t rows_;
  std::function<QString(std::size_t)> text_;
  int widestRow_;  // in characters
};

// An image at a zoom, drawn only where it shows.
class ImageView : public QWidget {
  Q_OBJECT

 public:
  explicit ImageView(QImage image, QWidget* parent = nullptr);
  const QImage& image() const { return image_; }
  double zoom() const { return zoom_; }
  // One step in or out of the zoom steps (1/8 to 16).
  void zoomBy(int steps);

 protected:
  QSize sizeHint() const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  double zoom_ = 1;
};

// Decodes an entry's image: Qt's readers for the platform formats, ours for
// PCX. A null image for one that will not decode.
QImage DecodePreviewImage(const window::Preview& preview);

class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows `preview`, whose content it keeps while open; `owner` is the main
  // window, with which it goes.
  PreviewWindow(window::Preview preview, QWidget* owner);
  ~PreviewWindow() override;

  // Whichever of these shows the content; the others are null.
  ImageView* imageView() const { return image_; }
  RowsView* rowsView() const { return rows_; }
  QLabel* statusLine() const { return status_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showRows(std::size_t count, std::function<QString(std::size_t)> text, int widestRow);

  window::Preview preview_;
  std::unique_ptr<window::TextRows> textRows_;
  std::unique_ptr<window::HexRows> hexRows_;
  QScrollArea* scroll_ = nullptr;
  ImageView* image_ = nullptr;
  RowsView* rows_ = nullptr;
  QLabel* status_ = nullptr;
};
