// The entry list's view: a QTreeView that shows a row's full name as a tooltip
// where the first column cuts it, lets rows be dragged out as files, and
// tells where its type-ahead (over an EntryListModel) lands.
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
  // Called with the row the type-ahead found, once Qt has moved there (and
  // extended the selection to it when Shift was held).
  std::function<void(int row)> typedAhead;

  void keyboardSearch(const QString& search) override;

  // True when `index`'s cell cannot show its whole text.
  bool isCut(const QModelIndex& index) const;

  // True while the in-place editor is open: its keys are its own.
  bool isEditing() const { return state() == EditingState; }

 protected:
  bool viewportEvent(QEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
};
