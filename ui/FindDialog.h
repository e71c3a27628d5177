// The Qt face of Find: the modeless top-level dialog "Найти" built from
// window/FindForm.h; its buttons run window::Find through the window's one
// wrapper. Being a window of its own, its keys never reach the main window's
// form_key.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "window/Find.h"

class QLabel;
class QLineEdit;
class QPushButton;

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  // `next`, `previous` and `selectAll` take the typed text and return what
  // the dialog then says; `closed` runs when it closes (Esc, "Закрыть", the
  // close box).
  using Actions = window::FindActions;
  FindDialog(Actions actions, QWidget* owner);

  // Shows the dialog, or brings it forward, with its field focused.
  void showAndFocus();

  QLineEdit* name;
  QPushButton* nextButton;
  QPushButton* previousButton;
  QPushButton* selectAllButton;
  QPushButton* closeButton;
  QLabel* status;

 protected:
  void done(int result) override;
  // Shift+Enter in the field, which the dialog would not take as Enter.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void answer(const std::function<std::string(const std::string&)>& action);

  Actions actions_;
};
