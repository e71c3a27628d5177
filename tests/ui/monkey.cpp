// Random keys and clicks on the window for a while, with the editor open or
// not and dialogs open or not: the window must neither crash nor leave a
// command running. The message boxes are the program's own; the file
// dialogs and the folder chooser are modal stand-ins that answer at random
// with paths inside a temporary folder, so nothing is written elsewhere.
//
//   ui_monkey [SECONDS [SEED]]
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"
#include "window/Dialogs.h"

namespace fs = std::filesystem;

namespace {

QRandomGenerator rng;

int Pick(int n) { return static_cast<int>(rng.bounded(static_cast<quint32>(n))); }

// A modal dialog that the random events answer (Enter, Esc, a click), or
// that answers itself after a while.
bool RunStandIn() {
  QDialog box;
  box.setModal(true);
  box.resize(200, 100);
  QTimer::singleShot(300 + Pick(700), &box, [&box] { Pick(2) ? box.accept() : box.reject(); });
  return box.exec() == QDialog::Accepted;
}

class MonkeyDialogs : public window::Dialogs {
 public:
  std::vector<std::string> archives;  // good, missing, broken
  std::string folder;
  int shown = 0;

  std::optional<std::string> openFile() override {
    ++shown;
    if (!RunStandIn()) return std::nullopt;
    return archives[static_cast<std::size_t>(Pick(static_cast<int>(archives.size())))];
  }
  std::optional<std::string> saveFile(const std::string& proposed) override {
    ++shown;
    if (!RunStandIn()) return std::nullopt;
    return folder + "/" + (Pick(2) ? std::string("typed.bin") : proposed);
  }
  std::optional<std::string> savePicture(const std::string& proposed) override {
    ++shown;
    if (!RunStandIn()) return std::nullopt;
    return folder + "/" + proposed;
  }
  std::string selectDir(const std::string&) override {
    ++shown;
    return RunStandIn() ? folder : std::string();
  }
  // The program's own boxes, or at times a stand-in, whose focus handling
  // differs a little from a message box's.
  void message(const std::string& text) override {
    ++shown;
    Pick(2) ? real_.message(text) : void(RunStandIn());
  }
  bool confirm(const std::string& text) override {
    ++shown;
    return Pick(2) ? real_.confirm(text) : RunStandIn();
  }
  void about(const std::string& c, const std::string& t) override { ++shown, real_.about(c, t); }
  void errorBox(const std::string& c, const std::string& t) override {
    ++shown, real_.errorBox(c, t);
  }

 private:
  QtDialogs real_;
};

const Qt::Key kKeys[] = {Qt::Key_Escape, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Return,
                         Qt::Key_F2,     Qt::Key_F2,     Qt::Key_Tab,    Qt::Key_Space,
                         Qt::Key_Down,   Qt::Key_Up,     Qt::Key_Home,   Qt::Key_End,
                         Qt::Key_A,      Qt::Key_Z,      Qt::Key_Delete, Qt::Key_Backspace};

long escInEditor = 0;

long drags = 0;

// A drag of rows out of the list, as far as the offscreen platform lets one
// run: press on a row, two moves with the button held, release.
void Drag(TForm1& form) {
  QWidget* port = form.ListView1->viewport();
  if (!port->isVisible() || port->height() <= 0) return;
  const QPoint from(Pick(port->width()), Pick(std::min(port->height(), 120)));
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, port->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(port, &e);
  };
  const QPointer<QWidget> alive(port);
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (const int dx : {2, QApplication::startDragDistance() + 10})
    if (alive) send(QEvent::MouseMove, from + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
  if (alive) send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
  ++drags;
}

// One random action on whatever window is in front.
void Act(TForm1& form) {
  QWidget* front = QApplication::activeModalWidget();
  if (front == nullptr) front = &form;
  if (!form.isVisible()) form.show();
  // The offscreen platform gives no window back its activation when a
  // dialog closes; a desktop would, and the keys then reach a control.
  if (QApplication::activeWindow() != front) QApplication::setActiveWindow(front);
  const int what = Pick(11);
  if (what == 10) {
    Drag(form);
    return;
  }
  if (what < 5) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != front) target = front;
    const Qt::KeyboardModifiers mods = Pick(8) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
    const Qt::Key key = kKeys[Pick(std::size(kKeys))];
    if (key == Qt::Key_Escape && qobject_cast<QLineEdit*>(target) && target->parent() &&
        target->parent()->parent() == form.ListView1)
      ++escInEditor;
    QTest::keyClick(target, key, mods);
    return;
  }
  // A click or a double-click on one of the front window's controls, the
  // list's rows most of all.
  QList<QWidget*> targets = front->findChildren<QWidget*>();
  targets.append(front);
  if (front == &form)
    for (int i = 0; i < 6; ++i) targets.append(form.ListView1->viewport());
  QWidget* w = targets[Pick(static_cast<int>(targets.size()))];
  if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) return;
  const QPoint at(Pick(w->width()), Pick(std::min(w->height(), 120)));
  if (what < 9)
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
  else
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const quint32 seed = argc > 2 ? static_cast<quint32>(std::atoll(argv[2])) : 1;
  rng.seed(seed);

  lodtest::TempDir dir;
  lodtest::LodBuilder b;
  for (int i = 0; i < 300; ++i)
    b.Add("entry" + std::to_string(i) + ".dat",
          i % 2 ? lodtest::Packed(std::string(200, 'a' + i % 26)) : std::string(100, 'r'));
  lodtest::WriteFile(dir / "good.lod", b.Build() + std::string(64, '\0'));
  lodtest::WriteFile(dir / "junk.lod", "not an archive");
  std::string cut = b.Build();
  lodtest::WriteFile(dir / "cut.lod", cut.substr(0, 288 + 32 * 100 + 5));
  fs::create_directories(dir / "out");

  MonkeyDialogs dialogs;
  dialogs.archives = {(dir / "good.lod").string(), (dir / "good.lod").string(),
                      (dir / "junk.lod").string(), (dir / "cut.lod").string(),
                      (dir / "missing.lod").string()};
  dialogs.folder = (dir / "out").string();

  TForm1 form(dialogs);
  Form1 = &form;
  int quits = 0;
  QObject::connect(&form, &TForm1::quitRequested, [&] { ++quits; });
  form.show();
  form.OpenArchive(QString::fromStdString((dir / "good.lod").string()));

  long actions = 0;
  QElapsedTimer clock;
  clock.start();
  // Each action comes from a timer of its own, so actions keep coming while
  // a dialog or Save all runs an event loop of its own.
  std::function<void()> tick = [&] {
    if (clock.elapsed() >= seconds * 1000LL) {
      if (QApplication::activeModalWidget() == nullptr && !form.isSavingAll()) app.exit(0);
      else QTest::keyClick(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &form, Qt::Key_Escape);
      QTimer::singleShot(20, tick);
      return;
    }
    QTimer::singleShot(Pick(15), tick);
    ++actions;
    Act(form);
  };
  QTimer::singleShot(0, tick);
  const int status = app.exec();
  std::printf(
      "%ld random actions in %d s (seed %u): %d dialogs, %ld times Esc in the editor, %ld drags, "
      "%d quit requests; no crash\n",
      actions, seconds, seed, dialogs.shown, escInEditor, drags, quits);
  Form1 = nullptr;
  return status;
}
