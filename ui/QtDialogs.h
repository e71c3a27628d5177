// The dialogs of the real program, built from Qt's own.
#pragma once

#include <QMessageBox>
#include <memory>

#include "Dialogs.h"

class QFileDialog;

// The dialogs set up as the program shows them, not yet shown.
void SetUpOpenDialog(QFileDialog& dialog);
void SetUpSaveDialog(QFileDialog& dialog);
// A box of the error kind (stop icon, one "OK") or a plain one.
std::unique_ptr<QMessageBox> MakeOkBox(QWidget* owner, QMessageBox::Icon icon,
                                       const QString& caption, const QString& text);
// The question: "Confirm", question icon, "&Yes" default and "&No" cancel.
std::unique_ptr<QMessageBox> MakeConfirmBox(QWidget* owner, const QString& text);

class QtDialogs : public Dialogs {
 public:
  std::optional<QString> openFile(QWidget* owner) override;
  std::optional<QString> saveFile(QWidget* owner, const QString& proposedName) override;
  QString selectDir(QWidget* owner, const QString& prompt) override;
  void message(QWidget* owner, const QString& text) override;
  bool confirm(QWidget* owner, const QString& text) override;
  void about(QWidget* owner, const QString& caption, const QString& text) override;
  void errorBox(QWidget* owner, const QString& caption, const QString& text) override;

 private:
  // Each file dialog opens with what it returned when last confirmed, and
  // keeps the filter chosen then.
  QString lastOpened_;
  QString openFilter_;
  QString lastSaveFolder_;
};
