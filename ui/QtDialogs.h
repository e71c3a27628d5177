// The dialogs of the real program, built from Qt's own.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

#include "window/Dialogs.h"

class QFileDialog;

// The dialogs set up as the program shows them, not yet shown.
void SetUpOpenDialog(QFileDialog& dialog);
void SetUpSaveDialog(QFileDialog& dialog);
// The save dialog of a preview's picture (window/preview/SavePicture.h).
void SetUpPictureDialog(QFileDialog& dialog);
// A box of the error kind (stop icon, one "OK") or a plain one.
std::unique_ptr<QMessageBox> MakeOkBox(QWidget* owner, QMessageBox::Icon icon,
                                       const QString& caption, const QString& text);
// The question: "Confirm", question icon, "&Yes" default and "&No" cancel.
std::unique_ptr<QMessageBox> MakeConfirmBox(QWidget* owner, const QString& text);

class QtDialogs : public window::Dialogs {
 public:
  std::optional<std::string> openFile() override;
  std::optional<std::string> saveFile(const std::string& proposedName) override;
  std::optional<std::string> savePicture(const std::string& proposedName) override;
  std::string selectDir(const std::string& prompt) override;
  void message(const std::string& text) override;
  bool confirm(const std::string& text) override;
  void about(const std::string& caption, const std::string& text) override;
  void errorBox(const std::string& caption, const std::string& text) override;

 private:
  // Each file dialog opens with what it returned when last confirmed, and
  // keeps the filter chosen then.
  QString lastOpened_;
  QString openFilter_;
  QString lastSaveFolder_;
  QString lastPictureFolder_;
};
