// How fast Find answers on a 65535-entry archive: "Далее" and "Выделить все"
// with plain text and with a pattern, through the Qt window (matching, the
// selection and the scroll, as a click on the dialog's button runs them), and
// the matching alone over the scripted view.
//
//   find_bench WORKDIR [--rounds N]
//
// Builds the archive in WORKDIR (half its names Cyrillic), runs every
// measurement once per round (default 7) and prints each one's median and
// range. The goal is under 50 ms for each.
#include <QElapsedTimer>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "bench/figures.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "ui/Application.h"
#include "ui/FindDialog.h"
#include "ui/Unit1.h"
#include "window/Find.h"

namespace fs = std::filesystem;

namespace {

using bench::Figure;
using bench::TimeMs;

// 65535 entries: "entry00000.dat" and "Карта00001.pcx" by turns (code page
// 1251 on disk).
std::string ManyEntries() {
  lodtest::LodBuilder b;
  for (int i = 0; i < 65535; ++i) {
    char name[16];
    if (i % 2)
      std::snprintf(name, sizeof name, "\xca\xe0\xf0\xf2\xe0%05d.pcx", i);
    else
      std::snprintf(name, sizeof name, "entry%05d.dat", i);
    b.Add(name, "x");
  }
  return b.Build() + std::string(64, '\0');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: find_bench WORKDIR [--rounds N]\n");
    return 2;
  }
  const fs::path work = argv[1];
  int rounds = 7;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::atoi(argv[++i]);
  fs::create_directories(work);
  const fs::path archive = work / "find65535.lod";
  lodtest::WriteFile(archive, ManyEntries());

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  FixedDialogs dialogs;
  TForm1 form(dialogs);
  form.show();
  form.OpenArchive(QString::fromStdString(archive.string()));
  QCoreApplication::processEvents();
  form.find();
  FindDialog* dialog = form.findDialog();

  struct Case {
    const char* name;
    const char* text;
    bool all;
  };
  const Case cases[] = {
      {"Далее, plain text (\"карта6553\")", "карта6553", false},
      {"Далее, pattern (\"*655?3.PCX\")", "*655?3.PCX", false},
      {"Далее, nothing found (\"zzz\")", "zzz", false},
      {"Выделить все, plain text (\"карта\": 32767)", "карта", true},
      {"Выделить все, pattern (\"ENTRY*.dat\": 32768)", "ENTRY*.dat", true},
      {"Выделить все, plain text (\"карта655\": 40)", "карта655", true},
  };
  std::vector<Figure> figures;
  for (const Case& c : cases) {
    Figure window{std::string(c.name) + ", Qt window", {}};
    dialog->name->setText(QString::fromUtf8(c.text));
    QPushButton* button = c.all ? dialog->selectAllButton : dialog->nextButton;
    for (int r = 0; r < rounds; ++r) {
      window.ms.push_back(TimeMs([&] {
        button->click();
        QCoreApplication::processEvents();  // the list repaints
      }));
    }
    std::printf("  %s -> %s\n", c.name, dialog->status->text().toUtf8().constData());
    figures.push_back(window);
  }

  // The matching alone: the scripted view holds the same captions.
  ScriptedView view;
  for (const lod::TLODCatRec& rec : lod::LODCat) view.rows.push_back(lod::Cp1251ToUtf8(rec.Name));
  window::Find find(view);
  for (const Case& c : cases) {
    Figure core{std::string(c.name) + ", matching alone", {}};
    for (int r = 0; r < rounds; ++r)
      core.ms.push_back(TimeMs([&] { c.all ? find.selectAll(c.text) : find.next(c.text); }));
    figures.push_back(core);
  }
  for (const Figure& f : figures) f.Print();
  return 0;
}
