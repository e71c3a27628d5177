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

  // True when `index`'s cell cannot show its whole text.
  bool isCut(const QModelIndex& index) const;
  // True while the in-place editor is open on a name.
  bool editing() const { return state() == EditingState; }

 protected:
  bool viewportEvent(QEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
};
