// A preview's menu and its save as PNG, driven offscreen through the real
// event loop: the menu opened by a right click, the Menu key and Shift+F10,
// built from the shared table with each item's key, its items run, heard
// by a screen reader; Ctrl+S and the menu's item writing the decoded picture
// at 1:1 with its alpha, nothing for a text, the error box on a failure; and
// the real dialogs, modal to every window of the program.
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <memory>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/scripted_qt.h"
#include "tests/ui/ui_support.h"
#include "ui/Application.h"
#include "ui/PreviewMenu.h"
#include "ui/PreviewWindow.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"
#include "window/preview/PreviewMenu.h"

using lodtest::LodBuilder;
using lodtest::TempDir;

namespace {

enum class Opener { kRightClick, kMenuKey, kShiftF10 };

// A picture with a transparent corner and a half-transparent pixel.
QImage Picture() {
  QImage image(3, 2, QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgba(x * 100, y * 200, 50, 255));
  image.setPixel(0, 0, qRgba(0, 0, 0, 0));
  image.setPixel(2, 1, qRgba(10, 20, 30, 128));
  return image;
}

std::string Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes.toStdString();
}

// "icon.png": a picture; "notes.txt": text.
LodBuilder Entries() { return LodBuilder().Add("icon.png", Png(Picture())).Add("notes.txt", "some text\n"); }

QList<PreviewWindow*> Previews() {
  QList<PreviewWindow*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<PreviewWindow*>(w); p != nullptr && p->isVisible()) shown << p;
  return shown;
}

void SystemKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(window->windowHandle(), key, mods);
  QCoreApplication::processEvents();
}

bool Activate(QWidget* window) {
  window->activateWindow();
  return QTest::qWaitFor([&] {
    return window->isActiveWindow() && QGuiApplication::focusWindow() == window->windowHandle();
  });
}

// Runs `answer` once with the first popup menu or modal window that shows,
// from within its own event loop; gives up after ten seconds.
template <class W>
void WhenShows(std::function<void(W*)> answer, std::function<W*()> find) {
  auto* watch = new QTimer;
  watch->setInterval(10);
  auto waited = std::make_shared<int>(0);
  QObject::connect(watch, &QTimer::timeout, [watch, waited, answer = std::move(answer), find = std::move(find)] {
    W* shown = find();
    if (shown == nullptr && ++*waited < 1000) return;
    watch->stop();
    watch->deleteLater();
    if (shown != nullptr) answer(shown);
  });
  watch->start();
}

void WhenMenuShows(std::function<void(QMenu*)> answer) {
  WhenShows<QMenu>(std::move(answer), [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
}

template <class W>
void WhenModalShows(std::function<void(W*)> answer) {
  WhenShows<W>(std::move(answer), [] {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->isVisible() ? qobject_cast<W*>(modal) : nullptr;
  });
}

// The menu's items: "text|key", a '-' before a greyed one, "--" a separator.
QStringList Items(const QMenu* menu) {
  QStringList items;
  for (const QAction* a : menu->actions())
    items << (a->isSeparator() ? QStringLiteral("--")
                               : (a->isEnabled() ? "" : "-") + a->text() + "|" +
                                     a->shortcut().toString(QKeySequence::PortableText));
  return items;
}

// Triggers the item with `text` as a person does: made current, then Enter.
void Choose(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) {
      menu->setActiveAction(a);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  QFAIL("no such item");
}

const QString kZoomIn = QStringLiteral("Увеличить");
const QString kSave = QStringLiteral("Сохранить как PNG...");
const QString kClose = QStringLiteral("Закрыть");

// The menu of a picture and of a text, as Items() gives them.
const QStringList kPictureItems{
    "Следующий файл|Ctrl+PgDown", "Предыдущий файл|Ctrl+PgUp", "--", "По размеру окна|Ctrl+9",
    "Масштаб 1:1|Ctrl+0", kZoomIn + "|Ctrl++", "Уменьшить|Ctrl+-", "--", "Копировать|Ctrl+C",
    "-Выделить все|Ctrl+A", "-Переносить строки|", "--", kSave + "|Ctrl+S", "--", kClose + "|Esc"};
const QStringList kTextItems{
    "Следующий файл|Ctrl+PgDown", "Предыдущий файл|Ctrl+PgUp", "--", "-По размеру окна|Ctrl+9",
    "-Масштаб 1:1|Ctrl+0", "-" + kZoomIn + "|Ctrl++", "-Уменьшить|Ctrl+-", "--", "Копировать|Ctrl+C",
    "Выделить все|Ctrl+A", "Переносить строки|", "--", "-" + kSave + "|Ctrl+S", "--", kClose + "|Esc"};

}  // namespace

class PreviewMenuTest : public QObject {
  Q_OBJECT

 public:
  explicit PreviewMenuTest(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

 private slots:
  void init();
  void cleanup();
  void eachWayOpensTheMenuAndItsItemsRun_data();
  void eachWayOpensTheMenuAndItsItemsRun();
  void aTextsMenuGreysThePictureCommands();
  void theMenuIsHeardWithItsItems();
  void savesTheDecodedPictureAtOneToOne_data();
  void savesTheDecodedPictureAtOneToOne();
  void ctrlSInATextDoesNothing();
  void aFailedSaveShowsTheSystemsReason();
  void theRealDialogsTakeInputFromEveryWindow();

 private:
  // Opens Entries() and the preview of `row`.
  PreviewWindow* preview(int row);
  void openMenu(PreviewWindow* p, Opener how, const std::function<void(QMenu*)>& answer);

  ScriptedDialogs& dialogs_;
  std::unique_ptr<TForm1> form_;
  TempDir dir_;
};

void PreviewMenuTest::init() {
  form_ = uitest::ShowNewWindow(dialogs_);
  QVERIFY(Activate(form_.get()));
  const std::filesystem::path path = dir_ / "test.lod";
  lodtest::WriteFile(path, Entries().Build() + std::string(64, '\0'));
  form_->OpenArchive(QString::fromStdString(path.string()));
  dialogs_.reset();
}

void PreviewMenuTest::cleanup() {
  form_.reset();
  QCoreApplication::processEvents();
}

PreviewWindow* PreviewMenuTest::preview(int row) {
  if (!Activate(form_.get())) return nullptr;
  form_->ListView1->setFocus();
  form_->ListView1->setCurrentIndex(form_->ListView1->model()->index(row, 0));
  SystemKey(form_.get(), Qt::Key_F3);
  PreviewWindow* p = form_->previewWindow();
  // A picture is decoded off the window's thread.
  if (p == nullptr || !QTest::qWaitFor([p] { return !p->decoding(); })) return nullptr;
  return Activate(p) ? p : nullptr;
}

void PreviewMenuTest::openMenu(PreviewWindow* p, Opener how, const std::function<void(QMenu*)>& answer) {
  bool shown = false;
  WhenMenuShows([&](QMenu* menu) {
    shown = true;
    QCOMPARE(menu->objectName(), QString::fromUtf8(kPreviewMenuName));
    answer(menu);
  });
  QWidget* viewport = p->pane()->viewport();
  switch (how) {
    case Opener::kRightClick: {
      // The menu opens on the press, and its choice may close the window.
      const QPoint at = viewport->mapTo(p, QPoint(5, 5));
      const QPointer<QWindow> window(p->windowHandle());
      QTest::mousePress(window, Qt::RightButton, {}, at);
      if (window) QTest::mouseRelease(window, Qt::RightButton, {}, at);
      break;
    }
    case Opener::kMenuKey:
      // The system makes the Menu key a context menu event for the focus
      // widget; the key itself reaches the window first.
      SystemKey(p, Qt::Key_Menu);
      QCoreApplication::postEvent(p->pane(), new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(),
                                                                   QCursor::pos()));
      break;
    case Opener::kShiftF10:
      SystemKey(p, Qt::Key_F10, Qt::ShiftModifier);
      break;
  }
  QTRY_VERIFY_WITH_TIMEOUT(shown, 10000);
  QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
}

void PreviewMenuTest::eachWayOpensTheMenuAndItsItemsRun_data() {
  QTest::addColumn<int>("how");
  QTest::newRow("right click") << static_cast<int>(Opener::kRightClick);
  QTest::newRow("Menu key") << static_cast<int>(Opener::kMenuKey);
  QTest::newRow("Shift+F10") << static_cast<int>(Opener::kShiftF10);
}

void PreviewMenuTest::eachWayOpensTheMenuAndItsItemsRun() {
  QFETCH(int, how);
  const QPointer<PreviewWindow> p(preview(0));
  QVERIFY(p);
  QVERIFY(p->imageView());
  const QStringList& picture = kPictureItems;
  int menus = 0;
  openMenu(p, static_cast<Opener>(how), [&](QMenu* menu) {
    ++menus;
    QCOMPARE(Items(menu), picture);
    Choose(menu, kZoomIn);
  });
  QCOMPARE(p->pane()->place().zoomPercent(), 150);
  // One menu for one key: the Menu key opens it once.
  QTest::qWait(50);
  QCOMPARE(menus, 1);
  QVERIFY(QApplication::activePopupWidget() == nullptr);
  // Esc closes the menu, not the window; "Закрыть" the window.
  openMenu(p, static_cast<Opener>(how), [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
  QVERIFY(!p.isNull() && p->isVisible());
  openMenu(p, static_cast<Opener>(how), [](QMenu* menu) { Choose(menu, kClose); });
  QTRY_VERIFY(p.isNull());
  QVERIFY(dialogs_.log.empty());
}

void PreviewMenuTest::aTextsMenuGreysThePictureCommands() {
  PreviewWindow* p = preview(1);
  QVERIFY(p);
  QVERIFY(p->rowsView());
  openMenu(p, Opener::kShiftF10, [&](QMenu* menu) {
    QCOMPARE(Items(menu), kTextItems);
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  QVERIFY(dialogs_.log.empty());
}

void PreviewMenuTest::theMenuIsHeardWithItsItems() {
  PreviewWindow* p = preview(0);
  QVERIFY(p);
  QStringList heard;
  openMenu(p, Opener::kShiftF10, [&](QMenu* menu) {
    // The application's accessible tree holds the open menu, each item
    // named by its text, with its key.
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(app);
    QAccessibleInterface* found = nullptr;
    for (int i = 0; i < app->childCount(); ++i)
      if (QAccessibleInterface* c = app->child(i); c != nullptr && c->object() == menu) found = c;
    QVERIFY(found);
    QCOMPARE(found->role(), QAccessible::PopupMenu);
    for (int i = 0; i < found->childCount(); ++i) {
      QAccessibleInterface* item = found->child(i);
      if (item->role() == QAccessible::Separator) continue;
      heard << item->text(QAccessible::Name) + "|" + item->text(QAccessible::Accelerator) +
                   (item->state().disabled ? "-" : "");
    }
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  QStringList items;
  for (const QString& item : kPictureItems)
    if (item != QStringLiteral("--")) items << (item.startsWith('-') ? item.mid(1) + "-" : item);
  QCOMPARE(heard, items);
}

void PreviewMenuTest::savesTheDecodedPictureAtOneToOne_data() {
  QTest::addColumn<bool>("byMenu");
  QTest::newRow("Ctrl+S") << false;
  QTest::newRow("menu") << true;
}

void PreviewMenuTest::savesTheDecodedPictureAtOneToOne() {
  QFETCH(bool, byMenu);
  PreviewWindow* p = preview(0);
  QVERIFY(p);
  // Zoomed: the file is still the picture at 1:1.
  SystemKey(p, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(p->pane()->place().zoomPercent(), 150);
  TempDir out;
  const std::filesystem::path target = out / "saved.png";
  dialogs_.pictureAnswers.push_back(target.string());
  if (byMenu)
    openMenu(p, Opener::kRightClick, [](QMenu* menu) { Choose(menu, kSave); });
  else
    SystemKey(p, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("png:icon.png")});
  QImage saved(QString::fromStdString(target.string()), "png");
  QVERIFY(!saved.isNull());
  QCOMPARE(saved.convertToFormat(QImage::Format_ARGB32), Picture());
}

void PreviewMenuTest::ctrlSInATextDoesNothing() {
  PreviewWindow* p = preview(1);
  QVERIFY(p);
  SystemKey(p, Qt::Key_S, Qt::ControlModifier);
  QTest::qWait(20);
  QVERIFY(dialogs_.log.empty());
  QCOMPARE(Previews().size(), 1);
}

void PreviewMenuTest::aFailedSaveShowsTheSystemsReason() {
  PreviewWindow* p = preview(0);
  QVERIFY(p);
  TempDir out;
  dialogs_.pictureAnswers.push_back((out / "missing" / "x.png").string());
  SystemKey(p, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(QtLog(dialogs_.log), (QStringList{QStringLiteral("png:icon.png"),
                                             QStringLiteral("error:Зорвик LOD файлов|Invalid filename.")}));
  QVERIFY(lodtest::FilesIn(out.path()).empty());
}

void PreviewMenuTest::theRealDialogsTakeInputFromEveryWindow() {
  // The program's own dialogs: the save dialog of the picture and the error
  // box, each modal to every window, the main window and the previews.
  form_.reset();
  QtDialogs real;
  TForm1 form(real);
  form.show();
  QVERIFY(Activate(&form));
  const std::filesystem::path archive = dir_ / "test.lod";
  form.OpenArchive(QString::fromStdString(archive.string()));
  QVERIFY(Activate(&form));
  form.ListView1->setFocus();
  form.ListView1->setCurrentIndex(form.ListView1->model()->index(0, 0));
  SystemKey(&form, Qt::Key_F3);
  const QPointer<PreviewWindow> picture(form.previewWindow());
  QVERIFY(picture);
  QVERIFY(QTest::qWaitFor([&] { return !picture->decoding(); }));
  QVERIFY(Activate(picture));
  TempDir out;

  // While the dialog is open, F3 in the main window, Esc in the preview and
  // Ctrl+S again do nothing.
  bool looked = false;
  WhenModalShows<QFileDialog>([&](QFileDialog* dialog) {
    looked = true;
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Сохранить как PNG"));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("PNG (*.png)")});
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(picture.data()));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("icon.png"));
    SystemKey(&form, Qt::Key_F3);
    SystemKey(picture, Qt::Key_Escape);
    SystemKey(picture, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Previews().size(), 1);
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(dialog));
    // A name typed without its extension gets ".png".
    dialog->setDirectory(QString::fromStdString(out.path().string()));
    name->setText(QStringLiteral("typed"));
    QTest::keyClick(name, Qt::Key_Return);
  });
  SystemKey(picture, Qt::Key_S, Qt::ControlModifier);
  QTRY_VERIFY(looked);
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  QCOMPARE(lodtest::FilesIn(out.path()), std::vector<std::string>{"typed.png"});
  QCOMPARE(QImage(QString::fromStdString((out / "typed.png").string())).convertToFormat(QImage::Format_ARGB32),
           Picture());

  // The error box of a failed save, into a folder that is not there: modal
  // to every window as well. The dialog opens where it was last confirmed.
  const std::filesystem::path missing = out / "missing" / "x.png";
  bool boxed = false;
  WhenModalShows<QFileDialog>([&](QFileDialog* dialog) {
    QCOMPARE(QDir(dialog->directory()).absolutePath(),
             QDir(QString::fromStdString(out.path().string())).absolutePath());
    WhenModalShows<QMessageBox>([&](QMessageBox* box) {
      boxed = true;
      QCOMPARE(box->icon(), QMessageBox::Critical);
      QCOMPARE(box->text(), QStringLiteral("Invalid filename."));
      QCOMPARE(box->windowModality(), Qt::ApplicationModal);
      SystemKey(&form, Qt::Key_F3);
      SystemKey(picture, Qt::Key_Escape);
      QCOMPARE(Previews().size(), 1);
      QTest::keyClick(box, Qt::Key_Return);
    });
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(QString::fromStdString(missing.string()));
    QTest::keyClick(name, Qt::Key_Return);
  });
  SystemKey(picture, Qt::Key_S, Qt::ControlModifier);
  QTRY_VERIFY(boxed);
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  QVERIFY(!std::filesystem::exists(missing.parent_path()));
  // Input again once the box is gone.
  QVERIFY(Activate(picture));
  SystemKey(picture, Qt::Key_Escape);
  QTRY_VERIFY(picture.isNull());
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ScriptedDialogs dialogs;
  Application app(argc, argv);
  PreviewMenuTest test(dialogs);
  return QTest::qExec(&test, argc, argv);
}

#include "preview_menu_test.moc"
