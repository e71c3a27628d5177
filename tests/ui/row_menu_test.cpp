// The list's context menu, opened as a person opens it (a right click on a
// row, the Menu key, Shift+F10) and answered through its own event loop.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/ui/ui_support.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "window/RowMenu.h"

using lodtest::TempDir;

namespace {

enum class Opener { kRightClick, kMenuKey, kShiftF10 };

// The menu's texts, in order, with the disabled ones marked by a '-'.
QStringList Items(const QMenu* menu) {
  QStringList texts;
  for (const QAction* a : menu->actions()) texts << (a->isEnabled() ? "" : "-") + a->text();
  return texts;
}

// Runs `answer` with the first menu that shows, from the menu's own event
// loop. The watch stops with it, or after ten seconds.
void WhenMenuShows(std::function<void(QMenu*)> answer) {
  auto* watch = new QTimer;
  watch->setInterval(10);
  auto waited = std::make_shared<int>(0);
  QObject::connect(watch, &QTimer::timeout, [watch, waited, answer = std::move(answer)] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr && ++*waited < 1000) return;
    watch->stop();
    watch->deleteLater();
    if (menu != nullptr) answer(menu);
  });
  watch->start();
}

// Picks item `index` of an open menu by keys, as a person does.
void Choose(QMenu* menu, int index) {
  menu->setActiveAction(menu->actions().at(0));
  for (int i = 0; i < index; ++i) QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
}

}  // namespace

class RowMenuTest : public QObject {
  Q_OBJECT

 public:
  explicit RowMenuTest(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

 private slots:
  void init();
  void cleanup();
  void eachWayOpensTheMenuAndItsCommandsRun_data();
  void eachWayOpensTheMenuAndItsCommandsRun();
  void itsLookAndFindOpenTheirWindows();
  void escClosesTheMenuAndAsksNothing();
  void theEditorKeepsItsOwnMenu();
  void namesAreCopiedOneALineWithoutControlCharacters();

 private:
  void select(std::initializer_list<int> rows);
  // Opens the menu the way `how` says; `answer` runs once it shows, with it.
  void openMenu(Opener how, const std::function<void(QMenu*)>& answer);

  ScriptedDialogs& dialogs_;
  std::unique_ptr<TForm1> form_;
  TempDir dir_;
};

void RowMenuTest::init() {
  form_ = uitest::ShowNewWindow(dialogs_);
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  form_->OpenArchive(QString::fromStdString(windowtest::WriteArchive(dir_, windowtest::ThreeEntries())));
  form_->ListView1->setFocus();
  dialogs_.reset();
}

void RowMenuTest::cleanup() { form_.reset(); }

void RowMenuTest::select(std::initializer_list<int> rows) {
  uitest::SelectRows(form_->ListView1, rows);
}

void RowMenuTest::openMenu(Opener how, const std::function<void(QMenu*)>& answer) {
  bool shown = false;
  WhenMenuShows([&](QMenu* menu) {
    shown = true;
    answer(menu);
  });
  // Mouse and keys through the window, as the window system delivers them.
  QTreeView* list = form_->ListView1;
  QWindow* window = form_->windowHandle();
  switch (how) {
    case Opener::kRightClick: {
      // On the second row, which a right click selects.
      const QRect row = list->visualRect(list->model()->index(1, 0));
      const QPoint at = list->viewport()->mapTo(form_.get(), row.center());
      QTest::mousePress(window, Qt::RightButton, {}, at);
      QTest::mouseRelease(window, Qt::RightButton, {}, at);
      break;
    }
    case Opener::kMenuKey:
      // The system's key handling makes the Menu key a context menu event
      // for the focus widget, at the mouse pointer.
      QCoreApplication::postEvent(list, new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(),
                                                              QCursor::pos()));
      break;
    case Opener::kShiftF10:
      QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
      break;
  }
  QTRY_VERIFY_WITH_TIMEOUT(shown, 10000);
  QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
}

void RowMenuTest::eachWayOpensTheMenuAndItsCommandsRun_data() {
  QTest::addColumn<int>("how");
  QTest::newRow("right click") << static_cast<int>(Opener::kRightClick);
  QTest::newRow("Menu key") << static_cast<int>(Opener::kMenuKey);
  QTest::newRow("Shift+F10") << static_cast<int>(Opener::kShiftF10);
}

void RowMenuTest::eachWayOpensTheMenuAndItsCommandsRun() {
  QFETCH(int, how);
  const auto opener = static_cast<Opener>(how);
  QStringList expected;
  for (const window::RowMenuItem& item : window::kRowMenu) expected << QString::fromUtf8(item.text);

  // "Копировать имя": the selected rows' names, one a line. A right click
  // selects the row it lands on.
  select({0, 2});
  openMenu(opener, [&](QMenu* menu) {
    QCOMPARE(Items(menu), expected);
    Choose(menu, 3);
  });
  const QString copied = opener == Opener::kRightClick ? QStringLiteral("sprite.bmp")
                                                       : QStringLiteral("readme.txt\nПривет.txt");
  QCOMPARE(QGuiApplication::clipboard()->text(), copied);
  QVERIFY(dialogs_.log.empty());

  // "Сохранить" is the Save button's command: two rows need the box.
  select({0, 2});
  openMenu(opener, [](QMenu* menu) { Choose(menu, 0); });
  const std::string saved = opener == Opener::kRightClick
                                ? "save:sprite.bmp"
                                : "message:Нужно выделить из списка один файл.";
  QVERIFY(!dialogs_.log.empty());
  QCOMPARE(QString::fromStdString(dialogs_.log[0]), QString::fromStdString(saved));

  // With no row selected, copying has nothing to copy (a right click
  // selects its row, so only the keys open it so).
  if (opener != Opener::kRightClick) {
    select({});
    openMenu(opener, [&](QMenu* menu) {
      QStringList greyed = expected;
      greyed[3] = "-" + greyed[3];
      QCOMPARE(Items(menu), greyed);
      QTest::keyClick(menu, Qt::Key_Escape);
    });
  }
}

void RowMenuTest::itsLookAndFindOpenTheirWindows() {
  const auto shownWindow = [](const QString& title) {
    for (const QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == title) return true;
    return false;
  };
  select({0});
  openMenu(Opener::kShiftF10, [](QMenu* menu) { Choose(menu, 1); });  // "Просмотр"
  QTRY_VERIFY(shownWindow(QStringLiteral("Просмотр - readme.txt")));
  openMenu(Opener::kShiftF10, [](QMenu* menu) { Choose(menu, 2); });  // "Найти..."
  QTRY_VERIFY(shownWindow(QStringLiteral("Найти")));
  QVERIFY(dialogs_.log.empty());
}

void RowMenuTest::escClosesTheMenuAndAsksNothing() {
  select({0});
  openMenu(Opener::kShiftF10, [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
  QVERIFY(dialogs_.log.empty());
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->ListView1));
}

void RowMenuTest::theEditorKeepsItsOwnMenu() {
  select({0});
  QTest::keyClick(form_->ListView1, Qt::Key_F2);
  QLineEdit* editor = nullptr;
  QTRY_VERIFY((editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr);
  // Shift+F10 in the editor opens the editor's own menu, not the rows'.
  bool shown = false;
  WhenMenuShows([&](QMenu* menu) {
    shown = true;
    QVERIFY(menu->objectName() != QStringLiteral("RowMenu"));
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  QCoreApplication::postEvent(editor, new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(),
                                                            QCursor::pos()));
  QTRY_VERIFY(shown);
  QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
  QVERIFY(dialogs_.log.empty());
}

void RowMenuTest::namesAreCopiedOneALineWithoutControlCharacters() {
  // A name with a line end, a tab, a control byte and an escape sequence:
  // the clipboard holds one line a row, each control character as '?', so a
  // paste into a shell runs nothing; the list shows the name as it is.
  const std::string hostile = "b\nnew\tln\x01\x1b[31m";
  form_->OpenArchive(QString::fromStdString(windowtest::WriteArchive(
      dir_, lodtest::LodBuilder().Add(hostile, "x").Add("plain.txt", "y"), "hostile.lod")));
  form_->ListView1->setFocus();
  QCOMPARE(form_->ListView1->model()->index(0, 0).data().toString(), QString::fromStdString(hostile));
  select({0, 1});
  openMenu(Opener::kShiftF10, [](QMenu* menu) { Choose(menu, 3); });
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b?new?ln??[31m\nplain.txt"));
  QVERIFY(dialogs_.log.empty());
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ScriptedDialogs dialogs;
  Application app(argc, argv);
  RowMenuTest test(dialogs);
  return QTest::qExec(&test, argc, argv);
}

#include "row_menu_test.moc"
