// How fast the window opens a 65535-entry archive and saves all of it, next
// to zorvik-cli extract and a bare loop of SaveLODEntry on the same archive.
//
//   ui_bench WORKDIR [PATH-TO-zorvik-cli] [--archive PATH] [--rounds N]
//            [--cli-arg ARG]...
//
// Opens PATH, or an archive it builds in WORKDIR, and runs every measurement
// once per round (default 3 rounds); prints each one's median and range, and
// the window's Save all against zorvik-cli extract (given the ARGs) pair by
// pair.
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QTreeView>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/extract.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "window/Dialogs.h"

namespace fs = std::filesystem;

namespace {

// 65535 entries of a few hundred bytes; every other one packed.
std::string ManyEntries() {
  lodtest::LodBuilder b;
  const std::string text =
      "grass tile stone wall water bridge tower gate sky cloud torch banner ";
  for (int i = 0; i < 65535; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "entry%05d.dat", i);
    std::string content = text + std::to_string(i) + text;
    b.Add(name, i % 2 ? lodtest::Packed(content) : content);
  }
  return b.Build() + std::string(64, '\0');
}

// The median and range of one figure over the rounds, in ms.
struct Figure {
  const char* name;
  std::vector<double> ms;
  void Add(double v) { ms.push_back(v); }
  void Print() const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    std::printf("%-28s %9.1f ms  (%.1f-%.1f, %zu rounds)\n", name, v[v.size() / 2], v.front(), v.back(),
                v.size());
  }
};

double TimeMs(const std::function<void()>& run) {
  QElapsedTimer t;
  t.start();
  run();
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// A fresh output folder, the previous outputs' write-back done, as
// bench/peers.py does before every run.
void Empty(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  ::sync();
}

}  // namespace

int main(int argc, char** argv) {
  FixedDialogs dialogs;
  Application app(argc, argv);
  // WORKDIR [zorvik-cli] [--archive PATH] [--rounds N] [--cli-arg ARG]...
  std::vector<std::string> positional;
  std::string given;
  QStringList cliArgs;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--archive" && i + 1 < argc) given = argv[++i];
    else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--cli-arg" && i + 1 < argc) cliArgs << QString::fromLocal8Bit(argv[++i]);
    else positional.push_back(a);
  }
  if (positional.empty()) {
    std::fprintf(stderr, "usage: ui_bench WORKDIR [zorvik-cli] [--archive PATH] [--rounds N] [--cli-arg ARG]...\n");
    return 2;
  }
  const fs::path work = positional[0];
  const QString cli = positional.size() > 1 ? QString::fromStdString(positional[1]) : QString();
  fs::create_directories(work);
  fs::path archive = given;
  if (given.empty()) {
    archive = work / "many.lod";
    lodtest::WriteFile(archive, ManyEntries());
  }
  dialogs.archive = archive.string();
  const fs::path out = work / "out";
  dialogs.folder = out.string();

  TForm1 form(dialogs);
  form.show();
  QCoreApplication::processEvents();

  // Every round runs each measurement once, so that they share the machine's
  // moods alike.
  Figure fill{"open, list filled", {}}, shown{"open, list filled + shown", {}};
  Figure window{"save all, window", {}}, loop{"save all, SaveLODEntry loop", {}}, viaCli{"save all, zorvik-cli", {}};
  std::vector<double> ratio;
  const std::string folder = (out / "").string();
  std::size_t files = 0;
  for (int r = 0; r < rounds; ++r) {
    fill.Add(TimeMs([&] { form.OpenFile(); }));
    shown.Add(TimeMs([&] {
      form.OpenFile();
      QCoreApplication::processEvents();  // layout and paint of the list
    }));
    Empty(out);
    window.Add(TimeMs([&] { form.Button4Click(); }));
    files = static_cast<std::size_t>(std::distance(fs::directory_iterator(out), {}));
    Empty(out);
    loop.Add(TimeMs([&] {
      for (const lod::TLODCatRec& rec : lod::LODCat) lod::SaveLODEntry(rec, folder, archive.string(), true);
    }));
    if (!cli.isEmpty()) {
      Empty(out);
      viaCli.Add(TimeMs([&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(cli, QStringList{QStringLiteral("extract")} + cliArgs +
                         QStringList{QString::fromStdString(dialogs.archive), QStringLiteral("-C"), QString::fromStdString(dialogs.folder)});
        p.waitForFinished(-1);
        if (p.exitCode() != 0) std::fprintf(stderr, "zorvik-cli failed: %d\n", p.exitCode());
      }));
      ratio.push_back(window.ms.back() / viaCli.ms.back());
    }
  }
  std::printf("rows %d, files written by save all %zu\n", form.ListView1->model()->rowCount(), files);
  for (const Figure* f : {&fill, &shown, &window, &loop}) f->Print();
  if (!cli.isEmpty()) {
    viaCli.Print();
    std::sort(ratio.begin(), ratio.end());
    std::printf("%-28s %9.2f     (%.2f-%.2f, pair by pair)\n", "window / zorvik-cli", ratio[ratio.size() / 2],
                ratio.front(), ratio.back());
  }
  fs::remove_all(out);
  return 0;
}
