#include "ui/SelDir.h"

#include <QFileDialog>

QString SelectDir(const QString& prompt, QWidget* owner) {
  // Qt's own dialog rather than the desktop's, so that the prompt shows the
  // same everywhere.
  return QFileDialog::getExistingDirectory(
      owner, prompt, QString(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}
