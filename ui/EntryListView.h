// The entry list's view: a QTreeView that shows a row's full name as a tooltip
// where the first column cuts it, and lets rows be dragged out as files.
#pragma once

#include <QTreeView>
#include <functional>
#include <memory>

class QMimeData;

class EntryListView : public QTreeView {
  Q_OBJECT

 public:
  using QTreeView::QTreeView;

  // What a drag of the selected rows carries; nothing refuses the drag. Set
  // by the window, which writes the files there.
  std::function<std::unique_ptr<QMimeData>()> dragData;

  // True while a row's name is edited in place.
  bool editing() const { return state() == EditingState; }

  // True when `index`'s cell cannot show its whole text.
  bool isCut(const QModelIndex& index) const;

 protected:
  bool viewportEvent(QEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
};
