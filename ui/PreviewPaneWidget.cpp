/*
 * Feeds Qt events into a window::PreviewPane and draws what that pane then reports. Each
 * constructor builds pane_ with this widget as its PaneView, then setUp() connects the scroll bars
 * and measure() gives the pane its cell and page sizes. The pane's answers arrive through the
 * PaneView overrides: showPlace() copies its place to the bars and schedules a repaint, and others
 * emit signals or fill the clipboard. The paint code reads place, scale and selection from the
 * pane afresh each time, so pane_ must exist before an event gets here.
 */
#include "ui/PreviewPaneWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "ui/KeyInput.h"
#include "window/preview/PreviewForm.h"

namespace {

// A scroll bar counts in int.
int Bar(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, INT_MAX)); }

}  // namespace

PreviewPaneWidget::PreviewPaneWidget(QImage image, QWidget* parent, window::ZoomState zoom)
    : QAbstractScrollArea(parent), image_(std::move(image)) {
  // The size is read from image_, since the parameter has already been moved from.
  pane_.emplace(window::PreviewPane::Picture(*this, image_.width(), image_.height(), zoom));
  // Qt's pixels are those of 96 dpi.
  const int square = previewform::kCheckerSquare;
  // Two squares each way, light with dark at top right and bottom left, so the tile repeats
  // without a seam.
  checker_ = QPixmap(2 * square, 2 * square);
  checker_.fill(QColor::fromRgb(previewform::kCheckerLight));
  QPainter tile(&checker_);
  tile.fillRect(square, 0, square, square, QColor::fromRgb(previewform::kCheckerDark));
  tile.fillRect(0, square, square, square, QColor::fromRgb(previewform::kCheckerDark));
  setUp();
}

PreviewPaneWidget::PreviewPaneWidget(window::Shown shown, const window::PaneRows& rows, QWidget* parent)
    : QAbstractScrollArea(parent) {
  // Must come before setFont(): a font change can reach changeEvent(), and measure() there
  // dereferences pane_.
  pane_.emplace(window::PreviewPane::Rows(*this, shown, rows));
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setUp();
}

QString PreviewPaneWidget::statusLine(const std::string& status) const {
  return QString::fromStdString(pane_->statusLine(status));
}

void PreviewPaneWidget::setUp() {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      // Either bar reports both values. While showPlace() sets the bars one after the other, this
      // would hand the pane the new horizontal value with the old vertical one, so showing_ blocks
      // it.
      if (!showing_) pane_->scrollTo(horizontalScrollBar()->value(), verticalScrollBar()->value());
    });
  measure();
}

void PreviewPaneWidget::measure() {
  // Qt's pixels are already those of 96 dpi, scaled by the toolkit: the
  // pane keeps its 96.
  pane_->setCell(fontMetrics().horizontalAdvance(QLatin1Char('0')), fontMetrics().height());
  pane_->setPage(viewport()->width(), viewport()->height());
}

void PreviewPaneWidget::showPlace() {
  const window::PreviewPane& p = *pane_;
  showing_ = true;
  QScrollBar* h = horizontalScrollBar();
  // Ranges are set before values because a scroll bar clamps its value to its range. Content
  // narrower than the page, say 300 against 500, gives -200, which Bar() turns into 0: nothing to
  // scroll.
  h->setRange(0, Bar(p.contentWidth() - p.pageWidth()));
  h->setPageStep(Bar(p.pageWidth()));
  h->setSingleStep(Bar(p.lineWidth()));
  h->setValue(Bar(p.x()));
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, Bar(p.contentHeight() - p.pageHeight()));
  v->setPageStep(Bar(p.pageHeight()));
  v->setSingleStep(Bar(p.lineHeight()));
  v->setValue(Bar(p.y()));
  showing_ = false;
  viewport()->update();
  // Emitted with showing_ already cleared and the repaint only scheduled, so listeners run before
  // the new place is painted.
  emit placeShown();
}

void PreviewPaneWidget::closePreview() { emit closeRequested(); }

void PreviewPaneWidget::showStatus() { emit statusChanged(); }

void PreviewPaneWidget::copyText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// The whole image at its own size, whatever the zoom or the part on screen.
void PreviewPaneWidget::copyPicture() { QGuiApplication::clipboard()->setImage(image_); }

void PreviewPaneWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  pane_->setPage(viewport()->width(), viewport()->height());
}

void PreviewPaneWidget::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) measure();
}

void PreviewPaneWidget::keyPressEvent(QKeyEvent* event) {
  // Any other key goes on to the window.
  if (!pane_->key(keyinput::KeyOf(*event), keyinput::ModifiersOf(*event))) event->ignore();
}

void PreviewPaneWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  const QPoint at = event->position().toPoint();
  pane_->press({at.x(), at.y()}, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void PreviewPaneWidget::mouseMoveEvent(QMouseEvent* event) {
  // buttons() is the held state; button() is always NoButton in a move event.
  if ((event->buttons() & Qt::LeftButton) == 0) return QAbstractScrollArea::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  pane_->drag({at.x(), at.y()});
}

void PreviewPaneWidget::wheelEvent(QWheelEvent* event) {
  const QPoint turn = event->angleDelta();
  // A turn with any vertical part counts as vertical, and its sideways part is dropped. A purely
  // sideways (120, 0) becomes a delta of -120.
  const bool horizontal = turn.y() == 0 && turn.x() != 0;
  // Qt's horizontal turn is positive to the left.
  const int delta = horizontal ? -turn.x() : turn.y();
  const QPointF at = event->position();
  pane_->wheel(delta, horizontal, (event->modifiers() & Qt::ControlModifier) != 0,
               QApplication::wheelScrollLines(),
               window::PanePoint{static_cast<long long>(at.x()), static_cast<long long>(at.y())});
  // The base class is not called, so the bars don't scroll a second time, and accepting keeps the
  // turn from the parent.
  event->accept();
}

void PreviewPaneWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  if (pane_->shown() == window::Shown::kImage)
    paintImage(painter, event->rect());
  else
    paintRows(painter, event->rect());
}

void PreviewPaneWidget::paintImage(QPainter& painter, const QRect& exposed) {
  // Only the part on screen, taken from the image at its own scale.
  const window::PreviewPane& p = *pane_;
  const window::PanePoint origin = p.origin();
  const QRectF whole(static_cast<double>(origin.x), static_cast<double>(origin.y),
                     static_cast<double>(p.contentWidth()), static_cast<double>(p.contentHeight()));
  const QRectF target = whole.intersected(QRectF(exposed));
  if (target.isEmpty()) return;
  // Transparent pixels show the checkerboard, which moves with the picture.
  painter.setBrushOrigin(whole.topLeft());
  painter.fillRect(target, QBrush(checker_));
  const double scale = p.scale();
  // Maps the exposed part back to image pixels. At scale 2 with the origin at x = -100, a target
  // from 0 to 200 reads image columns 50 to 150.
  const QRectF source((target.x() - origin.x) / scale, (target.y() - origin.y) / scale,
                      target.width() / scale, target.height() / scale);
  // Smoothing is for shrinking only; at 1:1 and above the pixels keep hard edges.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1);
  painter.drawImage(target, image_, source);
}

void PreviewPaneWidget::paintRows(QPainter& painter, const QRect& exposed) {
  const window::PreviewPane& p = *pane_;
  painter.setPen(palette().color(QPalette::Text));
  // At least 1, as the height is both a divisor and the loop's step.
  const int h = std::max(1, fontMetrics().height());
  const int ascent = fontMetrics().ascent();
  const int x = static_cast<int>(p.margin() - p.x());
  const std::size_t top = topRow();
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  // Starts at the row boundary at or above the exposed top: with h = 16 and top 50, y is 48 and
  // the row is top + 3. Ends early when the rows run out.
  for (int y = exposed.top() / h * h; y <= exposed.bottom() && top + y / h < p.rowCount(); y += h) {
    const std::size_t row = top + y / h;
    const QRect line(0, y, viewport()->width(), h);
    if (p.isSelected(row)) {
      painter.fillRect(line, palette().brush(group, QPalette::Highlight));
      painter.setPen(palette().color(group, QPalette::HighlightedText));
    } else {
      // Set again for each row, since a selected row before it leaves its own colour in the pen.
      painter.setPen(palette().color(group, QPalette::Text));
    }
    painter.drawText(x, y + ascent, text(row));
    if (row == p.currentRow()) {
      // The current row: a dotted frame, as a list draws its focused row.
      painter.save();
      painter.setPen(QPen(palette().color(group, p.isSelected(row) ? QPalette::HighlightedText : QPalette::Text),
                          1, Qt::DotLine));
      // A one-pixel outline reaches one pixel past its rectangle at the right and bottom;
      // shrinking it keeps the frame inside the row.
      painter.drawRect(line.adjusted(0, 0, -1, -1));
      painter.restore();
    }
  }
  // The pane learns how wide the rows on screen are once this paint is
  // over: a wider row widens the scroll bar's range, which must not change
  // while the view paints.
  QMetaObject::invokeMethod(
      this, [this] { pane_->rowsDrawn(widestOnScreen()); }, Qt::QueuedConnection);
}

int PreviewPaneWidget::drawnWidth(std::size_t row) const {
  // A picture has no rows to measure, so it gives 0.
  return pane_->shown() != window::Shown::kImage ? fontMetrics().horizontalAdvance(text(row)) : 0;
}

int PreviewPaneWidget::chromeWidth() const {
  // Uses the bar's size hint, so its width counts even while the bar is hidden.
  return 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

int PreviewPaneWidget::widestOnScreen() const {
  const std::size_t rows = pane_->rowCount();
  const std::size_t shown = static_cast<std::size_t>(viewport()->height() / std::max(1, fontMetrics().height()));
  int widest = 0;
  // The <= takes in a row cut off at the bottom: a height of 100 with 16-pixel rows gives shown =
  // 6, and the seventh row fills the last 4 pixels. With no rows the result is 0.
  for (std::size_t row = topRow(); row < rows && row <= topRow() + shown; ++row)
    widest = std::max(widest, drawnWidth(row));
  return widest;
}
