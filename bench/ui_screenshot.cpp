// Opens the window on a small archive built here, selects a row and keeps
// the window up, for docs/screenshot.png (see bench/ui_screenshot.sh); with
// "find", also the dialog "Найти" having found "bmp"; with "preview", also a
// look at the selected entry.
//
//   ui_screenshot ARCHIVE-PATH READY-FILE [find|preview]
//   ui_screenshot ARCHIVE-PATH PNG-FILE fit
//
// Writes READY-FILE once the windows are painted, then runs until killed;
// with "fit", an archive of one picture larger than the preview, half of it
// transparent, whose preview opens fitted: that window, as Qt draws it, goes
// to PNG-FILE and the program ends.
#include <QApplication>
#include <QBuffer>
#include <QImage>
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
#include "window/preview/PreviewForm.h"

int main(int argc, char** argv) {
  QtDialogs dialogs;
  Application app(argc, argv);
  if (argc < 3) return 2;
  app.setWindowIcon(QIcon(QStringLiteral(":/zorvik.png")));

  const std::string extra = argc > 3 ? argv[3] : "";
  if (extra == "fit") {
    // A map of 1280 x 800: bands of colour, its right half fading out.
    QImage map(1280, 800, QImage::Format_ARGB32);
    for (int y = 0; y < map.height(); ++y)
      for (int x = 0; x < map.width(); ++x)
        map.setPixel(x, y, qRgba(40 + x / 8, 90 + y * 3 / 20, 160, x < 640 ? 255 : 255 - (x - 640) * 255 / 640));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    map.save(&buffer, "PNG");
    lodtest::WriteFile(argv[1], lodtest::LodBuilder().Add("map.png", png.toStdString()).Build() + std::string(64, '\0'));
  } else {
    lodtest::WriteFile(argv[1], bench::ScreenshotArchive());
  }

  TForm1 form(dialogs);
  Form1 = &form;
  form.show();
  form.activateWindow();
  form.OpenArchive(QString::fromLocal8Bit(argv[1]));
  const QModelIndex row = form.ListView1->model()->index(6, 0);
  form.ListView1->setCurrentIndex(row);
  form.ListView1->setFocus();

  if (extra == "fit") {
    form.ListView1->setCurrentIndex(form.ListView1->model()->index(0, 0));
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(form.ListView1, &f3);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(1000, [out] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(previewform::kWindowName) && w->isVisible())
          w->grab().save(out, "PNG");
      QApplication::quit();
    });
    return app.exec();
  }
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
  QTimer::singleShot(1000, [ready] { std::ofstream(ready) << "ready\n"; });
  return app.exec();
}
