// Opens the window on a small archive built here, selects a row and keeps
// the window up, for docs/screenshot.png (see bench/ui_screenshot.sh); with
// "find", also the dialog "Найти" having found "bmp"; with "preview", also a
// look at the selected entry.
//
//   ui_screenshot ARCHIVE-PATH READY-FILE [find|preview]
//
// Writes READY-FILE once the windows are painted, then runs until killed.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QKeyEvent>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/lod_builder.h"
#include "ui/Application.h"
#include "ui/FindDialog.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"

namespace {

// A 24-bit BMP of `size` x `size` pixels: rings of colour on a gradient.
std::string Picture(int size) {
  const int rowBytes = (size * 3 + 3) / 4 * 4;
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(rowBytes * size);
  std::string bmp;
  const auto put = [&bmp](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp += "BM";
  put(54 + pixelBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(size), 4);
  put(static_cast<std::uint32_t>(size), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixelBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int dx = x - size / 2, dy = y - size / 2;
      const bool ring = ((dx * dx + dy * dy) / (size * 2)) % 2 == 0;
      const int r = ring ? 200 : 40 + 150 * x / size;
      const int g = ring ? 160 : 60 + 120 * y / size;
      const int b = ring ? 40 : 180;
      bmp += static_cast<char>(b);
      bmp += static_cast<char>(g);
      bmp += static_cast<char>(r);
    }
    bmp.append(static_cast<std::size_t>(rowBytes - size * 3), '\0');
  }
  return bmp;
}

}  // namespace

int main(int argc, char** argv) {
  QtDialogs dialogs;
  Application app(argc, argv);
  if (argc < 3) return 2;
  app.setWindowIcon(QIcon(QStringLiteral(":/zorvik.png")));

  lodtest::LodBuilder b;
  const char* names[] = {"arrow.bmp",     "bridge01.pcx", "castle.bmp",    "fire.wav",
                         "grass_a.bmp",   "grass_b.bmp",  "helmet.pcx",    "map_east.dat",
                         "map_west.dat",  "scroll.bmp",   "stone_wall.bmp", "tower.pcx",
                         "water01.bmp",   "water02.bmp",  "\xea\xe0\xf0\xf2\xe0.txt"};
  std::string filler(300, 'x');
  for (const char* n : names) {
    filler += "resource data ";
    b.Add(n, lodtest::Packed(filler));
  }
  b.Add("emblem.bmp", lodtest::Packed(Picture(160)));
  lodtest::WriteFile(argv[1], b.Build() + std::string(64, '\0'));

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
    const QModelIndex emblem = form.ListView1->model()->index(std::size(names), 0);
    form.ListView1->setCurrentIndex(emblem);
    form.preview();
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
