#include "QtDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "SelDir.h"

void SetUpOpenDialog(QFileDialog& dialog) {
  dialog.setWindowTitle(QStringLiteral("Открыть LOD"));
  // Qt's own dialog, in "any file" mode: a typed name of a missing file is
  // accepted, and the load says that it is missing.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("Файлы LOD (*.lod *.dod *.mm6)"),
                         QStringLiteral("Все файлы (*)")});
}

void SetUpSaveDialog(QFileDialog& dialog) {
  dialog.setWindowTitle(QStringLiteral("Сохранить файл"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("Все файлы (*)")});
  // The dialog itself asks before it accepts the name of an existing file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

std::unique_ptr<QMessageBox> MakeOkBox(QWidget* owner, QMessageBox::Icon icon,
                                       const QString& caption, const QString& text) {
  auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::NoButton, owner);
  box->setTextFormat(Qt::PlainText);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  return box;
}

std::unique_ptr<QMessageBox> MakeConfirmBox(QWidget* owner, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Confirm"), text,
                                           QMessageBox::NoButton, owner);
  box->setTextFormat(Qt::PlainText);
  QPushButton* yes = box->addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
  QPushButton* no = box->addButton(QStringLiteral("&No"), QMessageBox::NoRole);
  box->setDefaultButton(yes);
  box->setEscapeButton(no);
  return box;
}

std::optional<QString> QtDialogs::openFile(QWidget* owner) {
  QFileDialog dialog(owner);
  SetUpOpenDialog(dialog);
  if (!openFilter_.isEmpty()) dialog.selectNameFilter(openFilter_);
  if (!lastOpened_.isEmpty()) {
    dialog.setDirectory(QFileInfo(lastOpened_).absolutePath());
    dialog.selectFile(lastOpened_);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  lastOpened_ = dialog.selectedFiles().first();
  openFilter_ = dialog.selectedNameFilter();
  return lastOpened_;
}

std::optional<QString> QtDialogs::saveFile(QWidget* owner, const QString& proposedName) {
  QFileDialog dialog(owner);
  SetUpSaveDialog(dialog);
  if (!lastSaveFolder_.isEmpty()) dialog.setDirectory(lastSaveFolder_);
  dialog.selectFile(proposedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().first();
  lastSaveFolder_ = QFileInfo(path).absolutePath();
  return path;
}

QString QtDialogs::selectDir(QWidget* owner, const QString& prompt) {
  return SelectDir(prompt, owner);
}

void QtDialogs::message(QWidget* owner, const QString& text) {
  MakeOkBox(owner, QMessageBox::Critical, QStringLiteral("Error"), text)->exec();
}

bool QtDialogs::confirm(QWidget* owner, const QString& text) {
  const auto box = MakeConfirmBox(owner, text);
  box->exec();
  return box->clickedButton() == box->defaultButton();
}

void QtDialogs::about(QWidget* owner, const QString& caption, const QString& text) {
  MakeOkBox(owner, QMessageBox::NoIcon, caption, text)->exec();
}

void QtDialogs::errorBox(QWidget* owner, const QString& caption, const QString& text) {
  MakeOkBox(owner, QMessageBox::Critical, caption, text)->exec();
}
