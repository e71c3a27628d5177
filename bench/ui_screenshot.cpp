// Opens the window on a small archive built here, selects a row and keeps
// the window up, for docs/screenshot.png (see bench/ui_screenshot.sh); with
// "find", also the dialog "Найти" having found "bmp"; with "preview", also a
// look at the selected entry.
//
//   ui_screenshot ARCHIVE-PATH READY-FILE [find|preview [SCREEN-PNG]]
//
// Writes READY-FILE once the windows are painted, then runs until killed;
// given SCREEN-PNG, first writes the whole screen there, as the program
// grabs it (where no screenshot tool is at hand).
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QKeyEvent>
#include <fstream>
#include <string>

#include "bench/screenshot_archive.h"
#include "tests/support/lod_builder.h"
#include "ui/Application.h"
#include "ui/FindDialog.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
  QtDialogs dialogs;
  Application app(argc, argv);
  if (argc < 3) return 2;
  app.setWindowIcon(QIcon(QStringLiteral(":/zorvik.png")));

  lodtest::WriteFile(argv[1], bench::ScreenshotArchive());

  TForm1 form(dialogs);
  Form1 = &form;
  form.show();
  form.activateWindow();
  form.OpenArchive(QString::fromLocal8Bit(argv[1]));
  const QModelIndex row = form.ListView1->model()->index(6, 0);
  form.ListView1->setCurrentIndex(row);
  form.ListView1->setFocus();

  const std::string extra = argc > 3 ? argv[3] : "";
  if (extra == "preview") {
    const QModelIndex emblem = form.ListView1->model()->index(bench::kPictureRow, 0);
    form.ListView1->setCurrentIndex(emblem);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(form.ListView1, &f3);
  } else if (extra == "find") {
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(form.ListView1, &ctrlF);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* find = qobject_cast<FindDialog*>(w)) {
        find->name->setText(QStringLiteral("bmp"));
        find->nextButton->click();
        find->nextButton->click();
      }
    }
  }

  const std::string ready = argv[2];
  const QString screenPng = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
  QTimer::singleShot(1000, [ready, screenPng] {
    if (!screenPng.isEmpty()) QGuiApplication::primaryScreen()->grabWindow(0).save(screenPng, "PNG");
    std::ofstream(ready) << "ready\n";
  });
  return app.exec();
}
