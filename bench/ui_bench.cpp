// How fast the window opens a 65535-entry archive and saves all of it, next
// to zorvik-cli extract and a bare loop of SaveLODEntry on the same archive.
//
//   ui_bench WORKDIR [PATH-TO-zorvik-cli]
//
// Builds the archive in WORKDIR, prints the median of several runs of each.
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "Application.h"
#include "Dialogs.h"
#include "Unit1.h"
#include "catalog.h"
#include "extract.h"
#include "lod_builder.h"

namespace fs = std::filesystem;

namespace {

// Answers every dialog at once: the archive to open, the folder to fill.
class BenchDialogs : public Dialogs {
 public:
  std::string archive, folder;
  std::optional<std::string> openFile() override { return archive; }
  std::optional<std::string> saveFile(const std::string&) override { return std::nullopt; }
  std::string selectDir(const std::string&) override { return folder; }
  void message(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
  bool confirm(const std::string&) override { return false; }
  void about(const std::string&, const std::string&) override {}
  void errorBox(const std::string&, const std::string& text) override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }
};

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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double TimeMs(const std::function<void()>& before, const std::function<void()>& run, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    before();
    QElapsedTimer t;
    t.start();
    run();
    times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  return Median(times);
}

void Empty(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

}  // namespace

int main(int argc, char** argv) {
  BenchDialogs dialogs;
  Application app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_bench WORKDIR [zorvik-cli]\n");
    return 2;
  }
  const fs::path work = argv[1];
  const QString cli = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  fs::create_directories(work);
  const fs::path archive = work / "many.lod";
  lodtest::WriteFile(archive, ManyEntries());
  dialogs.archive = archive.string();
  const fs::path out = work / "out";
  dialogs.folder = out.string();

  TForm1 form(dialogs);
  form.show();
  QCoreApplication::processEvents();

  const double fill = TimeMs([] {}, [&] { form.OpenFile(); }, 5);
  const double shown = TimeMs([] {}, [&] {
    form.OpenFile();
    QCoreApplication::processEvents();  // layout and paint of the list
  }, 5);
  std::printf("open, list filled          %8.1f ms  (%d rows)\n", fill,
              form.ListView1->model()->rowCount());
  std::printf("open, list filled + shown  %8.1f ms\n", shown);

  const int runs = 3;
  const double window = TimeMs([&] { Empty(out); }, [&] { form.Button4Click(); }, runs);
  std::printf("save all, window           %8.1f ms  (%zu files)\n", window,
              static_cast<std::size_t>(std::distance(fs::directory_iterator(out), {})));

  const std::string folder = (out / "").string();
  const double loop = TimeMs([&] { Empty(out); }, [&] {
    for (const lod::TLODCatRec& rec : lod::LODCat)
      lod::SaveLODEntry(rec, folder, archive.string(), true);
  }, runs);
  std::printf("save all, SaveLODEntry loop %7.1f ms\n", loop);

  if (!cli.isEmpty()) {
    const double viaCli = TimeMs([&] { Empty(out); }, [&] {
      QProcess p;
      p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      p.start(cli, {QStringLiteral("extract"), QString::fromStdString(dialogs.archive), QStringLiteral("-C"),
                    QString::fromStdString(dialogs.folder)});
      p.waitForFinished(-1);
      if (p.exitCode() != 0) std::fprintf(stderr, "zorvik-cli failed: %d\n", p.exitCode());
    }, runs);
    std::printf("save all, zorvik-cli       %8.1f ms\n", viaCli);
    std::printf("window / zorvik-cli        %8.2f\n", window / viaCli);
  }
  fs::remove_all(out);
  return 0;
}
