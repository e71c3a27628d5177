// The main window, driven offscreen: its layout and start state, opening an
// archive, saving one entry and all entries, the question on Esc, and the
// error box. Dialogs are answered by a script.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <iterator>
#include <memory>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/scripted_qt.h"
#include "tests/ui/ui_support.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"
#include "window/Form.h"

namespace fs = std::filesystem;
using lodtest::LodBuilder;
using lodtest::TempDir;

namespace {

// Log lines have the form "kind:text", so these two match the whole entry, prefix included. The
// first is what any save command logs when the selection is not exactly one row, the second what
// the save-all command logs when it asks for a folder.
const QString kSelectOne = QStringLiteral("message:Нужно выделить из списка один файл.");
const QString kSaveAllPrompt = QStringLiteral("dir:Укажите каталог для записи распакованных файлов");

// A file's bytes, or a marker when it cannot be read.
std::string ReadFile(const fs::path& path) {
  // The marker carries the path, so a comparison of contents fails with a message that says which
  // file is absent. A directory at that path gives the marker too.
  if (!fs::is_regular_file(path)) return "<no file " + path.string() + ">";
  return lodtest::ReadFile(path);
}

// Goes through UTF-8, so a path whose bytes are not valid UTF-8 does not survive the trip; a test
// with such a path has to keep it as a std::string.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The entry writer reads two bytes 48 bytes into every entry, so archives
// here carry some bytes after the last entry's data.
QString WriteArchive(const TempDir& dir, const LodBuilder& builder,
                     const std::string& name = "test.lod") {
  const fs::path path = dir / name;
  // 64 bytes cover the read even for an empty last entry: it needs bytes 48 and 49, so 50 in all.
  // "hello", the last entry of ThreeEntries(), has 5 bytes of its own and would not be enough.
  lodtest::WriteFile(path, builder.Build() + std::string(64, '\0'));
  return Q(path);
}

// "Привет.txt" in code page 1251.
const std::string kCyrillicName = "\xcf\xf0\xe8\xe2\xe5\xf2.txt";

// The rows that most tests refer to by number: 0 is stored plain, 1 is packed, 2 is plain with a
// name that is not ASCII. Changing the order or the contents changes the positions, names and file
// bytes that the tests expect.
LodBuilder ThreeEntries() {
  return LodBuilder()
      .Add("readme.txt", "plain text")
      .Add("sprite.bmp", lodtest::Packed("the inflated picture"))
      .Add(kCyrillicName, "hello");
}

// True while an in-place editor is open in `list`.
bool IsEditing(const QTreeView* list) {
  // The visibility check matters because a closed editor is hidden first and deleted later by the
  // event loop, so for a while it is still found among the children.
  for (const QLineEdit* e : list->findChildren<QLineEdit*>())
    if (e->isVisible()) return true;
  return false;
}

// A key pressed and released as the system delivers it: posted to `w`, then
// carried through the event loop.
void PostKey(QWidget* w, int key, const QString& text = {}) {
  // The event queue takes ownership and deletes the events, so they must come from new. Both are
  // queued before either is handled; if the press leads to the destruction of `w`, Qt drops what
  // is still queued for it.
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
  QCoreApplication::processEvents();
}

// A double-click as the system delivers it: press, release, double-click,
// release.
void DoubleClick(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = {}) {
  // The first press changes the selection before the double-click arrives: on a row it selects
  // that row, below the rows it clears the selection, and with Shift in `mods` it extends it. The
  // save that the double-click asks for then sees the new selection.
  QTest::mousePress(w, Qt::LeftButton, mods, pos);
  QTest::mouseRelease(w, Qt::LeftButton, mods, pos);
  QTest::mouseDClick(w, Qt::LeftButton, mods, pos);
  QTest::mouseRelease(w, Qt::LeftButton, mods, pos);
}

// The three ways to ask for a save of the selected row; saveNeedsExactlyOneRow crosses them with
// the number of selected rows.
enum class Trigger { Button, DoubleClick, Enter };

// What the user does to the window in the wiring table.
enum class Action {
  // Each action has one row in eachControlAndKeyReachesItsCommand_data() and one case in the
  // switch of the test. A new one needs both: without a case the window is left alone and the row
  // compares an untouched window.
  kClickButton1,
  kClickButton2,
  kClickButton3,
  kClickButton4,
  kEnterInList,
  kDoubleClickInList,
  kEscOnList,
  kEscOnButton2,
  kEscOnCheckBox1,
  kClickIcon,
  kDoubleClickIcon,
  kCloseBox,
  kDropFile,
  kCommandLine,
};

// What a real dialog does while it is open: it is modal, takes the focus
// from the window and runs an event loop of its own until it is answered.
void RunModalStandIn() {
  QDialog box;
  box.setModal(true);
  QTimer::singleShot(150, &box, &QDialog::accept);
  box.exec();
}

}  // namespace

// Drives a real TForm1 through mouse, key, drop and close events and judges it by the dialogs it
// logs, the quits it signals, its controls and the files it writes. QTest runs init() and
// cleanup() around each test function and each data row, so every row starts with a new window, an
// empty catalog and an empty script. A test queues its dialog answers before the action that needs
// them, since the dialogs are answered while the action runs, and compares the log afterwards.
class WindowTest : public QObject {
  Q_OBJECT

 public:
  // The script is held by reference and handed on to each window, so it must outlive this object;
  // main() declares it first.
  explicit WindowTest(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

 private slots:
  // QTest finds these by name: init() and cleanup() are its hooks, the other slots run as tests,
  // and a slot ending in _data fills the table for the test whose name it extends. Renaming one of
  // such a pair alone leaves the test without its rows.
  void init();
  void cleanup();

  void startsInItsInitialState();
  void tabWalksTheControlsInOrder();
  void eachControlAndKeyReachesItsCommand_data();
  void eachControlAndKeyReachesItsCommand();
  void openListsTheCatalog();
  void saveNeedsExactlyOneRow_data();
  void saveNeedsExactlyOneRow();
  void saveWritesTheConfirmedFile();
  void saveProposesAnEditedCaption();
  void savesReadAnArchiveWhosePathIsNotUtf8();
  void saveAllWritesEveryEntry_data();
  void saveAllWritesEveryEntry();
  void commandsDuringSaveAll();
  void doubleClickDoesNotStartEditing();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();
  void enterSavesFromTheListAndCommitsTheEditor();
  void escWhileEditing_data();
  void escWhileEditing();
  void openDialogAcceptsAMissingFile();
  void saveDialogAsksBeforeReplacing();
  void messageBoxesOfBothKinds();

 private:
  // Logs an "open" line as a side effect, so tests that compare the log of a later command clear
  // it after this call.
  void open(const QString& path);
  QStringList row(int i) const;
  void select(std::initializer_list<int> rows);
  QStringList filesIn(const TempDir& dir) const;

  ScriptedDialogs& dialogs_;
  std::unique_ptr<TForm1> form_;
};

void WindowTest::init() {
  form_ = uitest::ShowNewWindow(dialogs_);
  // QApplication::focusWidget() is null while no window is active, and the focus and key tests
  // rest on it. When this check fails, QTest skips the test function.
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

// The old window goes before the next init() empties the global catalog. Left to the assignment in
// init(), it would still be alive while the catalog is cleared under it and the new window is
// built.
void WindowTest::cleanup() { form_.reset(); }

void WindowTest::open(const QString& path) {
  // The answer must be in the queue before the click, because the click runs the command and takes
  // it at once.
  dialogs_.openAnswers.push_back(path.toStdString());
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
}

QStringList WindowTest::row(int i) const {
  QStringList texts;
  // Name, position and size as the list displays them, so numbers are compared as text.
  for (int c = 0; c < 3; ++c) texts << form_->ListView1->model()->index(i, c).data().toString();
  return texts;
}

void WindowTest::select(std::initializer_list<int> rows) {
  uitest::SelectRows(form_->ListView1, rows);
}

QStringList WindowTest::filesIn(const TempDir& dir) const {
  QStringList names;
  // Callers compare the result as an ordered list, with ASCII names before "Привет.txt", whose
  // UTF-8 bytes are larger.
  for (const std::string& name : lodtest::FilesIn(dir.path())) names << QString::fromStdString(name);
  return names;
}

void WindowTest::startsInItsInitialState() {
  TForm1& f = *form_;
  QCOMPARE(f.windowTitle(), QStringLiteral("Зорвик LODов"));
  QCOMPARE(f.size(), QSize(form::kClientWidth, form::kClientHeight));
  // Equal minimum and maximum sizes are what keeps the user from resizing the window.
  QCOMPARE(f.minimumSize(), f.maximumSize());
  QCOMPARE(f.pos(), QPoint(form::kLeft, form::kTop));
  QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(f.windowFlags() & Qt::WindowMinimizeButtonHint);
  QVERIFY(!f.windowIcon().isNull());

  // Every control of the form's table, read back from the window.
  for (const form::Control& c : form::kControls) {
    // The lookup goes by object name, so a control whose object name differs from its name in the
    // table counts as absent here.
    auto* w = f.findChild<QWidget*>(QString::fromLatin1(c.name));
    // Passing the name as the message tells which control of the loop failed; a plain QVERIFY
    // would report the same line for all of them.
    QVERIFY2(w != nullptr, c.name);
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
      case form::Kind::kList:
        QVERIFY2(qobject_cast<QTreeView*>(w) != nullptr, c.name);
        break;
      case form::Kind::kButton:
        QVERIFY2(qobject_cast<QPushButton*>(w) != nullptr, c.name);
        QCOMPARE(static_cast<QPushButton*>(w)->text(), text);
        // Enter presses the button that has the focus; none is the default.
        QVERIFY(static_cast<QPushButton*>(w)->autoDefault());
        QVERIFY(!static_cast<QPushButton*>(w)->isDefault());
        break;
      case form::Kind::kCheckBox:
        QVERIFY2(qobject_cast<QCheckBox*>(w) != nullptr, c.name);
        QCOMPARE(static_cast<QCheckBox*>(w)->text(), text);
        break;
      case form::Kind::kProgressBar:
        QVERIFY2(qobject_cast<QProgressBar*>(w) != nullptr, c.name);
        break;
      case form::Kind::kLabel:
        QVERIFY2(qobject_cast<QLabel*>(w) != nullptr, c.name);
        QCOMPARE(static_cast<QLabel*>(w)->text(), text);
        break;
      case form::Kind::kIcon:
        QVERIFY2(qobject_cast<QLabel*>(w) != nullptr, c.name);
        QVERIFY(!static_cast<QLabel*>(w)->pixmap().isNull());
        break;
    }
    QCOMPARE(w->pos(), QPoint(c.left, c.top));
    QCOMPARE(w->height(), c.height);
    // The labels that show values fit their text; the others keep their width.
    if (c.id == form::kLabel1 || c.id == form::kLabel4)
      QCOMPARE(w->width(), w->sizeHint().width());
    else
      QCOMPARE(w->width(), c.width);
    QCOMPARE(w->font().bold(), c.bold);
    // isVisible() is also false for a child of a hidden window, so this comparison needs the
    // window that init() has shown.
    QCOMPARE(w->isVisible(), c.visible);
    // A control that is no tab stop must refuse the focus altogether, by mouse as well as by Tab.
    QCOMPARE(w->focusPolicy() != Qt::NoFocus, c.tabStop);
  }
  // Earlier controls of the table lie above later ones: the progress bar,
  // once shown, covers the entry count, the icon a long path.
  const QList<QObject*> order = f.children();
  // Among sibling widgets the later child is painted on top, so a larger index means nearer to the
  // viewer. The controls therefore have to be stacked in the reverse of the table's order.
  QVERIFY(order.indexOf(f.ProgressBar1) > order.indexOf(f.Label4));
  QVERIFY(order.indexOf(f.Image1) > order.indexOf(f.Label1));

  QVERIFY(f.CheckBox1->isChecked());
  QCOMPARE(f.ProgressBar1->minimum(), 0);
  QCOMPARE(f.ProgressBar1->maximum(), form::kProgressMaximum);
  QCOMPARE(f.ProgressBar1->value(), 0);
  QVERIFY(!f.ProgressBar1->isTextVisible());

  QTreeView* list = f.ListView1;
  QCOMPARE(list->model()->rowCount(), 0);
  QCOMPARE(list->model()->columnCount(), static_cast<int>(std::size(form::kColumns)));
  for (int c = 0; c < static_cast<int>(std::size(form::kColumns)); ++c) {
    QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(),
             QString::fromUtf8(form::kColumns[c].caption));
    QCOMPARE(list->columnWidth(c), form::kColumns[c].width);
  }
  // Several rows can be selected at once, which is why the save command has to check for exactly
  // one.
  QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  QVERIFY(!list->isSortingEnabled());
  QVERIFY(!list->header()->sectionsClickable());
  // A double-click saves the row, so it must not open the name editor as well; F2 stays as the
  // editing key, checked next.
  QVERIFY(!(list->editTriggers() & QAbstractItemView::DoubleClicked));
  QVERIFY(list->editTriggers() & QAbstractItemView::EditKeyPressed);
  QCOMPARE(QApplication::focusWidget(), list);
}

void WindowTest::tabWalksTheControlsInOrder() {
  // The tab stops in the table's order, from the list round to it.
  QList<QWidget*> expected;
  // The list has the focus at the start, so it is left out here and appended last: one Tab for
  // each expected control has to end where the walk began.
  for (const form::Control& c : form::kControls)
    if (c.tabStop && c.id != form::kListView1)
      expected << form_->findChild<QWidget*>(QString::fromLatin1(c.name));
  expected << form_->ListView1;
  QCOMPARE(QApplication::focusWidget(), form_->ListView1);
  for (QWidget* next : expected) {
    // Each key goes to the widget that holds the focus at that moment, so a control that swallows
    // Tab stops the walk and fails the comparison below.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }
}

// The Qt face's wiring: each control and key reaches its member of the
// window's behaviour (window/MainWindow.h), whose reactions are tested once
// on the scripted view (tests/window/main_window_test.cpp). Each row is told
// apart by the dialog it opens or the quit it asks for.
void WindowTest::eachControlAndKeyReachesItsCommand_data() {
  // "log" is the complete list of dialogs in order and "quits" the number of quitRequested
  // signals, so a row also fails when its action does something extra.
  QTest::addColumn<Action>("action");
  QTest::addColumn<QStringList>("log");
  QTest::addColumn<int>("quits");
  QTest::addColumn<bool>("opens");  // the archive is loaded
  const QString confirm = QStringLiteral("confirm:Завершить работу программы?");
  const QString about = QStringLiteral("about:О программе|Зорвик LOD файлов. © Команда Зорвика, 2026");
  QTest::newRow("Button1: openFile") << Action::kClickButton1 << QStringList{"open"} << 0 << true;
  // Nothing is loaded or selected in these rows, so the save commands answer with the message
  // about one file. Save-all, in contrast, asks for its folder even with an empty catalog.
  QTest::newRow("Button2: saveFile") << Action::kClickButton2 << QStringList{kSelectOne} << 0 << false;
  QTest::newRow("Button3: exit") << Action::kClickButton3 << QStringList{} << 1 << false;
  QTest::newRow("Button4: saveAll") << Action::kClickButton4 << QStringList{kSaveAllPrompt} << 0 << false;
  QTest::newRow("Enter in the list: listKey") << Action::kEnterInList << QStringList{kSelectOne} << 0 << false;
  QTest::newRow("double-click in the list: saveFile")
      << Action::kDoubleClickInList << QStringList{kSelectOne} << 0 << false;
  // The test queues a Yes for the question, hence one quit. Button3 and the close box quit without
  // asking, so their log stays empty.
  QTest::newRow("Esc on the list: formKey") << Action::kEscOnList << QStringList{confirm} << 1 << false;
  QTest::newRow("Esc on Button2: formKey") << Action::kEscOnButton2 << QStringList{confirm} << 1 << false;
  QTest::newRow("Esc on CheckBox1: formKey")
      << Action::kEscOnCheckBox1 << QStringList{confirm} << 1 << false;
  QTest::newRow("click on the icon: nothing") << Action::kClickIcon << QStringList{} << 0 << false;
  QTest::newRow("double-click on the icon: about")
      << Action::kDoubleClickIcon << QStringList{about} << 0 << false;
  QTest::newRow("close box: close") << Action::kCloseBox << QStringList{} << 1 << false;
  // Like the command line row below, this loads the archive without a dialog: the log is empty,
  // yet the list must fill.
  QTest::newRow("dropped file: openArchive") << Action::kDropFile << QStringList{} << 0 << true;
  QTest::newRow("command line: openArchive")
      << Action::kCommandLine << QStringList{} << 0 << true;
}

void WindowTest::eachControlAndKeyReachesItsCommand() {
  QFETCH(Action, action);
  QFETCH(QStringList, log);
  QFETCH(int, quits);
  QFETCH(bool, opens);
  TempDir dir;
  const QString archive = WriteArchive(dir, ThreeEntries());
  // One answer for each kind of question that a row may raise: the archive for the open dialog, an
  // empty string to cancel the folder dialog, Yes for the quit question. A row leaves the ones it
  // does not need in their queues, and the next init() discards them.
  dialogs_.openAnswers.push_back(archive.toStdString());
  dialogs_.dirAnswers.push_back(std::string());
  dialogs_.confirmAnswers.push_back(true);
  // The spy must exist before the action, as it counts the signals sent from its creation on.
  QSignalSpy quit(form_.get(), &TForm1::quitRequested);
  TForm1& f = *form_;
  auto escOn = [](QWidget* w) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Escape);
  };
  switch (action) {
    case Action::kClickButton1: QTest::mouseClick(f.Button1, Qt::LeftButton); break;
    case Action::kClickButton2: QTest::mouseClick(f.Button2, Qt::LeftButton); break;
    case Action::kClickButton3: QTest::mouseClick(f.Button3, Qt::LeftButton); break;
    case Action::kClickButton4: QTest::mouseClick(f.Button4, Qt::LeftButton); break;
    case Action::kEnterInList:
      f.ListView1->setFocus();
      QTest::keyClick(f.ListView1, Qt::Key_Return);
      break;
    // The catalog is empty here, so the point lies on no row; the save command must be reached all
    // the same.
    case Action::kDoubleClickInList: DoubleClick(f.ListView1->viewport(), QPoint(20, 200)); break;
    case Action::kEscOnList: escOn(f.ListView1); break;
    case Action::kEscOnButton2: escOn(f.Button2); break;
    case Action::kEscOnCheckBox1: escOn(f.CheckBox1); break;
    case Action::kClickIcon: QTest::mouseClick(f.Image1, Qt::LeftButton); break;
    case Action::kDoubleClickIcon: DoubleClick(f.Image1, QPoint(16, 16)); break;
    case Action::kCloseBox: f.close(); break;
    // The drag enter has to come before the drop, because Qt delivers a drop to the widget that
    // accepted the enter. Both events point to `data`, which must live until the second has been
    // handled.
    case Action::kDropFile: {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(archive)});
      QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      // Starting from ignored makes isAccepted() below prove that the window itself accepted the
      // drag.
      enter.ignore();
      QApplication::sendEvent(&f, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&f, &drop);
      break;
    }
    case Action::kCommandLine: f.OpenCommandLine(archive.toStdString()); break;
  }
  QCOMPARE(QtLog(dialogs_.log), log);
  QCOMPARE(quit.count(), quits);
  // Three rows are the entries of ThreeEntries(); the label shows "нет" as long as no archive is
  // open.
  QCOMPARE(f.ListView1->model()->rowCount(), opens ? 3 : 0);
  QCOMPARE(f.Label1->text(), opens ? archive : QStringLiteral("нет"));
  // Only the close box closes the window; the quit is the program's.
  QCOMPARE(f.isVisible(), action != Action::kCloseBox);
}

void WindowTest::openListsTheCatalog() {
  TempDir dir;
  LodBuilder b = ThreeEntries();
  // A stored position near 2^32 wraps when 288 is added; sizes are unsigned.
  b.Add(LodBuilder::Record{"far.bin", "", 0xFFFFFFF0u, 0xFFFFFFFFu});
  const QString path = WriteArchive(dir, b);
  open(path);

  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("open")});
  QCOMPARE(form_->ListView1->model()->rowCount(), 4);
  // "plain text" is 10 bytes long, so the next entry starts at 416 + 10 = 426. The column shows
  // the stored position plus 288: 416 stands for a stored 128.
  QCOMPARE(row(0), (QStringList{"readme.txt", "416", "10"}));
  QCOMPARE(row(1)[0], QStringLiteral("sprite.bmp"));
  QCOMPARE(row(1)[1], QStringLiteral("426"));
  QCOMPARE(row(2)[0], QStringLiteral("Привет.txt"));
  // 0xFFFFFFF0 + 288 is 2^32 + 272, and 32 bits keep 272. The size 0xFFFFFFFF would show as -1 if
  // it were taken as signed.
  QCOMPARE(row(3), (QStringList{"far.bin", "272", "4294967295"}));
  QCOMPARE(form_->Label1->text(), path);
  QCOMPARE(form_->Label4->text(), QStringLiteral("4"));
  QCOMPARE(form_->windowTitle(), QStringLiteral("Зорвик LODов - ") + path);
  QVERIFY(!form_->ProgressBar1->isVisible());
  QCOMPARE(form_->ProgressBar1->maximum(), 4);
  // The bar counts entries from 0, so with four entries it ends at 3 and not at its maximum. It is
  // hidden by then but keeps the value.
  QCOMPARE(form_->ProgressBar1->value(), 3);

  // A second archive replaces every row.
  const QString other = WriteArchive(dir, LodBuilder().Add("only.txt", "x"), "other.lod");
  open(other);
  QCOMPARE(form_->ListView1->model()->rowCount(), 1);
  QCOMPARE(row(0)[0], QStringLiteral("only.txt"));
  QCOMPARE(form_->Label4->text(), QStringLiteral("1"));
}

void WindowTest::saveNeedsExactlyOneRow_data() {
  QTest::addColumn<Trigger>("trigger");
  QTest::addColumn<int>("selected");  // 0, 1 or 2 rows
  // Three triggers by three counts give nine rows, named like "enter, 2 selected".
  for (const auto& [name, trigger] : {std::pair{"button", Trigger::Button},
                                      std::pair{"double-click", Trigger::DoubleClick},
                                      std::pair{"enter", Trigger::Enter}})
    for (int n : {0, 1, 2})
      QTest::addRow("%s, %d selected", name, n) << trigger << n;
}

void WindowTest::saveNeedsExactlyOneRow() {
  QFETCH(Trigger, trigger);
  QFETCH(int, selected);
  TempDir dir;
  open(WriteArchive(dir, ThreeEntries()));
  dialogs_.log.clear();
  TempDir out;
  // Taken in the rows with one selected entry; in the others it must stay unused, which the empty
  // output folder confirms at the end.
  dialogs_.saveAnswers.push_back(fs::path(out / "readme.txt").string());

  QTreeView* list = form_->ListView1;
  list->setFocus();
  // Also the start for two rows. For the double-click it makes row 0 the current row, so the later
  // Shift+double-click on row 1 extends the selection from 0 to 1, and two rows bring the message
  // instead of a save.
  if (selected >= 1) select({0});
  switch (trigger) {
    case Trigger::Button:
      if (selected == 2) select({0, 2});
      QTest::mouseClick(form_->Button2, Qt::LeftButton);
      break;
    case Trigger::Enter:
      if (selected == 2) select({0, 2});
      QTest::keyClick(list, Qt::Key_Return);
      break;
    case Trigger::DoubleClick: {
      // On a row: with Shift, the rows up to it join the selection. Below
      // the rows: the selection is cleared.
      const QPoint onRow0 = list->visualRect(list->model()->index(0, 0)).center();
      const QPoint onRow1 = list->visualRect(list->model()->index(1, 0)).center();
      if (selected == 0) DoubleClick(list->viewport(), QPoint(20, 200));
      if (selected == 1) DoubleClick(list->viewport(), onRow0);
      if (selected == 2)
        DoubleClick(list->viewport(), onRow1, Qt::ShiftModifier);
      break;
    }
  }

  if (selected == 1) {
    QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("save:readme.txt")});
    QCOMPARE(ReadFile(out / "readme.txt"), std::string("plain text"));
  } else {
    QCOMPARE(QtLog(dialogs_.log), QStringList{kSelectOne});
    QVERIFY(filesIn(out).isEmpty());
  }
}

void WindowTest::saveWritesTheConfirmedFile() {
  TempDir dir;
  const QString archive = WriteArchive(dir, ThreeEntries());
  open(archive);
  dialogs_.log.clear();
  TempDir other;

  // Kept name, another folder: a packed entry comes out inflated.
  select({1});
  // The answer names a folder other than the archive's; the entry must land there and nowhere
  // else, as the last check of the archive's folder shows.
  dialogs_.saveAnswers.push_back(fs::path(other / "sprite.bmp").string());
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  QCOMPARE(ReadFile(other / "sprite.bmp"), std::string("the inflated picture"));

  // A typed name: only that file is written, raw with "Распаковать" clear.
  form_->CheckBox1->setChecked(false);
  dialogs_.saveAnswers.push_back(fs::path(other / "copy.raw").string());
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  QCOMPARE(ReadFile(other / "copy.raw"), lodtest::Packed("the inflated picture"));
  // The earlier file of the proposed name is still the inflated one, so the second save did not
  // touch it.
  QCOMPARE(ReadFile(other / "sprite.bmp"), std::string("the inflated picture"));

  // A name in code page 1251 is proposed and written in UTF-8.
  select({2});
  dialogs_.saveAnswers.push_back(fs::path(other / "Привет.txt").string());
  form_->ListView1->setFocus();
  QTest::keyClick(form_->ListView1, Qt::Key_Return);
  QCOMPARE(ReadFile(other / "Привет.txt"), std::string("hello"));

  // Cancelled: nothing written, nothing shown.
  dialogs_.saveAnswers.push_back(std::nullopt);
  QTest::mouseClick(form_->Button2, Qt::LeftButton);

  // Four dialogs were shown, the cancelled one included, since a dialog is logged as it shows and
  // not as it is answered. The proposal for row 1 stays "sprite.bmp" although another name was
  // typed.
  QCOMPARE(QtLog(dialogs_.log), (QStringList{"save:sprite.bmp", "save:sprite.bmp", "save:Привет.txt",
                                      "save:Привет.txt"}));
  QCOMPARE(filesIn(other), (QStringList{"copy.raw", "sprite.bmp", "Привет.txt"}));
  QCOMPARE(filesIn(dir), QStringList{"test.lod"});
}

void WindowTest::savesReadAnArchiveWhosePathIsNotUtf8() {
  // A file named in code page 1251 on a UTF-8 system ("архив.lod"): the
  // label can only show a rendering of it, and every save still reads the
  // archive at the exact path.
  TempDir dir;
  // Kept as a std::string all the way and written directly, not with WriteArchive(), whose QString
  // result would replace the bytes that are not valid UTF-8 and name a file that does not exist.
  const std::string path = (dir / "\xe0\xf0\xf5\xe8\xe2.lod").string();
  lodtest::WriteFile(path, ThreeEntries().Build() + std::string(64, '\0'));
  form_->OpenCommandLine(path);
  QCOMPARE(form_->ListView1->model()->rowCount(), 3);
  TempDir out;

  select({1});
  dialogs_.saveAnswers.push_back(fs::path(out / "one.bmp").string());
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  QCOMPARE(ReadFile(out / "one.bmp"), std::string("the inflated picture"));

  TempDir all;
  dialogs_.dirAnswers.push_back(fs::path(all.path()).string());
  // Save-all has its own way to the archive, so it is tried as well as the single save above.
  QTest::mouseClick(form_->Button4, Qt::LeftButton);
  QCOMPARE(filesIn(all), (QStringList{"readme.txt", "sprite.bmp", "Привет.txt"}));
  QCOMPARE(QtLog(dialogs_.log), (QStringList{"save:sprite.bmp", kSaveAllPrompt}));
}

void WindowTest::saveProposesAnEditedCaption() {
  TempDir dir;
  open(WriteArchive(dir, ThreeEntries()));
  dialogs_.log.clear();
  QAbstractItemModel* model = form_->ListView1->model();
  // Only the name can be edited; the position in the next column refuses it.
  QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
  // The edit changes the list's caption and not the catalog: the dialog proposes "notes.txt", the
  // data still comes from entry 0, and the catalog's name is "readme.txt" to the end.
  QVERIFY(model->setData(model->index(0, 0), QStringLiteral("notes.txt")));

  TempDir out;
  select({0});
  dialogs_.saveAnswers.push_back(fs::path(out / "notes.txt").string());
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("save:notes.txt")});
  QCOMPARE(ReadFile(out / "notes.txt"), std::string("plain text"));
  QCOMPARE(lod::LODCat[0].Name, std::string("readme.txt"));
}

void WindowTest::saveAllWritesEveryEntry_data() {
  QTest::addColumn<bool>("unpack");
  QTest::addRow("unpacking") << true;
  QTest::addRow("raw") << false;
}

void WindowTest::saveAllWritesEveryEntry() {
  QFETCH(bool, unpack);
  TempDir dir;
  open(WriteArchive(dir, ThreeEntries()));
  dialogs_.log.clear();
  form_->CheckBox1->setChecked(unpack);
  TempDir out;
  // Save-all replaces an existing file without a question: the log below holds nothing but the
  // folder prompt, and the content is the entry's.
  lodtest::WriteFile(out / "readme.txt", "an older file of that name");
  dialogs_.dirAnswers.push_back(fs::path(out.path()).string());

  // Opening three entries already left the bar at 2, the same value that save-all ends with. The
  // final value alone would not show that the bar moved, so the spy records the changes.
  QSignalSpy positions(form_->ProgressBar1, &QProgressBar::valueChanged);
  QTest::mouseClick(form_->Button4, Qt::LeftButton);

  QCOMPARE(QtLog(dialogs_.log), QStringList{kSaveAllPrompt});
  QCOMPARE(filesIn(out), (QStringList{"readme.txt", "sprite.bmp", "Привет.txt"}));
  QCOMPARE(ReadFile(out / "readme.txt"), std::string("plain text"));
  QCOMPARE(ReadFile(out / "sprite.bmp"), unpack ? std::string("the inflated picture")
                                                 : lodtest::Packed("the inflated picture"));
  QCOMPARE(ReadFile(out / "Привет.txt"), std::string("hello"));
  QCOMPARE(form_->ProgressBar1->maximum(), 3);
  QCOMPARE(form_->ProgressBar1->value(), 2);
  QVERIFY(!positions.isEmpty());
  QVERIFY(!form_->ProgressBar1->isVisible());
}

void WindowTest::commandsDuringSaveAll() {
  TempDir dir;
  LodBuilder b;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
    b.Add(name, lodtest::Packed(std::string("content of ") + name));
  open(WriteArchive(dir, b));
  dialogs_.log.clear();
  TempDir out;
  dialogs_.dirAnswers.push_back(fs::path(out.path()).string());
  QSignalSpy quit(form_.get(), &TForm1::quitRequested);

  // Between the second and the third entry the user tries everything.
  struct {
    // The flags start with the values that the checks below reject, and the counts with -1, so a
    // probe that never ran cannot pass for a good result.
    bool seen = false, open = true, saveAll = true, drops = true, dropTaken = true;
    qsizetype quitAfterExit = -1, quitAfterClose = -1;
  } during;
  // Connected after open(), which moves the same bar, so that load is not mistaken for the walk.
  // The slot runs inside the walk, as the bar changes.
  QObject::connect(form_->ProgressBar1, &QProgressBar::valueChanged, form_.get(), [&](int v) {
    // Value 1 belongs to the second entry, b.txt. The flag keeps the probe to one run.
    if (v != 1 || during.seen) return;
    during.seen = true;
    during.open = form_->Button1->isEnabled();
    during.saveAll = form_->Button4->isEnabled();
    during.drops = form_->acceptDrops();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(dir / "test.lod"))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // A window that does not accept drops never handles the event, so it has to start as ignored
    // for isAccepted() to give the right answer.
    enter.ignore();
    QApplication::sendEvent(form_.get(), &enter);
    during.dropTaken = enter.isAccepted();
    QTest::mouseClick(form_->Button3, Qt::LeftButton);  // "Выход"
    // Counted right after each attempt, because the total at the end could not tell a quit during
    // the walk from one after it.
    during.quitAfterExit = quit.count();
    form_->close();
    during.quitAfterClose = quit.count();
    form_->CheckBox1->setChecked(false);  // the entries after this one come out raw
  });
  // Returns after the whole walk, so the probe has run and the results can be checked without
  // waiting.
  QTest::mouseClick(form_->Button4, Qt::LeftButton);

  QVERIFY(during.seen);
  QVERIFY(!during.open);
  QVERIFY(!during.saveAll);
  QVERIFY(!during.drops);
  QVERIFY(!during.dropTaken);
  QCOMPARE(during.quitAfterExit, 0);
  QCOMPARE(during.quitAfterClose, 0);
  QVERIFY(form_->isVisible());
  // The walk ran to its end, then the quit took effect, once.
  QCOMPARE(quit.count(), 1);
  QCOMPARE(ReadFile(out / "a.txt"), std::string("content of a.txt"));
  QCOMPARE(ReadFile(out / "b.txt"), std::string("content of b.txt"));
  // The box is read anew for each entry: a and b were written before it was cleared and are
  // inflated, c and d come out packed.
  QCOMPARE(ReadFile(out / "c.txt"), lodtest::Packed("content of c.txt"));
  QCOMPARE(ReadFile(out / "d.txt"), lodtest::Packed("content of d.txt"));
  QVERIFY(form_->Button1->isEnabled() && form_->Button4->isEnabled() && form_->acceptDrops());
  QCOMPARE(QtLog(dialogs_.log), QStringList{kSaveAllPrompt});
}

void WindowTest::doubleClickDoesNotStartEditing() {
  TempDir dir;
  open(WriteArchive(dir, ThreeEntries()));
  dialogs_.log.clear();
  QTreeView* list = form_->ListView1;
  const QPoint onRow0 = list->visualRect(list->model()->index(0, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow0);
  // The first click has selected the row. Waiting past the double-click interval keeps it from
  // being joined with the presses that follow.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  dialogs_.saveAnswers.push_back(std::nullopt);
  DoubleClick(list->viewport(), onRow0);
  // A click on a row that is already selected opens the editor after a delay of one double-click
  // interval, so an unwanted editor would appear within this wait.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("save:readme.txt")});
  QVERIFY(!IsEditing(list));

  // F2 edits the name in place.
  QTest::keyClick(list, Qt::Key_F2);
  QVERIFY(IsEditing(list));
}

void WindowTest::enterPressesTheFocusedButton_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("key");
  QTest::addColumn<QStringList>("log");
  QTest::addColumn<int>("quits");
  QTest::addColumn<bool>("checked");  // CheckBox1 afterwards
  // Qt gives the main Enter key and the keypad's different codes, so a handler that knows just one
  // of them would fail the keypad rows.
  const int enter = Qt::Key_Return, keypad = Qt::Key_Enter, space = Qt::Key_Space;
  QTest::newRow("Открыть") << "Button1" << enter << QStringList{"open"} << 0 << true;
  QTest::newRow("Открыть, keypad") << "Button1" << keypad << QStringList{"open"} << 0 << true;
  QTest::newRow("Сохранить") << "Button2" << enter << QStringList{kSelectOne} << 0 << true;
  QTest::newRow("Выход") << "Button3" << enter << QStringList{} << 1 << true;
  QTest::newRow("Сохранить все") << "Button4" << enter << QStringList{kSaveAllPrompt} << 0 << true;
  // As on Windows: Enter on a check box does nothing, Space toggles it.
  QTest::newRow("Распаковать") << "CheckBox1" << enter << QStringList{} << 0 << true;
  QTest::newRow("Распаковать, keypad") << "CheckBox1" << keypad << QStringList{} << 0 << true;
  // Space is the one key here that changes the box, which starts checked, so this is the single
  // row that ends with it clear.
  QTest::newRow("Распаковать, Space") << "CheckBox1" << space << QStringList{} << 0 << false;
  QTest::newRow("Выход, Space") << "Button3" << space << QStringList{} << 1 << true;
}

// Enter on the button that has the focus presses it, as in the Win32 face.
void WindowTest::enterPressesTheFocusedButton() {
  QFETCH(QString, control);
  QFETCH(int, key);
  QFETCH(QStringList, log);
  QFETCH(int, quits);
  QFETCH(bool, checked);
  QWidget* target = form_->findChild<QWidget*>(control);
  QVERIFY(target != nullptr);
  target->setFocus();
  QCOMPARE(QApplication::focusWidget(), target);
  QSignalSpy quit(form_.get(), &TForm1::quitRequested);
  // Both this and the empty folder below cancel, so a button is recognised by its dialog alone and
  // nothing is loaded or written.
  dialogs_.openAnswers.push_back(std::nullopt);  // Cancel, if asked
  dialogs_.dirAnswers.push_back(std::string());
  PostKey(target, key, key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
  QCOMPARE(QtLog(dialogs_.log), log);
  QCOMPARE(quit.count(), quits);
  QCOMPARE(form_->CheckBox1->isChecked(), checked);
  // Pressing a button by key must not move the focus, even after a dialog was asked.
  QCOMPARE(QApplication::focusWidget(), target);
}

// Enter in the list saves the selected row, and in the in-place editor it
// ends the edit with the name typed, without a save.
void WindowTest::enterSavesFromTheListAndCommitsTheEditor() {
  TempDir dir;
  open(WriteArchive(dir, ThreeEntries()));
  dialogs_.log.clear();
  QTreeView* list = form_->ListView1;
  list->setFocus();
  select({0});
  dialogs_.saveAnswers.push_back(std::nullopt);
  PostKey(list, Qt::Key_Return, QStringLiteral("\r"));
  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("save:readme.txt")});

  dialogs_.log.clear();
  PostKey(list, Qt::Key_F2);
  QTRY_VERIFY(IsEditing(list));
  // The view gives the focus to the editor it opens, so the focus widget is the editor; the keys
  // below must go to it and not to the list.
  QWidget* editor = QApplication::focusWidget();
  QVERIFY(qobject_cast<QLineEdit*>(editor) != nullptr);
  qobject_cast<QLineEdit*>(editor)->setText(QStringLiteral("renamed.txt"));
  PostKey(editor, Qt::Key_Return, QStringLiteral("\r"));
  // The delegate commits the text and closes the editor through a queued call, so the result needs
  // the event loop to run first.
  QTRY_VERIFY(!IsEditing(list));
  QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("renamed.txt"));
  // The Enter was used up by the editor. Had it reached the list too, a save dialog would be
  // logged here.
  QVERIFY(dialogs_.log.empty());
}

void WindowTest::escWhileEditing_data() {
  QTest::addColumn<bool>("byClick");  // else F2
  QTest::addColumn<bool>("yes");
  // Two ways into the editor by two answers: four rows.
  for (bool byClick : {false, true})
    for (bool yes : {true, false})
      QTest::addRow("%s, %s", byClick ? "click on the selected row" : "F2", yes ? "Yes" : "No")
          << byClick << yes;
}

// Esc in the in-place editor asks the question; while the question is open
// the editor loses the focus and closes. The window must survive it.
void WindowTest::escWhileEditing() {
  QFETCH(bool, byClick);
  QFETCH(bool, yes);
  TempDir dir;
  open(WriteArchive(dir, ThreeEntries()));
  dialogs_.log.clear();
  QTreeView* list = form_->ListView1;
  list->setFocus();
  const QPoint onRow0 = list->visualRect(list->model()->index(0, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow0);
  // Without the wait, the second click of the byClick rows could count as a double-click and save
  // the row instead of editing it.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  if (byClick)
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow0);
  else
    QTest::keyClick(list, Qt::Key_F2);
  // An editor opened by a click comes after a delay, hence the retrying check.
  QTRY_VERIFY(IsEditing(list));
  // The editor starts with the whole name selected: typing replaces it.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed.txt"));

  QSignalSpy quit(form_.get(), &TForm1::quitRequested);
  dialogs_.confirmAnswers.push_back(yes);
  // The scripted answer alone would leave the focus in the editor. Running a modal box as the
  // question shows takes the focus away, which closes the editor while its own Esc is still being
  // handled.
  dialogs_.onShow = [](const std::string& line) {
    if (line.rfind("confirm:", 0) == 0) RunModalStandIn();
  };
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("confirm:Завершить работу программы?")});
  // A Yes just sends the signal, and nothing is connected to it here but the spy, so the window
  // stays open and the steps below hold for both answers.
  QCOMPARE(quit.count(), yes ? 1 : 0);
  QVERIFY(!IsEditing(list));
  // The question took the focus and the editor ended the edit with what was
  // typed, as the Win32 window's does.
  QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("typed.txt"));

  // The window runs on: the row saves under its new name.
  dialogs_.onShow = nullptr;
  dialogs_.log.clear();
  list->setFocus();
  select({0});
  dialogs_.saveAnswers.push_back(std::nullopt);
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("save:typed.txt")});
}

void WindowTest::openDialogAcceptsAMissingFile() {
  TempDir dir;
  QFileDialog dialog;
  SetUpOpenDialog(dialog);
  QCOMPARE(dialog.windowTitle(), QString::fromUtf8(form::kOpenTitle));
  QCOMPARE(dialog.nameFilters(), (QStringList{"Файлы LOD (*.lod *.dod *.mm6)", "Все файлы (*)"}));
  const QString missing = Q(dir / "missing.lod");
  dialog.setDirectory(Q(dir.path()));
  dialog.selectFile(missing);
  // accept() is not public in QFileDialog, so it is called through the base class; being virtual,
  // it still runs the file dialog's own checks. A dialog set to existing files would complain
  // about the missing one instead of finishing.
  static_cast<QDialog&>(dialog).accept();  // what the dialog's Open button does
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(dialog.selectedFiles(), QStringList{missing});
}

void WindowTest::saveDialogAsksBeforeReplacing() {
  QFileDialog dialog;
  SetUpSaveDialog(dialog);
  QCOMPARE(dialog.windowTitle(), QString::fromUtf8(form::kSaveTitle));
  QCOMPARE(dialog.nameFilters(), QStringList{QStringLiteral("Все файлы (*)")});
  QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
  // With this option off, the dialog itself asks before an existing file is replaced; save-all,
  // which shows no such dialog, does not ask.
  QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

void WindowTest::messageBoxesOfBothKinds() {
  const auto error = MakeOkBox(nullptr, QMessageBox::Critical, "Error", "text");
  QCOMPARE(error->windowTitle(), QStringLiteral("Error"));
  QCOMPARE(error->icon(), QMessageBox::Critical);
  QCOMPARE(error->buttons().size(), 1);
  QCOMPARE(error->defaultButton()->text(), QStringLiteral("OK"));
  // The single button is also the escape button, so Esc and the close box count as OK.
  QCOMPARE(error->escapeButton(), error->defaultButton());

  const auto confirm = MakeConfirmBox(nullptr, QStringLiteral("Завершить работу программы?"));
  QCOMPARE(confirm->windowTitle(), QString::fromUtf8(form::kConfirmTitle));
  QCOMPARE(confirm->icon(), QMessageBox::Question);
  QCOMPARE(confirm->text(), QStringLiteral("Завершить работу программы?"));
  QCOMPARE(confirm->buttons().size(), 2);
  QCOMPARE(confirm->defaultButton()->text(), QString::fromUtf8(form::kYes));
  // Enter and Esc give opposite answers: Yes is the default button, and Esc or the close box means
  // No.
  QCOMPARE(confirm->escapeButton()->text(), QString::fromUtf8(form::kNo));
}

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is built, so this must come before
  // it. A value set by the caller wins, which lets the tests run on a visible screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The order of declaration matters: the script is destroyed last, after the test object and the
  // application that are declared below it.
  ScriptedDialogs dialogs;
  Application app(argc, argv);
  WindowTest test(dialogs);
  // Returns the number of failed tests, so the process ends with 0 when all passed.
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
