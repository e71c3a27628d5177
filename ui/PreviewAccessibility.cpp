#include "ui/PreviewAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <optional>

#include "ui/PreviewPaneWidget.h"
#include "window/preview/PreviewForm.h"
#include "window/preview/ScreenReader.h"

namespace previewaccess {
namespace {

// Set on a pane once a screen reader has asked for its interface: until
// then nobody is told of its caret, which saves indexing its rows.
constexpr char kHeard[] = "zorvikHeard";

int Int(std::uint64_t v) { return static_cast<int>(std::min<std::uint64_t>(v, INT_MAX)); }

QLabel* StatusOf(const QWidget* window) { return window->findChild<QLabel*>(previewform::kStatusName); }

// Tells a screen reader that the window's description changed when its
// status line's text did, whoever set it: a label whose text changes asks
// its window to lay it out again.
class DescriptionWatch : public QObject {
 public:
  static constexpr char kName[] = "descriptionWatch";

  // One a window, however often its interface is made.
  static void Watch(QWidget* window) {
    if (window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly) == nullptr) new DescriptionWatch(window);
  }

 private:
  explicit DescriptionWatch(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kName);
    if (QLabel* status = StatusOf(window)) told_ = status->text();
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::LayoutRequest)
      if (QLabel* status = StatusOf(window_); status != nullptr && status->text() != told_) {
        told_ = status->text();
        QAccessibleEvent changed(window_, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
      }
    return false;
  }

  QWidget* window_;
  QString told_;
};

// A preview window: a frame, named by its title as any window is, whose
// description is what its status line says now.
class Frame : public QAccessibleWidget {
 public:
  explicit Frame(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {
    DescriptionWatch::Watch(window);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description)
      if (QLabel* status = StatusOf(widget())) return status->text();
    return QAccessibleWidget::text(t);
  }
};

// The pane: a picture is a graphic named by its accessible name; rows are a
// read-only text of many lines, read through the Text interface from the
// rows themselves (window::RowsText), never made whole.
class Pane : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit Pane(PreviewPaneWidget* pane)
      : QAccessibleWidget(pane, pane->place().shown() == window::Shown::kImage ? QAccessible::Graphic
                                                                              : QAccessible::EditableText) {
    pane->setProperty(kHeard, true);
    // The caret is on the current row.
    QObject::connect(pane, &PreviewPaneWidget::placeShown, pane, [pane] { AnnounceCaret(pane); });
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (isRows()) s.readOnly = s.multiLine = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface && isRows()) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // No selection of ours: the rows are read, not selected.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}

  int cursorPosition() const override {
    return pane()->rowCount() == 0 ? 0 : Int(rows().rowStart(CaretRow(*pane())));
  }
  void setCursorPosition(int position) override { MoveCaret(*pane(), rows().rowAt(Clamp(position))); }
  int characterCount() const override { return Int(rows().length()); }

  QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
  QString text(int startOffset, int endOffset) const override {
    const std::uint64_t start = Clamp(startOffset);
    const std::uint64_t end = rows().clipEnd(start, endOffset < 0 ? rows().length() : std::uint64_t(endOffset));
    if (end <= start) return {};
    std::size_t row = rows().rowAt(start);
    std::uint64_t at = rows().rowStart(row);
    QString out;
    // From the start of the first row, then cut to the range.
    while (at < end && row < rows().rowCount()) {
      const QString line = pane()->rowText(row);
      out += line;
      at += line.size();
      if (++row < rows().rowCount()) out += QLatin1Char('\n'), ++at;
    }
    const std::uint64_t first = rows().rowStart(rows().rowAt(start));
    return out.mid(static_cast<qsizetype>(start - first), static_cast<qsizetype>(end - start));
  }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    *start = *end = 0;
    if (pane()->rowCount() == 0) return {};
    const std::uint64_t at = Clamp(offset);
    if (type == QAccessible::NoBoundary) {
      *end = Int(rows().clipEnd(0, rows().length()));
      return text(0, *end);
    }
    const std::size_t row = rows().rowAt(at);
    const std::uint64_t rowStart = rows().rowStart(row);
    const QString line = pane()->rowText(row);
    const qsizetype column = static_cast<qsizetype>(std::min<std::uint64_t>(at - rowStart, line.size()));
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary ||
        type == QAccessible::SentenceBoundary) {
      *start = Int(rowStart);
      *end = Int(rowStart + line.size());
      return line;
    }
    // A character or a word; at a line end, the line end.
    if (column == line.size()) {
      if (at >= rows().length()) return {};
      *start = Int(at), *end = Int(at + 1);
      return QStringLiteral("\n");
    }
    QTextBoundaryFinder finder(type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                                                 : QTextBoundaryFinder::Word,
                               line);
    finder.setPosition(column);
    const qsizetype from = finder.isAtBoundary() ? column : finder.toPreviousBoundary();
    finder.setPosition(column);
    const qsizetype to = finder.toNextBoundary();
    const qsizetype cut = to < 0 ? line.size() : to;
    *start = Int(rowStart + std::max<qsizetype>(from, 0));
    *end = Int(rowStart + cut);
    return line.mid(std::max<qsizetype>(from, 0), cut - std::max<qsizetype>(from, 0));
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    int s = 0, e = 0;
    textAtOffset(offset, type, &s, &e);
    *start = *end = 0;
    if (s <= 0) return {};
    // The one before ends at or just before `s` (a line end belongs to the
    // row it ends).
    return textAtOffset(s - 1, type, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    int s = 0, e = 0;
    textAtOffset(offset, type, &s, &e);
    const bool line = type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary ||
                      type == QAccessible::SentenceBoundary;
    const std::uint64_t next = std::uint64_t(e) + (line ? 1 : 0);
    *start = *end = characterCount();
    if (type == QAccessible::NoBoundary || next >= rows().length() || (e == s && !line)) return {};
    return textAtOffset(Int(next), type, start, end);
  }

  QRect characterRect(int offset) const override {
    const PreviewPaneWidget& p = *pane();
    if (p.rowCount() == 0) return {};
    const std::uint64_t at = Clamp(offset);
    const std::size_t row = rows().rowAt(at);
    const std::size_t top = CaretRow(p);
    const int height = p.fontMetrics().height();
    if (row < top || (row - top) * height > static_cast<std::size_t>(p.viewport()->height())) return {};
    const QString line = p.rowText(row);
    const qsizetype column =
        static_cast<qsizetype>(std::min<std::uint64_t>(at - rows().rowStart(row), line.size()));
    const int x = static_cast<int>(p.place().margin() - p.place().x()) +
                  p.fontMetrics().horizontalAdvance(line.left(column));
    const int width = column < line.size() ? p.fontMetrics().horizontalAdvance(line.at(column)) : 1;
    const QPoint corner = p.viewport()->mapToGlobal(QPoint(x, static_cast<int>(row - top) * height));
    return QRect(corner, QSize(width, height));
  }
  int offsetAtPoint(const QPoint& point) const override {
    const PreviewPaneWidget& p = *pane();
    const QPoint in = p.viewport()->mapFromGlobal(point);
    const int height = std::max(1, p.fontMetrics().height());
    if (in.y() < 0 || !p.viewport()->rect().contains(in)) return -1;
    const std::size_t row = CaretRow(p) + static_cast<std::size_t>(in.y() / height);
    if (row >= p.rowCount()) return -1;
    const QString line = p.rowText(row);
    // Rows are at most a few thousand characters: measured one by one.
    int x = static_cast<int>(p.place().margin() - p.place().x());
    qsizetype column = 0;
    while (column < line.size() && x + p.fontMetrics().horizontalAdvance(line.at(column)) <= in.x())
      x += p.fontMetrics().horizontalAdvance(line.at(column++));
    return Int(rows().rowStart(row) + column);
  }
  void scrollToSubstring(int startIndex, int) override { MoveCaret(*pane(), rows().rowAt(Clamp(startIndex))); }
  QString attributes(int offset, int* start, int* end) const override {
    // The rows have no attributes of their own: one run, the row.
    int s = 0, e = 0;
    textAtOffset(offset, QAccessible::LineBoundary, &s, &e);
    *start = s, *end = e;
    return {};
  }

 private:
  PreviewPaneWidget* pane() const { return static_cast<PreviewPaneWidget*>(widget()); }
  bool isRows() const { return pane()->place().shown() != window::Shown::kImage; }
  static std::uint64_t Clamp(int offset) { return offset < 0 ? 0 : static_cast<std::uint64_t>(offset); }

  // Counted in QString's characters, as the text is handed out; a hex dump's
  // rows but the last are all alike. Made again for other rows: another
  // count, or another entry shown in the same window.
  const window::RowsText& rows() const {
    const PreviewPaneWidget* p = pane();
    if (!rows_ || rows_->rowCount() != p->rowCount() || rowsOf_ != p->window()->windowTitle()) {
      rowsOf_ = p->window()->windowTitle();
      const std::size_t uniform =
          p->place().shown() == window::Shown::kHex && p->rowCount() > 1 ? p->rowText(0).size() : 0;
      rows_.emplace(p->rowCount(), [p](std::size_t i) { return static_cast<std::size_t>(p->rowText(i).size()); },
                    uniform);
    }
    return *rows_;
  }

  mutable std::optional<window::RowsText> rows_;
  mutable QString rowsOf_;  // the title of the window they were made for
};

}  // namespace

QAccessibleInterface* InterfaceFor(QObject* object) {
  if (auto* pane = qobject_cast<PreviewPaneWidget*>(object)) return new Pane(pane);
  if (object != nullptr && object->inherits("PreviewWindow")) return new Frame(static_cast<QWidget*>(object));
  return nullptr;
}

std::size_t CaretRow(const PreviewPaneWidget& pane) { return pane.currentRow(); }

void MoveCaret(PreviewPaneWidget& pane, std::size_t row) { pane.goToRow(row); }

void AnnounceCaret(PreviewPaneWidget* pane) {
  if (!pane->property(kHeard).toBool() || pane->place().shown() == window::Shown::kImage) return;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(pane);
  if (a == nullptr || a->textInterface() == nullptr) return;
  QAccessibleTextCursorEvent moved(pane, a->textInterface()->cursorPosition());
  QAccessible::updateAccessibility(&moved);
}

}  // namespace previewaccess
