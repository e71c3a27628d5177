// The window on a screen too small for its place: scaling 2 on a 1280x1024
// screen leaves 640x512 device-independent pixels, and the form's place
// (247, 157) would put the buttons past the right edge.
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ui/Application.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"
#include "tests/support/lod_builder.h"

class PlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void windowMovesOntoTheScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->availableGeometry(), QRect(0, 0, 640, 512));
    QtDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Moved left just enough for the frame to end at the screen's edge.
    QCOMPARE(form.pos(), QPoint(640 - form.frameGeometry().width(), 157));
    QVERIFY(screen->availableGeometry().contains(form.frameGeometry()));
    QVERIFY(screen->availableGeometry().contains(
        QRect(form.Button4->mapToGlobal(QPoint()), form.Button4->size())));
  }
};

int main(int argc, char** argv) {
  // A virtual screen of 1280x1024 pixels, scaled by 2.
  lodtest::TempDir dir;
  const std::filesystem::path config = dir / "screens.json";
  std::ofstream(config) << R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1280,)"
                        << R"( "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QByteArray::fromStdString(config.string()));
  qputenv("QT_SCALE_FACTOR", "2");
  Application app(argc, argv);
  PlacementTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "placement_test.moc"
