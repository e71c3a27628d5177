// How much a preview (F3) of a big picture grows the Qt window's peak memory:
// from just before F3 (a key typed into the window) to the preview shown and
// drawn, for each picture of bench/preview_peak.h. The peak is reset through
// /proc/self/clear_refs before each look and read as VmHWM after it.
//
//   preview_peak WORKDIR
#include <QApplication>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/catalog.h"
#include "bench/preview_peak.h"
#include "tests/support/scripted.h"
#include "ui/Application.h"
#include "ui/PreviewWindow.h"
#include "ui/Unit1.h"

namespace fs = std::filesystem;

namespace {

// A field of /proc/self/status, in KiB.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

bool ResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  return static_cast<bool>(refs.flush());
}

}  // namespace

int main(int argc, char** argv) {
  FixedDialogs dialogs;
  Application app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_peak WORKDIR\n");
    return 2;
  }
  const fs::path work = argv[1];
  fs::create_directories(work);
  const std::vector<bench::PeakPicture> pictures = bench::PeakPictures();
  const fs::path archive = work / "peak.lod";
  lodtest::WriteFile(archive, bench::PeakArchive(pictures));
  dialogs.archive = archive.string();

  TForm1 form(dialogs);
  form.show();
  form.activateWindow();
  QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == form.windowHandle(); });
  form.OpenFile();
  QCoreApplication::processEvents();

  int over = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    form.ListView1->setFocus();
    form.ListView1->setCurrentIndex(form.ListView1->model()->index(static_cast<int>(i), 0));
    QCoreApplication::processEvents();
    if (!ResetPeak()) {
      std::fprintf(stderr, "cannot reset the peak through /proc/self/clear_refs\n");
      return 1;
    }
    const long before = StatusKiB("VmRSS:");
    QTest::keyClick(form.windowHandle(), Qt::Key_F3);
    PreviewWindow* shown = form.previewWindow();
    // The picture is decoded on a worker.
    if (shown == nullptr || !QTest::qWaitFor([&] { return !shown->decoding(); }, 120000)) {
      std::fprintf(stderr, "%s: no preview\n", pictures[i].name);
      return 1;
    }
    shown->repaint();
    QCoreApplication::processEvents();
    const double growth = (StatusKiB("VmHWM:") - before) / 1024.0;
    const double margin = bench::MarginMiB(pictures[i]);
    std::printf("%-18s %8zu bytes packed  shown as %-5s  peak grew %7.1f MiB (margin %.1f)%s\n",
                pictures[i].name, static_cast<std::size_t>(lod::LODCat[i].Size),
                shown->imageView() != nullptr ? "image" : "hex", growth, margin,
                growth <= margin ? "" : "  OVER");
    over += growth > margin;
    delete shown;
    QCoreApplication::processEvents();
  }
  return over == 0 ? 0 : 1;
}
