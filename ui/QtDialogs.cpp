/*
 * Asks the user for files, folders and answers in modal Qt dialogs, and hands the result back as
 * UTF-8 std::string. Free functions prepare each dialog without showing it; the QtDialogs methods
 * add what was remembered from earlier runs, call exec() and read the outcome. A cancelled file
 * dialog gives nullopt and leaves the remembered paths and filter as they were, since they are
 * stored only after an accepted run.
 */
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstddef>

#include "ui/SelDir.h"
#include "window/Form.h"
#include "window/preview/SavePicture.h"

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The form's filters as Qt's dialog takes them: "Description (*.a *.b)",
// where "*.*" (every file, also one without a dot) is Qt's "*".
template <std::size_t N>
QStringList NameFilters(const form::Filter (&filters)[N]) {
  QStringList list;
  for (const form::Filter& f : filters) {
    // Patterns are split at ";" with no trimming, so they must be written without spaces:
    // "*.a;*.b" becomes "(*.a *.b)", and "*.*" alone becomes "(*)".
    QStringList patterns = QString::fromUtf8(f.patterns).split(QLatin1Char(';'));
    for (QString& p : patterns)
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    list << QString::fromUtf8(f.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                QLatin1Char(')');
  }
  return list;
}

// Every dialog is owned by the window that is active when it opens: the main
// window, or the dialog that opened it.
QWidget* Owner() { return QApplication::activeWindow(); }

}  // namespace

void SetUpOpenDialog(QFileDialog& dialog) {
  dialog.setWindowTitle(QString::fromUtf8(form::kOpenTitle));
  // Qt's own dialog, in "any file" mode: a typed name of a missing file is
  // accepted, and the load says that it is missing.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(form::kOpenFilters));
}

void SetUpSaveDialog(QFileDialog& dialog) {
  dialog.setWindowTitle(QString::fromUtf8(form::kSaveTitle));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(form::kSaveFilters));
  // The dialog itself asks before it accepts the name of an existing file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

void SetUpPictureDialog(QFileDialog& dialog) {
  dialog.setWindowTitle(QString::fromUtf8(window::kSavePictureTitle));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Passed to Qt as it stands, without the conversion NameFilters() does, so the constant must
  // already be in Qt's form.
  dialog.setNameFilter(QString::fromUtf8(window::kPictureFilter));
  // Added to a typed name that has no suffix; the question about overwriting is then asked for the
  // completed name.
  dialog.setDefaultSuffix(QString::fromUtf8(window::kPictureExtension));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

// The returned pointer owns the box even though it has a parent: destroying it also removes it
// from the parent's children, so Qt does not delete it again.
std::unique_ptr<QMessageBox> MakeOkBox(QWidget* owner, QMessageBox::Icon icon,
                                       const QString& caption, const QString& text) {
  auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::NoButton, owner);
  // Qt would otherwise guess the format, and text that looks like markup would be rendered instead
  // of shown literally.
  box->setTextFormat(Qt::PlainText);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  return box;
}

std::unique_ptr<QMessageBox> MakeConfirmBox(QWidget* owner, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question,
                                           QString::fromUtf8(form::kConfirmTitle), text,
                                           QMessageBox::NoButton, owner);
  box->setTextFormat(Qt::PlainText);
  QPushButton* yes = box->addButton(QString::fromUtf8(form::kYes), QMessageBox::YesRole);
  QPushButton* no = box->addButton(QString::fromUtf8(form::kNo), QMessageBox::NoRole);
  // confirm() recognises a yes by comparing with the default button, so the default must stay on
  // this one.
  box->setDefaultButton(yes);
  box->setEscapeButton(no);
  return box;
}

std::optional<std::string> QtDialogs::openFile() {
  QFileDialog dialog(Owner());
  SetUpOpenDialog(dialog);
  if (!openFilter_.isEmpty()) dialog.selectNameFilter(openFilter_);
  // Empty until a first file has been accepted; Qt then chooses the starting folder.
  if (!lastOpened_.isEmpty()) {
    dialog.setDirectory(QFileInfo(lastOpened_).absolutePath());
    dialog.selectFile(lastOpened_);
  }
  // The empty check guards first(), which must not be called on an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  lastOpened_ = dialog.selectedFiles().first();
  openFilter_ = dialog.selectedNameFilter();
  return lastOpened_.toStdString();
}

std::optional<std::string> QtDialogs::saveFile(const std::string& proposedName) {
  QFileDialog dialog(Owner());
  SetUpSaveDialog(dialog);
  if (!lastSaveFolder_.isEmpty()) dialog.setDirectory(lastSaveFolder_);
  // Only the folder carries over between saves; the name comes from the caller each time.
  dialog.selectFile(Q(proposedName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().first();
  lastSaveFolder_ = QFileInfo(path).absolutePath();
  return path.toStdString();
}

std::optional<std::string> QtDialogs::savePicture(const std::string& proposedName) {
  // Owned by the preview it saves from; modal to the whole program, as
  // every dialog of it is.
  QFileDialog dialog(Owner());
  SetUpPictureDialog(dialog);
  if (!lastPictureFolder_.isEmpty()) dialog.setDirectory(lastPictureFolder_);
  dialog.selectFile(Q(proposedName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().first();
  // Kept apart from lastSaveFolder_, so saving a picture does not move the next saveFile().
  lastPictureFolder_ = QFileInfo(path).absolutePath();
  return path.toStdString();
}

std::string QtDialogs::selectDir(const std::string& prompt) {
  // Cancelling gives an empty string here, not nullopt.
  return SelectDir(Q(prompt), Owner()).toStdString();
}

void QtDialogs::message(const std::string& text) {
  // The temporary box lives until the end of this statement, so it outlasts exec() and is
  // destroyed right after.
  MakeOkBox(Owner(), QMessageBox::Critical, QString::fromUtf8(form::kErrorTitle), Q(text))->exec();
}

bool QtDialogs::confirm(const std::string& text) {
  const auto box = MakeConfirmBox(Owner(), Q(text));
  box->exec();
  // Esc or closing the box counts as the escape button, "No", so both give false.
  return box->clickedButton() == box->defaultButton();
}

void QtDialogs::about(const std::string& caption, const std::string& text) {
  MakeOkBox(Owner(), QMessageBox::NoIcon, Q(caption), Q(text))->exec();
}

void QtDialogs::errorBox(const std::string& caption, const std::string& text) {
  MakeOkBox(Owner(), QMessageBox::Critical, Q(caption), Q(text))->exec();
}
