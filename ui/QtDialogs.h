// The dialogs of the real program, built from Qt's own.
#pragma once

#include "Dialogs.h"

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
