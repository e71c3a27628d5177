// How the Qt window answers while a preview's picture decodes: F3 on an
// 8192 x 8192 PCX, then a key (Down) posted to the preview every 10 ms until
// the picture shows; each key's wait from its posting to its handling is
// timed, and so is the decode, from F3 to the picture shown (to within the
// 10 ms of the posting timer).
//
//   preview_answers WORKDIR
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/big_images.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "ui/Application.h"
#include "ui/PreviewWindow.h"
#include "ui/Unit1.h"

namespace fs = std::filesystem;

namespace {

// Notes when each posted key reaches the preview's pane.
class KeyClock : public QObject {
 public:
  explicit KeyClock(const QElapsedTimer& clock) : clock_(clock) {}
  std::vector<qint64> posted, handled;  // in microseconds
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) handled.push_back(clock_.nsecsElapsed() / 1000);
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer& clock_;
};

}  // namespace

int main(int argc, char** argv) {
  FixedDialogs dialogs;
  Application app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_answers WORKDIR\n");
    return 2;
  }
  const fs::path work = argv[1];
  fs::create_directories(work);
  const fs::path archive = work / "answers.lod";
  lodtest::WriteFile(archive, lodtest::LodBuilder().Add("big.pcx", lodtest::Packed(lodtest::BigPcx())).Build() +
                                  std::string(64, '\0'));
  dialogs.archive = archive.string();
  TForm1 form(dialogs);
  form.show();
  form.activateWindow();
  QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == form.windowHandle(); });
  form.OpenFile();
  QCoreApplication::processEvents();
  form.ListView1->setFocus();
  form.ListView1->setCurrentIndex(form.ListView1->model()->index(0, 0));

  QElapsedTimer clock;
  clock.start();
  KeyClock keys(clock);
  QTest::keyClick(form.windowHandle(), Qt::Key_F3);
  const qint64 opened = clock.nsecsElapsed() / 1000;
  PreviewWindow* shown = form.previewWindow();
  if (shown == nullptr || !shown->decoding()) {
    std::fprintf(stderr, "no decode running after F3\n");
    return 1;
  }
  shown->pane()->installEventFilter(&keys);
  // The program's own event loop runs until the picture shows.
  QEventLoop loop;
  QTimer poster;
  QObject::connect(&poster, &QTimer::timeout, [&] {
    if (!shown->decoding()) {
      loop.quit();
      return;
    }
    keys.posted.push_back(clock.nsecsElapsed() / 1000);
    QCoreApplication::postEvent(shown->pane(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
  });
  poster.start(10);
  loop.exec();
  const qint64 decoded = clock.nsecsElapsed() / 1000;
  poster.stop();
  QCoreApplication::processEvents();
  const std::size_t n = std::min(keys.posted.size(), keys.handled.size());
  std::vector<double> waits;
  for (std::size_t i = 0; i < n; ++i) waits.push_back((keys.handled[i] - keys.posted[i]) / 1000.0);
  std::sort(waits.begin(), waits.end());
  std::printf("F3 to the window shown: %.1f ms; to the picture shown: %.1f ms (%s)\n", opened / 1000.0,
              decoded / 1000.0, shown->imageView() != nullptr ? "image" : "hex");
  if (waits.empty()) {
    std::printf("no key posted during the decode\n");
    return 1;
  }
  std::printf("%zu keys posted during the decode, answered after %.2f ms median, %.2f ms at most\n",
              waits.size(), waits[waits.size() / 2], waits.back());
  return 0;
}
