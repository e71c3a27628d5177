// The preview and the find dialog opened beside the main window, on two
// screens, through the real event loop: F3 on a picture and Ctrl+F; F1 from
// every window; Ctrl+C in the list. Where exactly they go is tested once in
// tests/window/placement_test.cpp; here, that the face asks the rule with
// the right screen, frame and sizes.
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/scripted_qt.h"
#include "tests/ui/ui_support.h"
#include "ui/Application.h"
#include "ui/FindDialog.h"
#include "ui/PreviewPaneWidget.h"
#include "ui/PreviewWindow.h"
#include "ui/Unit1.h"

using lodtest::LodBuilder;

namespace {

std::string Bmp(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb(20, 90, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "bmp").write(image);
  return bytes.toStdString();
}

void Type(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWindow* w = QGuiApplication::focusWindow();
  QVERIFY(w != nullptr);
  QTest::sendKeyEvent(QTest::Click, w, key, QString(), mods);
}

PreviewWindow* ShownPreview() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<PreviewWindow*>(w); p != nullptr && p->isVisible()) return p;
  return nullptr;
}

}  // namespace

class BesideTest : public QObject {
  Q_OBJECT

 public:
  explicit BesideTest(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

 private slots:
  void init() {
    form_ = uitest::ShowNewWindow(dialogs_);
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    const auto path = dir_ / "beside.lod";
    lodtest::WriteFile(path, LodBuilder().Add("picture.bmp", Bmp(800, 600)).Add("readme.txt", "a").Build() +
                                 std::string(64, '\0'));
    form_->OpenArchive(QString::fromStdString(path.string()));
    QCOMPARE(form_->ListView1->model()->rowCount(), 2);
    dialogs_.log.clear();
  }
  void cleanup() {
    form_.reset();
    QTRY_VERIFY(ShownPreview() == nullptr);
  }

  // On the second screen: the picture's preview at 1:1 to the main
  // window's right; the find dialog then clear of both.
  void thePreviewAndTheDialogOpenBesideTheWindowOnItsScreen() {
    QScreen* second = QGuiApplication::screens().value(1);
    QVERIFY(second != nullptr);
    form_->move(second->availableGeometry().topLeft() + QPoint(40, 100));
    QTRY_COMPARE(QGuiApplication::screenAt(form_->frameGeometry().center()), second);
    form_->ListView1->setFocus();
    form_->ListView1->setCurrentIndex(form_->ListView1->model()->index(0, 0));
    Type(Qt::Key_F3);
    PreviewWindow* preview = ShownPreview();
    QVERIFY(preview != nullptr);
    const QRect main = form_->frameGeometry(), free = second->availableGeometry();
    QCOMPARE(preview->frameGeometry().left(), main.right() + 1);
    QCOMPARE(preview->frameGeometry().top(), main.top());
    QVERIFY(free.contains(preview->frameGeometry()));
    // Sized to the picture: the whole of it shows at 1:1 once decoded, off
    // the window's thread.
    QTRY_VERIFY(!preview->decoding());
    QVERIFY(preview->imageView() != nullptr);
    const QSize room = preview->imageView()->maximumViewportSize();
    QVERIFY2(room.width() >= 800 && room.height() >= 600, qPrintable(QStringLiteral("%1x%2").arg(room.width()).arg(room.height())));
    QVERIFY(room.width() < 800 + 20 && room.height() < 600 + 20);

    form_->find();  // as Ctrl+F in the main window
    FindDialog* find = form_->findDialog();
    QVERIFY(find != nullptr);
    QTRY_VERIFY(find->isVisible());
    QVERIFY(free.contains(find->frameGeometry()));
    QVERIFY(!find->frameGeometry().intersects(main));
    QVERIFY(!find->frameGeometry().intersects(preview->frameGeometry()));

    // Moved by the user, it stays where it was put when it comes back.
    find->move(find->pos() + QPoint(5, 7));
    const QPoint put = find->pos();
    QTest::mouseClick(find->closeButton, Qt::LeftButton);
    QTRY_VERIFY(!find->isVisible());
    form_->find();
    QTRY_VERIFY(find->isVisible());
    QCOMPARE(find->pos(), put);
  }

  // The first screen, 1024 x 768: below the window the preview shrinks to
  // the room left; with no room on any side it goes to the right edge at
  // its smallest, and the find dialog then keeps clear of it.
  void aSmallScreenShrinksThePreviewOrPutsItAtTheRightEdge() {
    QScreen* first = QGuiApplication::screens().value(0);
    QCOMPARE(QGuiApplication::screenAt(form_->frameGeometry().center()), first);
    const QRect free = first->availableGeometry();
    form_->ListView1->setFocus();
    form_->ListView1->setCurrentIndex(form_->ListView1->model()->index(1, 0));
    Type(Qt::Key_F3);
    PreviewWindow* preview = ShownPreview();
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->frameGeometry().top(), form_->frameGeometry().bottom() + 1);
    QCOMPARE(preview->frameGeometry().bottom(), free.bottom());
    QVERIFY(preview->height() < 480 && preview->height() >= 240);
    preview->close();
    QTRY_VERIFY(ShownPreview() == nullptr);

    form_->move(247, 200);
    QTRY_COMPARE(form_->pos(), QPoint(247, 200));
    form_->activateWindow();
    QTRY_VERIFY(form_->isActiveWindow());
    form_->ListView1->setFocus();
    Type(Qt::Key_F3);
    preview = ShownPreview();
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->frameGeometry().right(), free.right());
    QCOMPARE(preview->size(), QSize(320, 240));
    QVERIFY(free.contains(preview->frameGeometry()));
    form_->find();  // as Ctrl+F in the main window
    FindDialog* find = form_->findDialog();
    QTRY_VERIFY(find != nullptr && find->isVisible());
    QVERIFY(free.contains(find->frameGeometry()));
    QVERIFY(!find->frameGeometry().intersects(form_->frameGeometry()));
    QVERIFY(!find->frameGeometry().intersects(preview->frameGeometry()));
  }

  // F1 is About from the main window, a preview and the find dialog, the
  // field and a button alike; in the in-place editor it is the editor's.
  void f1OpensAboutFromEveryWindow() {
    QTreeView* list = form_->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    Type(Qt::Key_F1);
    Type(Qt::Key_F3);
    QTRY_VERIFY(ShownPreview() != nullptr && ShownPreview()->isActiveWindow());
    Type(Qt::Key_F1);
    Type(Qt::Key_F1, Qt::ShiftModifier);  // exactly F1
    form_->find();
    FindDialog* find = form_->findDialog();
    QTRY_VERIFY(find->isActiveWindow());
    Type(Qt::Key_F1);
    find->nextButton->setFocus();
    Type(Qt::Key_F1);
    QCOMPARE(dialogs_.log.size(), 4u);
    for (const std::string& line : dialogs_.log) QVERIFY(line.rfind("about:О программе|", 0) == 0);
    dialogs_.log.clear();
    form_->activateWindow();
    QTRY_VERIFY(form_->isActiveWindow());
    list->setFocus();
    Type(Qt::Key_F2);
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
    Type(Qt::Key_F1);
    QCOMPARE(QtLog(dialogs_.log), QStringList{});
  }

  // Ctrl+C in the list is "Копировать имя": the same names on the clipboard.
  void ctrlCInTheListCopiesTheNames() {
    QTreeView* list = form_->ListView1;
    list->setFocus();
    uitest::SelectRows(list, {0, 1});
    QGuiApplication::clipboard()->clear();
    Type(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("picture.bmp\nreadme.txt"));
    QGuiApplication::clipboard()->clear();
    Type(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // exactly Ctrl+C
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    uitest::SelectRows(list, {1});
    Type(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("readme.txt"));
  }

 private:
  ScriptedDialogs& dialogs_;
  lodtest::TempDir dir_;
  std::unique_ptr<TForm1> form_;
};

int main(int argc, char** argv) {
  // Two screens: 1024 x 768 and, to its right, 1920 x 1080.
  lodtest::TempDir dir;
  const std::filesystem::path config = dir / "screens.json";
  std::ofstream(config) << R"({"screens": [)"
                        << R"({"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
                        << R"({"name": "wide", "x": 1024, "y": 0, "width": 1920, "height": 1080,)"
                        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QByteArray::fromStdString(config.string()));
  ScriptedDialogs dialogs;
  Application app(argc, argv);
  BesideTest test(dialogs);
  return QTest::qExec(&test, argc, argv);
}

#include "beside_test.moc"
