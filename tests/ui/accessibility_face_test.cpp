// The Qt window for a screen reader and by keyboard alone, offscreen: F1
// opens About from every control but the in-place editor, the accessible
// names and label relations as Qt's accessibility layer gives them to the
// platform, the icon's press action posted, and the list's focus rectangle.
// The same window through AT-SPI on a real X server is accessibility_test.py.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/scripted_qt.h"
#include "tests/ui/ui_support.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "window/RowMenu.h"

using lodtest::LodBuilder;
using lodtest::TempDir;

namespace {

const QString kAbout = QStringLiteral("about:О программе|Зорвик LOD файлов. © Команда Зорвика, 2026");

// A key as the system delivers it: posted, then carried by the event loop.
void PostKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods));
  QCoreApplication::processEvents();
}

QLineEdit* Editor(QTreeView* list) {
  for (QLineEdit* e : list->findChildren<QLineEdit*>())
    if (e->isVisible()) return e;
  return nullptr;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 public:
  explicit AccessibilityTest(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

 private slots:
  void init() {
    form_ = uitest::ShowNewWindow(dialogs_);
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    const std::filesystem::path path = dir_ / "test.lod";
    lodtest::WriteFile(path, LodBuilder().Add("readme.txt", "text").Add("b.bin", "x").Build() +
                                 std::string(64, '\0'));
    form_->OpenArchive(QString::fromStdString(path.string()));
    QCOMPARE(form_->ListView1->model()->rowCount(), 2);
  }
  void cleanup() { form_.reset(); }

  void f1OpensAboutFromEveryControl() {
    TForm1& f = *form_;
    for (QWidget* w : std::initializer_list<QWidget*>{f.ListView1, f.Button1, f.Button3, f.Button2,
                                                      f.CheckBox1, f.Button4}) {
      dialogs_.log.clear();
      w->setFocus();
      PostKey(w, Qt::Key_F1);
      QCOMPARE(QtLog(dialogs_.log), QStringList{kAbout});
    }
    // With a modifier it is no command of ours.
    dialogs_.log.clear();
    PostKey(f.ListView1, Qt::Key_F1, Qt::ControlModifier);
    QCOMPARE(QtLog(dialogs_.log), QStringList{});
  }

  void f1IsTheEditorsWhileItIsOpen() {
    QTreeView* list = form_->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    PostKey(list, Qt::Key_F2);
    QLineEdit* editor = Editor(list);
    QVERIFY(editor != nullptr);
    QVERIFY(editor->hasFocus());
    dialogs_.log.clear();
    PostKey(editor, Qt::Key_F1);
    QCOMPARE(QtLog(dialogs_.log), QStringList{});
    QCOMPARE(Editor(list), editor);
    // The editor is there for a screen reader: an editable text in the list.
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(editor);
    QVERIFY(text != nullptr);
    QCOMPARE(text->role(), QAccessible::EditableText);
    QCOMPARE(text->text(QAccessible::Value), QStringLiteral("readme.txt"));
  }

  void namesAndLabels() {
    TForm1& f = *form_;
    const struct {
      QWidget* widget;
      QAccessible::Role role;
      QString name;
    } cases[] = {
        {f.ListView1, QAccessible::Tree, QStringLiteral("Файлы архива")},
        {f.ProgressBar1, QAccessible::ProgressBar, QStringLiteral("Ход записи")},
        {f.Image1, QAccessible::Graphic, QStringLiteral("О программе")},
        {&f, QAccessible::Window, f.windowTitle()},
    };
    for (const auto& c : cases) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.widget);
      QVERIFY(a != nullptr);
      QCOMPARE(a->role(), c.role);
      QCOMPARE(a->text(QAccessible::Name), c.name);
    }
    QVERIFY(QAccessible::queryAccessibleInterface(f.ProgressBar1)->valueInterface() != nullptr);
    // "Файл:" labels the path, "Позиций:" the count.
    const std::pair<QLabel*, QLabel*> labels[] = {{f.Label2, f.Label1}, {f.Label3, f.Label4}};
    for (const auto& [label, value] : labels) {
      const auto relations =
          QAccessible::queryAccessibleInterface(value)->relations(QAccessible::Label);
      QCOMPARE(relations.size(), 1);
      QCOMPARE(relations.first().first->object(), label);
    }
  }

  void theIconsActionPostsAbout() {
    QAccessibleActionInterface* action =
        QAccessible::queryAccessibleInterface(form_->Image1)->actionInterface();
    QVERIFY(action != nullptr);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(QtLog(dialogs_.log), QStringList{});  // not inside the call
    QTRY_COMPARE(QtLog(dialogs_.log), QStringList{kAbout});
    // While a modal box is open the window takes no input: a press that
    // arrives then comes to nothing.
    dialogs_.log.clear();
    QDialog box(form_.get());
    box.open();
    action->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(50);
    box.reject();
    QCoreApplication::processEvents();
    QCOMPARE(QtLog(dialogs_.log), QStringList{});
  }

  void theFocusedRowShowsItsFocusRectangle() {
    QTreeView* list = form_->ListView1;
    list->setFocus();
    list->selectionModel()->clearSelection();
    const auto rowImage = [list] {
      list->viewport()->repaint();
      const QRect row(0, list->visualRect(list->model()->index(0, 0)).top(), list->viewport()->width(),
                      list->visualRect(list->model()->index(0, 0)).height());
      return list->viewport()->grab(row).toImage();
    };
    list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    const QImage plain = rowImage();
    // A focused row that is not selected: only the rectangle tells it.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QVERIFY(list->selectionModel()->selectedRows().isEmpty());
    QVERIFY(rowImage() != plain);
  }

  // The rows' menu, opened by Shift+F10, is a child of the application for
  // as long as it is open: a popup menu with its four named items.
  void theRowsMenuIsAChildOfTheApplicationWhileOpen() {
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(app != nullptr);
    const auto menuChild = [app]() -> QAccessibleInterface* {
      for (int i = 0; i < app->childCount(); ++i) {
        QAccessibleInterface* child = app->child(i);
        if (child != nullptr && child->role() == QAccessible::PopupMenu) return child;
      }
      return nullptr;
    };
    QVERIFY(menuChild() == nullptr);
    const int windows = app->childCount();
    form_->ListView1->setFocus();
    QStringList items;
    int index = -1;
    QAccessibleInterface* parent = nullptr;
    // Read while the menu runs its own loop, then closed by Esc.
    QTimer watch;
    int waited = 0;
    connect(&watch, &QTimer::timeout, [&] {
      QWidget* popup = QApplication::activePopupWidget();
      if (popup == nullptr && ++waited < 1000) return;
      watch.stop();
      if (popup == nullptr) return;
      if (QAccessibleInterface* menu = menuChild()) {
        for (int i = 0; i < menu->childCount(); ++i) items << menu->child(i)->text(QAccessible::Name);
        index = app->indexOfChild(menu);
        parent = menu->parent();
      }
      QTest::keyClick(popup, Qt::Key_Escape);
    });
    watch.start(10);
    QTest::keyClick(form_->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(!watch.isActive());
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QStringList expected;
    for (const window::RowMenuItem& item : window::kRowMenu) expected << QString::fromUtf8(item.text);
    QCOMPARE(items, expected);
    QCOMPARE(index, windows);
    QVERIFY(parent != nullptr);
    QCOMPARE(parent->role(), QAccessible::Application);
    // Closed, it is gone again.
    QVERIFY(menuChild() == nullptr);
    QCOMPARE(app->childCount(), windows);
  }

 private:
  ScriptedDialogs& dialogs_;
  TempDir dir_;
  std::unique_ptr<TForm1> form_;
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ScriptedDialogs dialogs;
  Application app(argc, argv);
  AccessibilityTest test(dialogs);
  return QTest::qExec(&test, argc, argv);
}

#include "accessibility_face_test.moc"
