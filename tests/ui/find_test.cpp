// Find and type-ahead on the Qt face, through the real event loop: Ctrl+F,
// the dialog's keys and buttons, its Esc, a modal dialog of the main window
// blocking it, and letters typed in the list. What Find selects is tested
// once in tests/window/find_test.cpp; here, the wiring.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/scripted_qt.h"
#include "tests/ui/ui_support.h"
#include "ui/Application.h"
#include "ui/FindDialog.h"
#include "ui/Unit1.h"

using lodtest::LodBuilder;
using lodtest::TempDir;

namespace {

// A key as the system delivers it to the window that has the focus: through
// the window system's queue, where modal blocking and key routing happen.
void Type(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWindow* w = QGuiApplication::focusWindow();
  QVERIFY(w != nullptr);
  QTest::sendKeyEvent(QTest::Click, w, key, text, mods);
}

void TypeText(const QString& text) {
  for (const QChar c : text) Type(static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
}

int CurrentRow(const QTreeView* list) { return list->currentIndex().row(); }

QList<int> SelectedRows(const QTreeView* list) {
  QList<int> rows;
  for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

class FindTest : public QObject {
  Q_OBJECT

 public:
  explicit FindTest(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

 private slots:
  void init();
  void cleanup();
  void ctrlFFindsByKeyboardAlone();
  void ctrlFInTheEditorIsTheEditors();
  void enterInTheFieldIsNextHoweverTheDialogWasClosed_data();
  void enterInTheFieldIsNextHoweverTheDialogWasClosed();
  void commandKeysTakeExactlyTheirModifiers();
  void aModalDialogOfTheWindowBlocksFind();
  void typeAheadMovesTheCurrentRow();
  void typeAheadWithShiftSelectsTheFoundRowAlone();
  void aSelectionOfManyRangesAndBack();
  void shiftEnterInTheFieldIsBackOnly();
  void altLettersPressTheButtons();
  void theFoundRowIsScrolledIntoView();

 private:
  ScriptedDialogs& dialogs_;
  TempDir dir_;
  std::unique_ptr<TForm1> form_;
};

void FindTest::init() {
  form_ = uitest::ShowNewWindow(dialogs_);
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  const auto path = dir_ / "find.lod";
  lodtest::WriteFile(path, LodBuilder()
                               .Add("readme.txt", "a")
                               .Add("\xca\xe0\xf0\xf2\xe0.txt", "b")  // "Карта.txt"
                               .Add("icon.bmp", "c")
                               .Add("\xea\xe0\xf0\xf2\xe0\x32.pcx", "d")  // "карта2.pcx"
                               .Add("sprite.bmp", "e")
                               .Build() +
                               std::string(64, '\0'));
  form_->OpenArchive(QString::fromStdString(path.string()));
  QCOMPARE(form_->ListView1->model()->rowCount(), 5);
  form_->ListView1->setFocus();
  dialogs_.log.clear();
}

void FindTest::cleanup() { form_.reset(); }

// The key table's modifiers, through the window's own event loop: with one
// more modifier a key is no command (as on Windows, where the same table is
// read).
void FindTest::commandKeysTakeExactlyTheirModifiers() {
  QTreeView* list = form_->ListView1;
  list->setCurrentIndex(list->model()->index(0, 0));
  Type(Qt::Key_F, {}, Qt::ControlModifier | Qt::ShiftModifier);
  Type(Qt::Key_F3, {}, Qt::ShiftModifier);
  Type(Qt::Key_F1, {}, Qt::ControlModifier);
  Type(Qt::Key_F2, {}, Qt::ControlModifier);
  QCoreApplication::processEvents();
  QCOMPARE(form_->findDialog(), nullptr);
  QVERIFY(!list->findChild<QLineEdit*>() || !list->findChild<QLineEdit*>()->isVisible());
  QVERIFY(dialogs_.log.empty());
  const QWidgetList windows = QApplication::topLevelWidgets();
  QCOMPARE(std::count_if(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); }),
           1);
  // Exactly F2 renames.
  Type(Qt::Key_F2);
  QLineEdit* editor = list->findChild<QLineEdit*>();
  QVERIFY(editor && editor->isVisible());
  QCOMPARE(editor->text(), QStringLiteral("readme.txt"));
}

void FindTest::ctrlFFindsByKeyboardAlone() {
  QTreeView* list = form_->ListView1;
  Type(Qt::Key_F, {}, Qt::ControlModifier);
  FindDialog* find = form_->findDialog();
  QVERIFY(find != nullptr);
  QTRY_VERIFY(find->isActiveWindow());
  QCOMPARE(find->windowTitle(), QStringLiteral("Найти"));
  QVERIFY(!find->isModal());
  QCOMPARE(QApplication::focusWidget(), find->name);

  TypeText(QStringLiteral("карта"));
  QCOMPARE(find->name->text(), QStringLiteral("карта"));
  Type(Qt::Key_Return);  // Enter is "Далее"
  QCOMPARE(find->status->text(), QStringLiteral("Карта.txt: 1 из 2"));
  QCOMPARE(SelectedRows(list), QList<int>{1});
  QCOMPARE(CurrentRow(list), 1);
  Type(Qt::Key_Return);
  QCOMPARE(find->status->text(), QStringLiteral("карта2.pcx: 2 из 2"));
  QCOMPARE(SelectedRows(list), QList<int>{3});

  find->name->selectAll();
  TypeText(QStringLiteral("*.BMP"));
  // Tab reaches "Выделить все" past "Далее" and "Назад"; Enter presses it.
  Type(Qt::Key_Tab);
  Type(Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), find->previousButton);
  Type(Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), find->selectAllButton);
  Type(Qt::Key_Return);
  QCOMPARE(find->status->text(), QStringLiteral("Выделено: 2"));
  QCOMPARE(SelectedRows(list), (QList<int>{2, 4}));

  Type(Qt::Key_Tab, {}, Qt::ShiftModifier);
  Type(Qt::Key_Tab, {}, Qt::ShiftModifier);
  Type(Qt::Key_Tab, {}, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), find->name);
  find->name->selectAll();
  TypeText(QStringLiteral("zzz"));
  Type(Qt::Key_Return);
  QCOMPARE(find->status->text(), QStringLiteral("Ничего не найдено."));
  QCOMPARE(SelectedRows(list), (QList<int>{2, 4}));

  // Esc closes the dialog, not the program: no question; the list has the
  // focus again, with the selection Find made.
  Type(Qt::Key_Escape);
  QTRY_VERIFY(!find->isVisible());
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
  QVERIFY(form_->isActiveWindow());
  QCOMPARE(SelectedRows(list), (QList<int>{2, 4}));
  QCOMPARE(QtLog(dialogs_.log), QStringList{});

  // Ctrl+F again brings the dialog back with its text; "Закрыть" closes it.
  Type(Qt::Key_F, {}, Qt::ControlModifier);
  QTRY_VERIFY(find->isActiveWindow());
  QCOMPARE(find->name->text(), QStringLiteral("zzz"));
  QTest::mouseClick(find->closeButton, Qt::LeftButton);
  QTRY_VERIFY(!find->isVisible());
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));

  // The main window's Esc is still the question.
  dialogs_.confirmAnswers.push_back(false);
  Type(Qt::Key_Escape);
  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("confirm:Завершить работу программы?")});
}

void FindTest::enterInTheFieldIsNextHoweverTheDialogWasClosed_data() {
  QTest::addColumn<int>("tabs");
  QTest::addColumn<bool>("byEnter");
  QTest::newRow("Esc on Назад") << 2 << false;
  QTest::newRow("Esc on Выделить все") << 3 << false;
  QTest::newRow("Enter on Закрыть") << 4 << true;
  QTest::newRow("Esc on Закрыть") << 4 << false;
}

void FindTest::enterInTheFieldIsNextHoweverTheDialogWasClosed() {
  // A button that had the focus when the dialog closed does not stay its
  // default: Enter in "Имя:" is "Далее" again when it reopens.
  QFETCH(int, tabs);
  QFETCH(bool, byEnter);
  Type(Qt::Key_F, {}, Qt::ControlModifier);
  FindDialog* find = form_->findDialog();
  QVERIFY(find != nullptr);
  QTRY_VERIFY(find->isActiveWindow());
  TypeText(QStringLiteral("карта"));
  for (int i = 0; i < tabs; ++i) Type(Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != find->name);
  Type(byEnter ? Qt::Key_Return : Qt::Key_Escape);
  QTRY_VERIFY(!find->isVisible());

  Type(Qt::Key_F, {}, Qt::ControlModifier);
  QTRY_VERIFY(find->isActiveWindow());
  QCOMPARE(QApplication::focusWidget(), find->name);
  Type(Qt::Key_Return);
  QVERIFY(find->isVisible());
  QCOMPARE(find->status->text(), QStringLiteral("Карта.txt: 1 из 2"));
  QCOMPARE(SelectedRows(form_->ListView1), QList<int>{1});
}

void FindTest::ctrlFInTheEditorIsTheEditors() {
  QTreeView* list = form_->ListView1;
  list->setCurrentIndex(list->model()->index(0, 0));
  Type(Qt::Key_F2);
  QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
  Type(Qt::Key_F, {}, Qt::ControlModifier);
  QVERIFY(form_->findDialog() == nullptr);
  // Letters in the editor are the new name, not a search of the list.
  TypeText(QStringLiteral("ка"));
  QCOMPARE(CurrentRow(list), 0);
  Type(Qt::Key_Return);
  QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("ка"));
}

// While a modal dialog of the main window is open, the find dialog takes no
// keys, as the main window takes none.
void FindTest::aModalDialogOfTheWindowBlocksFind() {
  form_->find();
  FindDialog* find = form_->findDialog();
  QTRY_VERIFY(find->isActiveWindow());
  QString typedDuringTheBox = QStringLiteral("<not run>");
  dialogs_.onShow = [&](const std::string&) {
    QDialog box(form_.get());
    box.setModal(true);
    QTimer::singleShot(0, &box, [&] {
      // Keys sent to the find dialog's window while the box is up.
      QTest::sendKeyEvent(QTest::Click, find->windowHandle(), Qt::Key_X, QStringLiteral("x"),
                          Qt::NoModifier);
      typedDuringTheBox = find->name->text();
      box.accept();
    });
    box.exec();
  };
  dialogs_.saveAnswers.push_back(std::nullopt);
  form_->save_file();  // no row selected: the message box
  QCOMPARE(typedDuringTheBox, QString());
  find->activateWindow();
  QTRY_VERIFY(find->isActiveWindow());
  Type(Qt::Key_X, QStringLiteral("x"));
  QCOMPARE(find->name->text(), QStringLiteral("x"));
}

// The list's own search: letters move the current row to the next name that
// starts with them, Cyrillic too, and the window's keys work as before.
void FindTest::typeAheadMovesTheCurrentRow() {
  QTreeView* list = form_->ListView1;
  TypeText(QStringLiteral("i"));
  QCOMPARE(CurrentRow(list), 2);
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  TypeText(QStringLiteral("к"));
  QCOMPARE(CurrentRow(list), 3);  // after the current row: "карта2.pcx"
  TypeText(QStringLiteral("а"));
  QCOMPARE(CurrentRow(list), 3);  // "ка" still names it
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  TypeText(QStringLiteral("К"));
  QCOMPARE(CurrentRow(list), 1);  // wrapped round, case ignored
  QCOMPARE(QtLog(dialogs_.log), QStringList{});
  // Enter saves the row the search moved to; Esc is the question.
  dialogs_.saveAnswers.push_back(std::nullopt);
  dialogs_.confirmAnswers.push_back(false);
  Type(Qt::Key_Return);
  Type(Qt::Key_Escape);
  QCOMPARE(QtLog(dialogs_.log), (QStringList{QStringLiteral("save:Карта.txt"),
                                             QStringLiteral("confirm:Завершить работу программы?")}));
}

// Capitals typed with Shift held: the list would read Shift as "extend the
// selection"; the type-ahead still ends on the row it found, selected alone,
// and Enter saves that one row.
void FindTest::typeAheadWithShiftSelectsTheFoundRowAlone() {
  QTreeView* list = form_->ListView1;
  list->setCurrentIndex(list->model()->index(0, 0));
  QCOMPARE(SelectedRows(list), QList<int>{0});
  for (const QChar c : QStringLiteral("КАРТА2"))
    Type(static_cast<Qt::Key>(c.unicode()), QString(c), Qt::ShiftModifier);
  QCOMPARE(CurrentRow(list), 3);  // "карта2.pcx"
  QCOMPARE(SelectedRows(list), QList<int>{3});
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  Type(Qt::Key_S, QStringLiteral("S"), Qt::ShiftModifier);
  QCOMPARE(CurrentRow(list), 4);  // "sprite.bmp"
  QCOMPARE(SelectedRows(list), QList<int>{4});
  // Shift+Up then extends from the found row, as from any row moved to.
  Type(Qt::Key_Up, {}, Qt::ShiftModifier);
  QCOMPARE(SelectedRows(list), (QList<int>{3, 4}));
  Type(Qt::Key_Down);
  dialogs_.saveAnswers.push_back(std::nullopt);
  Type(Qt::Key_Return);
  QCOMPARE(QtLog(dialogs_.log), QStringList{QStringLiteral("save:sprite.bmp")});
}

// Hundreds of separate rows are selected without the view being told of
// each range; the selection is still exactly the matching rows, and the next
// search replaces it.
void FindTest::aSelectionOfManyRangesAndBack() {
  LodBuilder b;
  for (int i = 0; i < 1000; ++i) b.Add((i % 2 ? "odd" : "even") + std::to_string(i), "x");
  const auto path = dir_ / "many.lod";
  lodtest::WriteFile(path, b.Build() + std::string(64, '\0'));
  form_->OpenArchive(QString::fromStdString(path.string()));
  QTreeView* list = form_->ListView1;
  form_->find();
  FindDialog* find = form_->findDialog();
  find->name->setText(QStringLiteral("ODD"));
  QTest::mouseClick(find->selectAllButton, Qt::LeftButton);
  QCOMPARE(find->status->text(), QStringLiteral("Выделено: 500"));
  const QList<int> selected = SelectedRows(list);
  QCOMPARE(selected.size(), 500);
  for (int i = 0; i < 500; ++i) QCOMPARE(selected[i], 2 * i + 1);
  QVERIFY(list->selectionModel()->isSelected(list->model()->index(999, 2)));
  QVERIFY(!list->selectionModel()->isSelected(list->model()->index(998, 0)));
  find->name->setText(QStringLiteral("even998"));
  QTest::mouseClick(find->nextButton, Qt::LeftButton);
  QCOMPARE(SelectedRows(list), QList<int>{998});
  QCOMPARE(CurrentRow(list), 998);
}

// Shift+Enter in "Имя:" is "Назад", once: not "Далее" as well (which
// would land on the row it started from).
void FindTest::shiftEnterInTheFieldIsBackOnly() {
  QTreeView* list = form_->ListView1;
  Type(Qt::Key_F, {}, Qt::ControlModifier);
  FindDialog* find = form_->findDialog();
  QTRY_VERIFY(find->isActiveWindow());
  TypeText(QStringLiteral("карта"));
  Type(Qt::Key_Return);
  QCOMPARE(find->status->text(), QStringLiteral("Карта.txt: 1 из 2"));
  Type(Qt::Key_Return, {}, Qt::ShiftModifier);
  QCOMPARE(find->status->text(), QStringLiteral("карта2.pcx: 2 из 2"));  // wrapped back
  QCOMPARE(SelectedRows(list), QList<int>{3});
  Type(Qt::Key_Enter, {}, Qt::ShiftModifier | Qt::KeypadModifier);  // the keypad's
  QCOMPARE(find->status->text(), QStringLiteral("Карта.txt: 1 из 2"));
  QCOMPARE(CurrentRow(list), 1);
  // By mouse.
  QTest::mouseClick(find->previousButton, Qt::LeftButton);
  QCOMPARE(find->status->text(), QStringLiteral("карта2.pcx: 2 из 2"));
  // Shift+Enter on a button is that button's Enter.
  find->nextButton->setFocus();
  Type(Qt::Key_Return, {}, Qt::ShiftModifier);
  QVERIFY(find->isVisible());
  QCOMPARE(QtLog(dialogs_.log), QStringList{});
}

// Alt and the underlined letter, typed under a Russian layout (the key is
// the Cyrillic capital): "&Далее", "&Назад", "&Выделить все", "&Закрыть",
// and "&Имя:" for the field.
void FindTest::altLettersPressTheButtons() {
  QTreeView* list = form_->ListView1;
  Type(Qt::Key_F, {}, Qt::ControlModifier);
  FindDialog* find = form_->findDialog();
  QTRY_VERIFY(find->isActiveWindow());
  for (QPushButton* b : {find->nextButton, find->previousButton, find->selectAllButton, find->closeButton})
    QVERIFY2(b->text().startsWith(u'&'), qPrintable(b->text()));
  TypeText(QStringLiteral("карта"));
  const auto alt = [](char16_t letter) {
    Type(static_cast<Qt::Key>(letter), QString(QChar(letter)).toLower(), Qt::AltModifier);
  };
  alt(u'Д');
  QTRY_COMPARE(find->status->text(), QStringLiteral("Карта.txt: 1 из 2"));
  alt(u'Д');
  QTRY_COMPARE(find->status->text(), QStringLiteral("карта2.pcx: 2 из 2"));
  alt(u'Н');
  QTRY_COMPARE(find->status->text(), QStringLiteral("Карта.txt: 1 из 2"));
  QCOMPARE(SelectedRows(list), QList<int>{1});
  alt(u'И');
  QTRY_COMPARE(QApplication::focusWidget(), find->name);
  QCOMPARE(find->name->text(), QStringLiteral("карта"));
  alt(u'В');
  QTRY_COMPARE(find->status->text(), QStringLiteral("Выделено: 2"));
  alt(u'З');
  QTRY_VERIFY(!find->isVisible());
  QCOMPARE(QtLog(dialogs_.log), QStringList{});
}

// Both ways, the row found comes into the list's view.
void FindTest::theFoundRowIsScrolledIntoView() {
  LodBuilder b;
  for (int i = 0; i < 400; ++i) b.Add("row" + std::to_string(i), "x");
  const auto path = dir_ / "long.lod";
  lodtest::WriteFile(path, b.Build() + std::string(64, '\0'));
  form_->OpenArchive(QString::fromStdString(path.string()));
  QTreeView* list = form_->ListView1;
  const auto inView = [list](int row) {
    return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
  };
  QVERIFY(!inView(399));
  form_->find();
  FindDialog* find = form_->findDialog();
  find->name->setText(QStringLiteral("row399"));
  QTest::mouseClick(find->nextButton, Qt::LeftButton);
  QCOMPARE(CurrentRow(list), 399);
  QTRY_VERIFY(inView(399));
  find->name->setText(QStringLiteral("row1?"));
  QTest::mouseClick(find->previousButton, Qt::LeftButton);
  QCOMPARE(CurrentRow(list), 19);
  QTRY_VERIFY(inView(19));
  QVERIFY(!inView(399));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ScriptedDialogs dialogs;
  Application app(argc, argv);
  FindTest test(dialogs);
  return QTest::qExec(&test, argc, argv);
}

#include "find_test.moc"
