// Opens the window on a small archive built here, selects a row and keeps
// the window up, for docs/screenshot.png (see bench/ui_screenshot.sh); with
// "find", also the dialog "Найти" having found "bmp"; with "preview", also a
// look at the selected entry; with "stepped", a look at the row before the
// picture stepped on to the picture (Ctrl+Page Down).
//
//   ui_screenshot ARCHIVE-PATH READY-FILE [find|preview|stepped]
//   ui_screenshot ARCHIVE-PATH PNG-FILE fit
//
// Writes READY-FILE once the windows are painted, then runs until killed;
// with "fit", an archive of one picture larger than the preview, half of it
// transparent, whose preview opens fitted: that window, as Qt draws it, goes
// to PNG-FILE and the program ends. Also takes the screen of the X server it
// runs on (any program's windows, wine's too), cut to what is not black,
// where no other tool is at hand:
//
//   ui_screenshot --grab PNG-FILE
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QKeyEvent>
#include <fstream>
#include <string>

#include "bench/screenshot_archive.h"
#include "tests/support/lod_builder.h"
#include "ui/Application.h"
#include "ui/FindDialog.h"
#include "ui/PreviewWindow.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"
#include "window/preview/PreviewForm.h"

namespace {

// The screen, cut to the smallest rectangle holding every pixel that is
// not black (the windows, on a server with no window manager).
int Grab(const char* file) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1;
  const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  QRect used;
  for (int y = 0; y < shot.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x)
      if ((row[x] & 0xffffff) != 0) used |= QRect(x, y, 1, 1);
  }
  return shot.copy(used.isValid() ? used : shot.rect()).save(QString::fromLocal8Bit(file), "PNG") ? 0 : 1;
}

// A key as the widget with the focus in `window` gets it.
void SendKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* to = window->focusWidget() != nullptr ? window->focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(to, &press);
}

}  // namespace

int main(int argc, char** argv) {
  QtDialogs dialogs;
  Application app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--grab") return Grab(argv[2]);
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
  if (extra == "preview" || extra == "stepped") {
    const int first = extra == "preview" ? bench::kPictureRow : bench::kPictureRow - 1;
    form.ListView1->setCurrentIndex(form.ListView1->model()->index(first, 0));
    SendKey(&form, Qt::Key_F3);
    if (extra == "stepped" && form.previewWindow() != nullptr)
      SendKey(form.previewWindow(), Qt::Key_PageDown, Qt::ControlModifier);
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
