#include "ui/PreviewWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/Unit1.h"
#include "window/preview/Pcx.h"

namespace {

// The zoom steps: powers of two from 1/8 to 16.
constexpr int kMinZoomStep = -3;
constexpr int kMaxZoomStep = 4;

// Qt's reader for each platform format.
const char* QtFormat(window::ImageFormat f) {
  switch (f) {
    case window::ImageFormat::kBmp:
      return "bmp";
    case window::ImageFormat::kPng:
      return "png";
    case window::ImageFormat::kJpeg:
      return "jpeg";
    case window::ImageFormat::kGif:
      return "gif";
    case window::ImageFormat::kIco:
      return "ico";
    default:
      return nullptr;
  }
}

}  // namespace

// ---- RowsView ----

RowsView::RowsView(std::size_t rows, std::function<QString(std::size_t)> text, int widestRow,
                   QWidget* parent)
    : QAbstractScrollArea(parent), rows_(rows), text_(std::move(text)), widestRow_(widestRow) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  updateBars();
}

int RowsView::rowHeight() const { return fontMetrics().height(); }

std::size_t RowsView::topRow() const {
  return static_cast<std::size_t>(verticalScrollBar()->value());
}

void RowsView::updateBars() {
  const int perPage = std::max(1, viewport()->height() / rowHeight());
  // A scroll bar counts in int; 64 MiB of content is at most 64 Mi rows.
  const int count = static_cast<int>(std::min<std::size_t>(rows_, INT32_MAX));
  verticalScrollBar()->setRange(0, std::max(0, count - perPage));
  verticalScrollBar()->setPageStep(perPage);
  verticalScrollBar()->setSingleStep(1);
  const int width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * (widestRow_ + 1);
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4);
}

void RowsView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateBars();
}

void RowsView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const int h = rowHeight();
  const int ascent = fontMetrics().ascent();
  const int x = -horizontalScrollBar()->value() + 2;
  const std::size_t top = topRow();
  for (int y = 0; y < viewport()->height() && top + y / h < rows_; y += h)
    painter.drawText(x, y + ascent, text_(top + y / h));
}

void RowsView::keyPressEvent(QKeyEvent* event) {
  QScrollBar* v = verticalScrollBar();
  switch (event->key()) {
    case Qt::Key_Home:
      v->setValue(0);
      return;
    case Qt::Key_End:
      v->setValue(v->maximum());
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

// ---- ImageView ----

ImageView::ImageView(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
  resize(sizeHint());
}

QSize ImageView::sizeHint() const {
  return QSize(std::max(1, static_cast<int>(std::ceil(image_.width() * zoom_))),
               std::max(1, static_cast<int>(std::ceil(image_.height() * zoom_))));
}

void ImageView::zoomBy(int steps) {
  const int now = static_cast<int>(std::lround(std::log2(zoom_)));
  zoom_ = std::ldexp(1.0, std::clamp(now + steps, kMinZoomStep, kMaxZoomStep));
  resize(sizeHint());
  update();
}

void ImageView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the part on screen, taken from the image at its own scale.
  const QRect shown = event->rect();
  const QRectF source(shown.x() / zoom_, shown.y() / zoom_, shown.width() / zoom_,
                      shown.height() / zoom_);
  painter.drawImage(QRectF(shown), image_, source);
}

QImage DecodePreviewImage(const window::Preview& preview) {
  const std::vector<unsigned char>& bytes = preview.content.bytes;
  if (preview.kind.format == window::ImageFormat::kPcx) {
    std::optional<window::DecodedImage> pcx = window::DecodePcx(bytes);
    if (!pcx) return {};
    // The pixels are copied once, into an image that owns them.
    return QImage(reinterpret_cast<const uchar*>(pcx->pixels.data()), static_cast<int>(pcx->width),
                  static_cast<int>(pcx->height), static_cast<qsizetype>(pcx->width) * 4,
                  QImage::Format_RGB32)
        .copy();
  }
  const char* format = QtFormat(preview.kind.format);
  if (format == nullptr) return {};
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAllocationLimit(static_cast<int>(window::kMaxImageBytes / (1024 * 1024)));
  reader.setAutoTransform(false);
  // A decoder believes its own header, which may differ from the one read
  // when the content was classified (an icon's directory, a frame of a GIF).
  const QSize size = reader.size();
  if (size.isValid() &&
      std::uint64_t(size.width()) * std::uint64_t(size.height()) * 4 > window::kMaxImageBytes)
    return {};
  return reader.read();
}

// ---- PreviewWindow ----

PreviewWindow::PreviewWindow(window::Preview preview, QWidget* owner)
    : QWidget(owner, Qt::Window), preview_(std::move(preview)) {
  setObjectName("PreviewWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(preview_.title));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  QImage picture;
  if (preview_.kind.kind == window::ContentKind::kImage) picture = DecodePreviewImage(preview_);
  if (!picture.isNull()) {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("image");
    scroll_->setAccessibleName(windowTitle());
    image_ = new ImageView(std::move(picture));
    scroll_->setWidget(image_);
    scroll_->setFocusPolicy(Qt::StrongFocus);
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_);
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
      connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { image_->zoomBy(1); });
    connect(new QShortcut(QKeySequence::ZoomOut, this), &QShortcut::activated, this,
            [this] { image_->zoomBy(-1); });
  } else if (preview_.kind.kind == window::ContentKind::kText) {
    textRows_ = std::make_unique<window::TextRows>(preview_.content.bytes, preview_.kind.encoding);
    showRows(
        textRows_->rowCount(),
        [rows = textRows_.get()](std::size_t i) { return QString::fromStdString(rows->row(i)); },
        static_cast<int>(textRows_->widestRowColumns()));
  } else {
    // Also an image that would not decode.
    hexRows_ = std::make_unique<window::HexRows>(preview_.content.bytes);
    showRows(
        hexRows_->rowCount(),
        [rows = hexRows_.get()](std::size_t i) { return QString::fromStdString(rows->row(i)); },
        78);
  }

  status_ = new QLabel(QString::fromStdString(preview_.status), this);
  status_->setObjectName("status");
  status_->setWordWrap(true);
  status_->setContentsMargins(4, 2, 4, 4);
  layout->addWidget(status_);
  resize(640, 480);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::showRows(std::size_t count, std::function<QString(std::size_t)> text,
                             int widestRow) {
  rows_ = new RowsView(count, std::move(text), widestRow, this);
  rows_->setObjectName("rows");
  rows_->setAccessibleName(windowTitle());
  layout()->addWidget(rows_);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (image_ != nullptr && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const int delta = wheel->angleDelta().y();
      if (delta != 0) image_->zoomBy(delta > 0 ? 1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- the main window's side ----

void TForm1::preview() {
  // The list's in-place editor keeps its own keys: nothing happens while it
  // is open.
  const QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus != ListView1 && ListView1->isAncestorOf(focus)) return;
  window_.preview();
}

void TForm1::showPreview(window::Preview&& preview) {
  auto* shown = new PreviewWindow(std::move(preview), this);
  shown->show();
  shown->activateWindow();
}
