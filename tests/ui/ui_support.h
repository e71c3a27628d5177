// What the Qt window's tests share: a new window over an empty catalog, and
// rows selected as a person selects them.
#pragma once

#include <QItemSelectionModel>
#include <QTreeView>

#include <initializer_list>
#include <memory>

#include "archive/catalog.h"
#include "tests/support/scripted.h"
#include "ui/Unit1.h"

namespace uitest {

// The catalog emptied, the dialogs' log forgotten, and a new window shown
// and activated; the caller waits until it is active.
inline std::unique_ptr<TForm1> ShowNewWindow(ScriptedDialogs& dialogs) {
  lod::LODCat.clear();
  lod::LODCount = 0;
  dialogs.reset();
  auto form = std::make_unique<TForm1>(dialogs);
  form->show();
  form->activateWindow();
  return form;
}

// Exactly `rows` selected, the first of them the current row.
inline void SelectRows(QTreeView* list, std::initializer_list<int> rows) {
  QItemSelectionModel* sel = list->selectionModel();
  sel->clearSelection();
  for (int r : rows)
    sel->select(list->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  if (rows.size() > 0)
    sel->setCurrentIndex(list->model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
}

}  // namespace uitest
