// The Qt face's additions for the desktop, driven offscreen: tooltips where
// the window cuts a name or the path, and rows dragged out of the list as
// files. The command line's behaviour is tested on the scripted view
// (tests/window/desktop_test.cpp), its wiring in window_test.cpp.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "archive/catalog.h"
#include "tests/support/in_folder.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/scripted_qt.h"
#include "tests/ui/ui_support.h"
#include "ui/Application.h"
#include "ui/EntryListView.h"
#include "ui/Unit1.h"

namespace fs = std::filesystem;
using lodtest::InFolder;
using lodtest::LodBuilder;
using lodtest::TempDir;

namespace {

const QString kError = QStringLiteral("error:Зорвик LOD файлов|");
// Wide letters fill the first column's 125 pixels well before the name
// field's 16 bytes run out.
const std::string kLongName = "WWWWWWWWWWWWWWW";

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

std::string WriteArchive(const fs::path& dir, const LodBuilder& builder,
                         const std::string& name = "test.lod") {
  const fs::path path = dir / name;
  lodtest::WriteFile(path, builder.Build() + std::string(64, '\0'));
  return path.string();
}

LodBuilder Entries() {
  return LodBuilder()
      .Add("a.txt", "plain text")
      .Add(kLongName, lodtest::Packed("the inflated picture"))
      .Add("sprite.bmp", lodtest::Packed("another picture"));
}

// The folders that drags have made and not yet removed.
QStringList DragFolders() {
  return QDir(QDir::tempPath())
      .entryList({QStringLiteral("zorvik-drag-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// The tooltip that a pause of the mouse at `pos` over `w` shows; empty when
// none shows.
QString ToolTipAt(QWidget* w, QPoint pos) {
  QToolTip::hideText();
  // A tip hides after a short delay; wait for it, so the answer is this
  // pause's alone.
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) return QStringLiteral("<stuck>");
  QHelpEvent help(QEvent::ToolTip, pos, w->mapToGlobal(pos));
  QApplication::sendEvent(w, &help);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 public:
  explicit DesktopTest(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

 private slots:
  void init();
  void cleanup();

  void cutNamesGetTheirTooltip();
  void cutPathGetsItsTooltip();
  void dragCarriesTheRowsAsFiles_data();
  void dragCarriesTheRowsAsFiles();
  void dragFailureShowsTheErrorBox();
  void nothingToDragStartsNoDrag();
  void dragByMouseKeepsSelectionSaveAndEditing();
  void startRemovesStaleDragFoldersOnly();

 private:
  EntryListView* list() const { return qobject_cast<EntryListView*>(form_->ListView1); }
  void select(std::initializer_list<int> rows);

  ScriptedDialogs& dialogs_;
  std::unique_ptr<TForm1> form_;
};

void DesktopTest::init() {
  form_ = uitest::ShowNewWindow(dialogs_);
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QVERIFY(list() != nullptr);
}

void DesktopTest::cleanup() { form_.reset(); }

void DesktopTest::select(std::initializer_list<int> rows) {
  QItemSelectionModel* sel = form_->ListView1->selectionModel();
  sel->clearSelection();
  for (int r : rows)
    sel->select(form_->ListView1->model()->index(r, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void DesktopTest::cutNamesGetTheirTooltip() {
  TempDir dir;
  form_->OpenArchive(Q(WriteArchive(dir.path(), Entries())));
  QTreeView* view = form_->ListView1;
  QWidget* port = view->viewport();
  auto at = [&](int row, int column) {
    return view->visualRect(view->model()->index(row, column)).center();
  };
  QCOMPARE(ToolTipAt(port, at(1, 0)), QString::fromStdString(kLongName));
  QCOMPARE(ToolTipAt(port, at(0, 0)), QString());
  QCOMPARE(ToolTipAt(port, at(2, 0)), QString());
  // Only the name column: the other cells of the row keep quiet.
  QCOMPARE(ToolTipAt(port, at(1, 1)), QString());

  // A caption typed over a short name is what the row shows, and is cut too.
  view->model()->setData(view->model()->index(0, 0), QStringLiteral("a much longer caption.txt"));
  QCOMPARE(ToolTipAt(port, at(0, 0)), QStringLiteral("a much longer caption.txt"));

  // Widened, the column shows the whole name.
  view->setColumnWidth(0, 300);
  QCOMPARE(ToolTipAt(port, at(1, 0)), QString());
}

void DesktopTest::cutPathGetsItsTooltip() {
  TempDir dir;
  const fs::path deep = dir / "a folder with a rather long name" / "and another one below it";
  fs::create_directories(deep);
  const QString longPath = Q(WriteArchive(deep, Entries()));
  WriteArchive(dir.path(), Entries(), "t.lod");
  QLabel* label = form_->Label1;
  const QPoint inside(2, label->height() / 2);

  QCOMPARE(ToolTipAt(label, inside), QString());  // "нет"

  form_->OpenArchive(longPath);
  QCOMPARE(label->text(), longPath);
  QVERIFY(label->geometry().right() >= form_->Image1->x());
  QCOMPARE(ToolTipAt(label, inside), longPath);

  {
    InFolder in(dir.path());
    dialogs_.openAnswers.push_back("t.lod");
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
  }
  QCOMPARE(label->text(), QStringLiteral("t.lod"));
  QCOMPARE(ToolTipAt(label, inside), QString());

  // A path that is not cut, then a missing file: the shown path keeps its
  // (absent) tooltip; a load that is not an archive returns to "нет".
  form_->OpenArchive(longPath);
  QCOMPARE(ToolTipAt(label, inside), longPath);
  lodtest::WriteFile(dir / "junk.lod", "not an archive");
  form_->OpenArchive(Q(dir / "junk.lod"));
  QCOMPARE(label->text(), QStringLiteral("нет"));
  QCOMPARE(ToolTipAt(label, inside), QString());
}

void DesktopTest::dragCarriesTheRowsAsFiles_data() {
  QTest::addColumn<bool>("unpack");
  QTest::addRow("unpacking") << true;
  QTest::addRow("byte for byte") << false;
}

void DesktopTest::dragCarriesTheRowsAsFiles() {
  QFETCH(bool, unpack);
  TempDir dir;
  form_->OpenArchive(Q(WriteArchive(dir.path(), Entries())));
  form_->CheckBox1->setChecked(unpack);
  const QStringList before = DragFolders();
  select({2, 0});

  const std::unique_ptr<QMimeData> data = list()->dragData();
  QVERIFY(data != nullptr);
  QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
  const QList<QUrl> urls = data->urls();
  QCOMPARE(urls.size(), 2);
  QVERIFY(urls[0].isLocalFile() && urls[1].isLocalFile());
  const fs::path first = urls[0].toLocalFile().toStdString();
  const fs::path second = urls[1].toLocalFile().toStdString();
  // In list order, under the entries' own names, in one new folder.
  QCOMPARE(first.filename().string(), std::string("a.txt"));
  QCOMPARE(second.filename().string(), std::string("sprite.bmp"));
  QCOMPARE(first.parent_path(), second.parent_path());
  QCOMPARE(lodtest::ReadFile(first), std::string("plain text"));
  QCOMPARE(lodtest::ReadFile(second),
           unpack ? std::string("another picture") : lodtest::Packed("another picture"));
  QCOMPARE(lodtest::FilesIn(first.parent_path()).size(), std::size_t{2});
  const QStringList after = DragFolders();
  QCOMPARE(after.size(), before.size() + 1);
  QVERIFY(after.contains(QString::fromStdString(first.parent_path().filename().string())));
  // The folder is the user's alone.
  QCOMPARE(fs::status(first.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  QVERIFY(dialogs_.log.empty());

  // The folder goes with the window.
  form_.reset();
  QVERIFY(!fs::exists(first.parent_path()));
  QCOMPARE(DragFolders(), before);
}

void DesktopTest::dragFailureShowsTheErrorBox() {
  TempDir dir;
  const std::string archive = WriteArchive(dir.path(), Entries());
  form_->OpenArchive(Q(archive));
  fs::remove(archive);  // every write opens the archive anew
  const QStringList before = DragFolders();
  select({0, 1});
  QVERIFY(list()->dragData() == nullptr);
  QCOMPARE(QtLog(dialogs_.log), QStringList{kError + "File not found."});
  QCOMPARE(DragFolders(), before);  // removed at once

  // No private folder can be made: the system's reason in the same box.
  form_->OpenArchive(Q(WriteArchive(dir.path(), Entries())));
  dialogs_.log.clear();
  const QByteArray tmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QByteArray::fromStdString((dir / "no such folder").string()));
  select({0});
  const bool refused = list()->dragData() == nullptr;
  if (tmp.isEmpty()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", tmp);
  QVERIFY(refused);
  QCOMPARE(QtLog(dialogs_.log), QStringList{kError + "Temporary folder " +
                                     Q(dir / "no such folder") + " not found."});

  // Nor can it be written to.
  dialogs_.log.clear();
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  qputenv("TMPDIR", QByteArray::fromStdString(locked.string()));
  const bool refusedLocked = list()->dragData() == nullptr;
  if (tmp.isEmpty()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", tmp);
  fs::permissions(locked, fs::perms::owner_all);
  // Root writes into any folder; there the drag goes ahead.
  QCOMPARE(refusedLocked, geteuid() != 0);
  QCOMPARE(dialogs_.log.size(), refusedLocked ? 1u : 0u);
  if (refusedLocked) QVERIFY2(QString::fromStdString(dialogs_.log[0]).startsWith(kError), dialogs_.log[0].c_str());
}

void DesktopTest::nothingToDragStartsNoDrag() {
  TempDir dir;
  form_->OpenArchive(Q(WriteArchive(dir.path(), LodBuilder().Add("..", "up").Add("ok", "x"))));
  const QStringList before = DragFolders();
  select({});
  QVERIFY(list()->dragData() == nullptr);
  select({0});  // a name that is never written
  QVERIFY(list()->dragData() == nullptr);
  QVERIFY(dialogs_.log.empty());
  QCOMPARE(DragFolders(), before);

  // Nor during Save all.
  TempDir out;
  bool refused = false;
  dialogs_.dirAnswers.push_back(fs::path(out.path()).string());
  dialogs_.onShow = [&](const std::string& line) {
    if (line.rfind("dir:", 0) != 0) return;
    QTimer::singleShot(0, [&] {
      select({1});
      refused = form_->isSavingAll() && list()->dragData() == nullptr;
    });
  };
  QTest::mouseClick(form_->Button4, Qt::LeftButton);
  QTRY_VERIFY(!form_->isSavingAll());
  QVERIFY(refused);
  QCOMPARE(DragFolders(), before);
}

void DesktopTest::dragByMouseKeepsSelectionSaveAndEditing() {
  TempDir dir;
  form_->OpenArchive(Q(WriteArchive(dir.path(), Entries())));
  QTreeView* view = form_->ListView1;
  QWidget* port = view->viewport();
  auto at = [&](int row) { return view->visualRect(view->model()->index(row, 0)).center(); };
  select({0, 2});
  const QStringList before = DragFolders();

  // A press on a selected row and a move past the drag distance start a
  // drag of both rows; here the platform ends it at once.
  SendMouse(port, QEvent::MouseButtonPress, at(2), Qt::LeftButton, Qt::LeftButton);
  // The first move arms the drag, the next one past the distance starts it.
  for (const int dx : {2, QApplication::startDragDistance() + 20})
    SendMouse(port, QEvent::MouseMove, at(2) + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(port, QEvent::MouseButtonRelease, at(2), Qt::LeftButton, Qt::NoButton);
  const QStringList after = DragFolders();
  QCOMPARE(after.size(), before.size() + 1);
  QString made;
  for (const QString& f : after)
    if (!before.contains(f)) made = f;
  QCOMPARE(lodtest::FilesIn((QDir::tempPath() + "/" + made).toStdString()),
           (std::vector<std::string>{"a.txt", "sprite.bmp"}));
  QCOMPARE(view->selectionModel()->selectedRows().size(), 2);
  QVERIFY(dialogs_.log.empty());

  // A double-click still saves, and no editor opens.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  dialogs_.saveAnswers.push_back(std::nullopt);
  QTest::mousePress(port, Qt::LeftButton, {}, at(1));
  QTest::mouseRelease(port, Qt::LeftButton, {}, at(1));
  QTest::mouseDClick(port, Qt::LeftButton, {}, at(1));
  QTest::mouseRelease(port, Qt::LeftButton, {}, at(1));
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  QCOMPARE(QtLog(dialogs_.log), QStringList{QString::fromStdString("save:" + kLongName)});
  auto editing = [&] {
    for (const QLineEdit* e : view->findChildren<QLineEdit*>())
      if (e->isVisible()) return true;
    return false;
  };
  QVERIFY(!editing());

  // A click on the selected row still edits its name in place.
  QTest::mouseClick(port, Qt::LeftButton, {}, at(1));
  QTRY_VERIFY(editing());
}

// A window killed during a drag leaves its folder; the next window removes
// it at start, but not the folder of a window that still runs, whatever its
// age, nor a young one.
void DesktopTest::startRemovesStaleDragFoldersOnly() {
  TempDir dir;
  form_->OpenArchive(Q(WriteArchive(dir.path(), Entries())));
  select({0});
  const std::unique_ptr<QMimeData> data = list()->dragData();
  QVERIFY(data != nullptr);
  const fs::path live = fs::path(data->urls().first().toLocalFile().toStdString()).parent_path();
  const fs::path temp = QDir::tempPath().toStdString();
  const fs::path killed = temp / "zorvik-drag-Killed";
  const fs::path young = temp / "zorvik-drag-Young1";
  for (const fs::path& folder : {killed, young}) {
    fs::create_directory(folder);
    lodtest::WriteFile(folder / "a.txt", "plain text");
  }
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(11);
  fs::last_write_time(killed, old);
  fs::last_write_time(live, old);

  TForm1 second(dialogs_);
  QVERIFY(!fs::exists(killed));
  QVERIFY(fs::exists(young / "a.txt"));
  QVERIFY(fs::exists(live / "a.txt"));
  fs::remove_all(young);
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The drag folders are counted in the temporary folder; a private one keeps
  // other programs dragging at the same time (ui_monkey) out of the count.
  const lodtest::TempDir temp;
  qputenv("TMPDIR", QByteArray::fromStdString(temp.path().string()));
  ScriptedDialogs dialogs;
  Application app(argc, argv);
  DesktopTest test(dialogs);
  return QTest::qExec(&test, argc, argv);
}

#include "desktop_test.moc"
