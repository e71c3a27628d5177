// Opens the window on a small archive built here, selects a row and keeps
// the window up, for docs/screenshot.png (see bench/ui_screenshot.sh).
//
//   ui_screenshot ARCHIVE-PATH READY-FILE
//
// Writes READY-FILE once the window is painted, then runs until killed.
#include <QTimer>
#include <QTreeView>
#include <fstream>

#include "tests/support/lod_builder.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"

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
  lodtest::WriteFile(argv[1], b.Build() + std::string(64, '\0'));

  TForm1 form(dialogs);
  Form1 = &form;
  form.show();
  form.activateWindow();
  form.OpenArchive(QString::fromLocal8Bit(argv[1]));
  const QModelIndex row = form.ListView1->model()->index(6, 0);
  form.ListView1->setCurrentIndex(row);
  form.ListView1->setFocus();

  const std::string ready = argv[2];
  QTimer::singleShot(1000, [ready] { std::ofstream(ready) << "ready\n"; });
  return app.exec();
}
