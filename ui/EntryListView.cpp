/*
 * Adds three behaviours to the tree view: a tooltip for cut names, dragging rows out, and a report
 * of where the type-ahead landed. The last two go through the callbacks dragData and typedAhead;
 * with either unset, that step is skipped.
 */
#include "ui/EntryListView.h"

#include <QCursor>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QToolTip>

#include "ui/EntryListModel.h"

bool EntryListView::isCut(const QModelIndex& index) const {
  if (!index.isValid()) return false;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  // The delegate asks for the width the whole text needs, its margins
  // included; a narrower cell elides it.
  return itemDelegateForIndex(index)->sizeHint(option, index).width() > option.rect.width();
}

bool EntryListView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  if (index.isValid() && index.column() == 0 && isCut(index)) {
    QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), visualRect(index));
  } else {
    QToolTip::hideText();
    // An ignored tooltip event tells Qt that nothing was shown here.
    event->ignore();
  }
  return true;
}

void EntryListView::startDrag(Qt::DropActions) {
  if (!dragData) return;
  std::unique_ptr<QMimeData> data = dragData();
  if (!data) return;
  auto* drag = new QDrag(this);
  // The drag object owns the data from here on, so the pointer is released to it.
  drag->setMimeData(data.release());
  // The row under the mouse travels with it.
  const QModelIndex current = currentIndex();
  if (current.isValid()) {
    const QRect cell = visualRect(current);
    const QRect row = QRect(0, cell.top(), viewport()->width(), cell.height());
    drag->setPixmap(viewport()->grab(row));
    // Keeps the picture under the mouse where the row was: a row at y 40 grabbed at y 47 gets a
    // hot spot 7 pixels down.
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - row.topLeft());
  }
  // Copies only: the entries stay in the archive.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void EntryListView::keyboardSearch(const QString& search) {
  const auto* entries = qobject_cast<const EntryListModel*>(model());
  // Drops a row left by an earlier search, which a miss now would otherwise report again.
  if (entries != nullptr) entries->takeTypeAheadRow();
  QTreeView::keyboardSearch(search);
  if (entries == nullptr || !typedAhead) return;
  if (const std::optional<int> row = entries->takeTypeAheadRow()) typedAhead(*row);
}
