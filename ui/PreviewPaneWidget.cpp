#include "ui/PreviewPaneWidget.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "ui/KeyInput.h"

namespace {

// A scroll bar counts in int.
int Bar(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, INT_MAX)); }

}  // namespace

PreviewPaneWidget::PreviewPaneWidget(QImage image, QWidget* parent, window::ZoomState zoom)
    : QAbstractScrollArea(parent), image_(std::move(image)) {
  pane_.emplace(window::PreviewPane::Picture(*this, image_.width(), image_.height(), zoom));
  setUp();
}

PreviewPaneWidget::PreviewPaneWidget(window::Shown shown, std::size_t rows,
                                     std::function<QString(std::size_t)> text, QWidget* parent)
    : QAbstractScrollArea(parent), text_(std::move(text)) {
  pane_.emplace(window::PreviewPane::Rows(*this, shown, rows));
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setUp();
}

void PreviewPaneWidget::setUp() {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] {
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
}

void PreviewPaneWidget::closePreview() { emit closeRequested(); }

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

void PreviewPaneWidget::wheelEvent(QWheelEvent* event) {
  const QPoint turn = event->angleDelta();
  const bool horizontal = turn.y() == 0 && turn.x() != 0;
  // Qt's horizontal turn is positive to the left.
  const int delta = horizontal ? -turn.x() : turn.y();
  const QPointF at = event->position();
  pane_->wheel(delta, horizontal, (event->modifiers() & Qt::ControlModifier) != 0,
               QApplication::wheelScrollLines(),
               window::PanePoint{static_cast<long long>(at.x()), static_cast<long long>(at.y())});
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
  const QRectF whole(-static_cast<double>(p.x()), -static_cast<double>(p.y()),
                     static_cast<double>(p.contentWidth()), static_cast<double>(p.contentHeight()));
  const QRectF target = whole.intersected(QRectF(exposed));
  if (target.isEmpty()) return;
  const double scale = p.zoomEighths() / 8.0;
  const QRectF source((target.x() + p.x()) / scale, (target.y() + p.y()) / scale,
                      target.width() / scale, target.height() / scale);
  painter.drawImage(target, image_, source);
}

void PreviewPaneWidget::paintRows(QPainter& painter, const QRect& exposed) {
  const window::PreviewPane& p = *pane_;
  painter.setPen(palette().color(QPalette::Text));
  const int h = std::max(1, fontMetrics().height());
  const int ascent = fontMetrics().ascent();
  const int x = static_cast<int>(p.margin() - p.x());
  const std::size_t top = topRow();
  for (int y = exposed.top() / h * h; y <= exposed.bottom() && top + y / h < p.rowCount(); y += h)
    painter.drawText(x, y + ascent, text_(top + y / h));
  // The pane learns how wide the rows on screen are once this paint is
  // over: a wider row widens the scroll bar's range, which must not change
  // while the view paints.
  QMetaObject::invokeMethod(
      this, [this] { pane_->rowsDrawn(widestOnScreen()); }, Qt::QueuedConnection);
}

int PreviewPaneWidget::drawnWidth(std::size_t row) const {
  return text_ ? fontMetrics().horizontalAdvance(text_(row)) : 0;
}

int PreviewPaneWidget::chromeWidth() const {
  return 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

int PreviewPaneWidget::widestOnScreen() const {
  const std::size_t rows = pane_->rowCount();
  const std::size_t shown = static_cast<std::size_t>(viewport()->height() / std::max(1, fontMetrics().height()));
  int widest = 0;
  for (std::size_t row = topRow(); row < rows && row <= topRow() + shown; ++row)
    widest = std::max(widest, drawnWidth(row));
  return widest;
}
