// The preview window, driven offscreen through the real event loop: F3 from
// the list, the box without one selected row, nothing during an edit, text,
// hex, images at 1:1 and their zoom, a decompression bomb and a hostile image
// header, Esc, and the window while a modal dialog of the main window is
// open and during Save all; the one window stepping through the rows, the
// decode off the window's thread (held at a gate), and the program ending
// while a decode runs (a child process).
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QSet>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QImageWriter>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "archive/catalog.h"
#include "tests/support/big_images.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/scripted_qt.h"
#include "tests/support/zlib_bomb.h"
#include "tests/ui/ui_support.h"
#include "ui/Application.h"
#include "ui/PreviewWindow.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"
#include "window/preview/DecodeWorkers.h"
#include "window/preview/Preview.h"
#include "window/preview/PreviewForm.h"
#include "window/preview/PreviewPane.h"
#include "tests/support/child_process.h"

using lodtest::LodBuilder;
using lodtest::TempDir;


// Opens the preview's menu of `p` by Shift+F10 and chooses its checkable
// item `text`, which is `checked` before the choice; false when the menu or
// the item was not there.
bool ChooseFromMenu(PreviewWindow* p, const QString& text, bool checked) {
  bool found = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    poll.stop();
    for (QAction* a : menu->actions())
      if (a->text() == text && a->isCheckable() && a->isChecked() == checked) {
        found = true;
        menu->setActiveAction(a);
      }
    QTest::keyClick(menu, found ? Qt::Key_Return : Qt::Key_Escape);
  });
  poll.start();
  QTest::keyClick(p->focusWidget() != nullptr ? p->focusWidget() : p, Qt::Key_F10, Qt::ShiftModifier);
  QDeadlineTimer deadline(5000);
  while (poll.isActive() && !deadline.hasExpired()) QTest::qWait(10);
  return found;
}

namespace {

const QString kSelectOne = QStringLiteral("message:Нужно выделить из списка один файл.");

// An image in a platform format, as a file's bytes.
std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) return {};
  return bytes.toStdString();
}

QImage Picture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 40, y * 40, 200));
  return image;
}

// A 2 x 2 PCX of 24 bits: red, green and blue planes of one line each.
std::string Pcx24() {
  std::string s(128, '\0');
  s[0] = 0x0a;
  s[1] = 5;
  s[2] = 1;
  s[3] = 8;
  lodtest::PutU16(s, 8, 1);
  lodtest::PutU16(s, 10, 1);
  s[65] = 3;
  lodtest::PutU16(s, 66, 2);
  // Line 0: red 10 20, green 30 40, blue 50 60; line 1 all 0x7f.
  s += std::string("\x0a\x14\x1e\x28\x32\x3c", 6) + "\xc6\x7f";
  return s;
}

// The preview windows open now.
QList<PreviewWindow*> Previews() {
  QList<PreviewWindow*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<PreviewWindow*>(w); p != nullptr && p->isVisible()) shown << p;
  return shown;
}

// A key as the system delivers it to a window: through its shortcuts, its
// focus widget and the modality of the application.
void SystemKey(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(window->windowHandle(), static_cast<Qt::Key>(key), mods);
  QCoreApplication::processEvents();
}

// Makes `window` the active window, as a click on it would, and waits until
// the system's focus is there too: keys go to the focus window.
bool Activate(QWidget* window) {
  window->activateWindow();
  return QTest::qWaitFor([&] {
    return window->isActiveWindow() && QGuiApplication::focusWindow() == window->windowHandle();
  });
}

// Holds every preview's decode until released, as a slow decoder would.
class DecodeGate {
 public:
  DecodeGate() {
    window::SetDecodeGate([this](const std::atomic<bool>& stop) {
      std::unique_lock lock(mutex_);
      ++arrived_;
      stop_ = &stop;
      opened_.wait(lock, [&] { return open_; });
    });
  }
  ~DecodeGate() {
    release();
    window::WorkersEnded(std::chrono::seconds(30));
    window::SetDecodeGate(nullptr);
  }
  // Decodes that reached the gate.
  int arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  // Whether the last decode to arrive was told to stop.
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stop_ != nullptr && stop_->load();
  }
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int arrived_ = 0;
  const std::atomic<bool>* stop_ = nullptr;  // alive while its worker is
};

long PeakMebibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 public:
  explicit PreviewTest(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

 private slots:
  void init();
  void cleanup();

  // The bomb first, while the process's peak memory is still its own.
  void decompressionBombStopsAtTheLimit();
  void f3OpensAPreviewOfTheSelectedRow();
  void f3NeedsExactlyOneRow_data();
  void f3NeedsExactlyOneRow();
  void f3DuringAnEditDoesNothing();
  void keysMoveTheRows();
  void cyrillicTextScrollsAcrossItsDrawnWidth();
  void hexOpensWideEnoughForWholeRows();
  void largePictureOpensFittedWithItsFactorShown();
  void ctrlCCopiesRowsAndPictures();
  void imagesAtOneToOneAndZoomed_data();
  void imagesAtOneToOneAndZoomed();
  void hostileImagesShowAsHex_data();
  void hostileImagesShowAsHex();
  void bigPicturesWithinTheBoundAreShown_data();
  void bigPicturesWithinTheBoundAreShown();
  void refusedStreamShowsItsText();
  void takesNoInputUnderAModalDialog();
  void worksDuringSaveAll();
  void stepsThroughTheRowsInOneWindow();
  void nothingStepsWhileANameIsEdited();
  void zoomGoesOnToTheNextPicture();
  void answersKeysWhileAPictureDecodes();
  void closingOrALoadDropsTheDecode_data();
  void closingOrALoadDropsTheDecode();
  void endsPromptlyWhileADecodeRuns();

 private:
  void open(const LodBuilder& builder);
  // Selects `row` with the list focused and presses F3 in the main window.
  PreviewWindow* previewRow(int row);

  ScriptedDialogs& dialogs_;
  std::unique_ptr<TForm1> form_;
  TempDir dir_;
};

void PreviewTest::init() {
  form_ = uitest::ShowNewWindow(dialogs_);
  QVERIFY(Activate(form_.get()));
}

void PreviewTest::cleanup() {
  form_.reset();
  QCoreApplication::processEvents();
  QVERIFY(Previews().isEmpty());  // they go with the main window
}

void PreviewTest::open(const LodBuilder& builder) {
  const std::filesystem::path path = dir_ / "test.lod";
  lodtest::WriteFile(path, builder.Build() + std::string(64, '\0'));
  dialogs_.openAnswers.push_back(path.string());
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  dialogs_.log.clear();
}

PreviewWindow* PreviewTest::previewRow(int row) {
  if (!Activate(form_.get())) return nullptr;
  form_->ListView1->setFocus();
  form_->ListView1->setCurrentIndex(form_->ListView1->model()->index(row, 0));
  SystemKey(form_.get(), Qt::Key_F3);
  PreviewWindow* p = form_->previewWindow();
  // A picture shows once its worker has decoded it.
  if (p == nullptr || !QTest::qWaitFor([&] { return !p->decoding(); }, 30000)) return nullptr;
  return p;
}

void PreviewTest::decompressionBombStopsAtTheLimit() {
  const long before = PeakMebibytes();
  open(LodBuilder().Add("bomb.bin", std::string(48, 'H') + lodtest::ZerosBomb(2048)));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p);
  QVERIFY(p->rowsView());
  QCOMPARE(p->rowsView()->rowCount(), window::kPreviewLimit / 16);
  QVERIFY(p->statusLine()->text().contains(
      QStringLiteral("показаны первые 64 МиБ, остальное не прочитано и не проверено")));
  // Drawn, scrolled to the end and drawn again: rows are made as they show.
  p->rowsView()->verticalScrollBar()->setValue(p->rowsView()->verticalScrollBar()->maximum());
  QVERIFY(QTest::qWaitForWindowExposed(p));
  p->grab();
  QCOMPARE(p->rowsView()->topRow() + p->rowsView()->viewport()->height() /
                                         p->rowsView()->fontMetrics().height(),
           p->rowsView()->rowCount());
  // Two gibibytes inflated would not fit; the kept 64 MiB and the drawing do.
  const long grown = PeakMebibytes() - before;
  QVERIFY2(grown < 200, qPrintable(QString::number(grown) + " MiB"));
}

void PreviewTest::f3OpensAPreviewOfTheSelectedRow() {
  open(LodBuilder()
           .Add("readme.txt", "first line\r\nsecond\tline\n")
           .Add("packed.txt", lodtest::Packed("inflated text")));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p);
  QCOMPARE(p->windowTitle(), QStringLiteral("Просмотр - readme.txt"));
  QVERIFY(p->isWindow());
  QVERIFY(!p->isModal());
  QVERIFY(p->rowsView());
  QCOMPARE(p->rowsView()->rowCount(), std::size_t{2});
  QCOMPARE(p->statusLine()->text(), QStringLiteral("Не упакован: 24 байт."));
  QVERIFY(dialogs_.log.empty());

  // F3 on another row, a packed entry, shows it in the same window.
  PreviewWindow* q = previewRow(1);
  QCOMPARE(q, p);
  QCOMPARE(Previews().size(), 1);
  QCOMPARE(q->windowTitle(), QStringLiteral("Просмотр - packed.txt"));
  QVERIFY(q->statusLine()->text().startsWith(QStringLiteral("Упакован: ")));
  QVERIFY(q->statusLine()->text().endsWith(QStringLiteral("распакован: 13 байт.")));

  // Esc closes it, and reaches no form_key: no quit question.
  const QPointer<PreviewWindow> gone(q);
  QVERIFY(Activate(q));
  SystemKey(q, Qt::Key_Escape);
  QTRY_VERIFY(gone.isNull());
  QVERIFY(Previews().isEmpty());
  QVERIFY(dialogs_.log.empty());
  // The close box too, on a window F3 made anew.
  p = previewRow(0);
  QVERIFY(p);
  const QPointer<PreviewWindow> closed(p);
  p->close();
  QTRY_VERIFY(closed.isNull());
  QVERIFY(form_->isVisible());
}

void PreviewTest::f3NeedsExactlyOneRow_data() {
  QTest::addColumn<QList<int>>("rows");
  QTest::newRow("none") << QList<int>{};
  QTest::newRow("two") << QList<int>{0, 1};
}

void PreviewTest::f3NeedsExactlyOneRow() {
  QFETCH(QList<int>, rows);
  open(LodBuilder().Add("a.txt", "a").Add("b.txt", "b"));
  form_->ListView1->setFocus();
  QItemSelectionModel* sel = form_->ListView1->selectionModel();
  sel->clearSelection();
  for (int r : rows)
    sel->select(form_->ListView1->model()->index(r, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  SystemKey(form_.get(), Qt::Key_F3);
  QCOMPARE(QtLog(dialogs_.log), QStringList{kSelectOne});
  QVERIFY(Previews().isEmpty());
}

void PreviewTest::f3DuringAnEditDoesNothing() {
  open(LodBuilder().Add("a.txt", "a"));
  form_->ListView1->setFocus();
  form_->ListView1->setCurrentIndex(form_->ListView1->model()->index(0, 0));
  SystemKey(form_.get(), Qt::Key_F2);
  QLineEdit* editor = form_->ListView1->findChild<QLineEdit*>();
  QVERIFY(editor && editor->isVisible());
  SystemKey(form_.get(), Qt::Key_F3);
  QVERIFY(Previews().isEmpty());
  QVERIFY(dialogs_.log.empty());
  QVERIFY(editor->isVisible());
  QCOMPARE(editor->text(), QStringLiteral("a.txt"));
}

// Home/End and Ctrl+Home/End reach the shared pane through the window's own
// event loop, and its scroll bars follow.
void PreviewTest::keysMoveTheRows() {
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "line " + std::to_string(i) + std::string(300, 'x') + "\n";
  open(LodBuilder().Add("long.txt", lines));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p && p->rowsView());
  PreviewPaneWidget* rows = p->rowsView();
  const window::PreviewPane& place = rows->place();
  QVERIFY(Activate(p));
  // How wide the rows are is known once they are drawn.
  QVERIFY(QTest::qWaitForWindowExposed(p));
  QTRY_VERIFY(place.contentWidth() > place.pageWidth());
  SystemKey(p, Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(place.y(), 300 - place.pageHeight());
  QVERIFY(place.x() > 0);
  QCOMPARE(rows->verticalScrollBar()->value(), static_cast<int>(place.y()));
  QCOMPARE(rows->horizontalScrollBar()->value(), static_cast<int>(place.x()));
  SystemKey(p, Qt::Key_Home);
  QCOMPARE(place.x(), 0);
  QCOMPARE(place.y(), 300 - place.pageHeight());
  SystemKey(p, Qt::Key_End);
  QVERIFY(place.x() > 0);
  SystemKey(p, Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(place.y(), 0);
  QCOMPARE(place.x(), 0);
  // A drag of the bar moves the pane.
  rows->verticalScrollBar()->setValue(7);
  QCOMPARE(place.y(), 7);
  QCOMPARE(rows->topRow(), std::size_t{7});
  QVERIFY(dialogs_.log.empty());
}

// A Cyrillic letter is two bytes of UTF-8 and one character drawn: the view
// scrolls across as far as the widest row drawn so far, growing as wider rows
// come on screen, and End goes to the end of the widest row on screen.
void PreviewTest::cyrillicTextScrollsAcrossItsDrawnWidth() {
  const auto line = [](int letters) {
    std::string s = "строка ";
    for (int i = 0; i < letters; ++i) s += "ж";
    return s;
  };
  std::string text;
  for (int i = 0; i < 300; ++i) text += line(i == 5 ? 400 : i == 250 ? 600 : 100) + "\n";
  open(LodBuilder().Add("cyrillic.txt", text));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p && p->rowsView());
  PreviewPaneWidget* rows = p->rowsView();
  const window::PreviewPane& place = rows->place();
  QVERIFY(Activate(p));
  QVERIFY(QTest::qWaitForWindowExposed(p));
  const QFontMetrics metrics = rows->fontMetrics();
  const int cell = metrics.horizontalAdvance(QLatin1Char('0'));
  const long long margins = 2 * place.margin();
  const auto drawn = [&](int letters) { return metrics.horizontalAdvance(QString::fromStdString(line(letters))); };
  // The widest row on screen is row 5; the bar reaches its end, give or
  // take a few characters, not twice as far.
  QTRY_VERIFY(place.contentWidth() > margins);
  QVERIFY2(std::abs(place.contentWidth() - margins - drawn(400)) <= 3 * cell,
           qPrintable(QString("%1 drawn, %2 wide").arg(drawn(400)).arg(place.contentWidth())));
  QCOMPARE(rows->horizontalScrollBar()->maximum(), static_cast<int>(place.contentWidth() - place.pageWidth()));
  SystemKey(p, Qt::Key_End);
  QCOMPARE(place.x(), place.contentWidth() - place.pageWidth());
  QCOMPARE(rows->horizontalScrollBar()->value(), static_cast<int>(place.x()));
  SystemKey(p, Qt::Key_Home);
  QCOMPARE(place.x(), 0);
  // Row 250 comes on screen: the extent grows to it.
  rows->verticalScrollBar()->setValue(240);
  QTRY_VERIFY(std::abs(place.contentWidth() - margins - drawn(600)) <= 3 * cell);
  QCOMPARE(rows->horizontalScrollBar()->maximum(), static_cast<int>(place.contentWidth() - place.pageWidth()));
  // Back at the top it stays, but End goes to the end of row 5, the
  // widest row on screen there.
  SystemKey(p, Qt::Key_Home, Qt::ControlModifier);
  QTRY_COMPARE(rows->topRow(), std::size_t{0});
  QCoreApplication::processEvents();
  SystemKey(p, Qt::Key_End);
  QVERIFY(place.x() < place.contentWidth() - place.pageWidth());
  QVERIFY(std::abs(place.x() + place.pageWidth() - margins - drawn(400)) <= cell);
  QVERIFY(dialogs_.log.empty());
}

// A hex dump opens wide enough that its rows, the CP1251 column too, show
// whole as the view's font draws them: nothing to scroll across.
void PreviewTest::hexOpensWideEnoughForWholeRows() {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i % 7 == 0 ? 0xc6 : i % 5);
  open(LodBuilder().Add("data.bin", binary));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p && p->rowsView());
  PreviewPaneWidget* rows = p->rowsView();
  QVERIFY(QTest::qWaitForWindowExposed(p));
  QTRY_VERIFY(rows->place().contentWidth() > 2 * rows->place().margin());
  QVERIFY(p->width() >= window::OpeningWidth(window::Shown::kText, 96, 0, 0));
  QVERIFY2(rows->place().contentWidth() <= rows->viewport()->width(),
           qPrintable(QString("%1 > %2").arg(rows->place().contentWidth()).arg(rows->viewport()->width())));
  QVERIFY(rows->place().contentWidth() >= rows->drawnWidth(0));
  QCOMPARE(rows->horizontalScrollBar()->maximum(), 0);
}

// A picture larger than the window opens fitted and centred, its factor in
// the status line; Ctrl+0 and Ctrl+9 change it there; transparent pixels
// show the checkerboard; a small picture sits in the middle at 1:1.
void PreviewTest::largePictureOpensFittedWithItsFactorShown() {
  QImage wide(1600, 100, QImage::Format_ARGB32);
  wide.fill(qRgba(0, 0, 255, 255));
  for (int x = 0; x < 800; ++x)
    for (int y = 0; y < 100; ++y) wide.setPixel(x, y, qRgba(0, 0, 0, 0));  // the left half transparent
  open(LodBuilder()
           .Add("wide.png", Encoded(wide, "png"))
           .Add("small.png", Encoded(Picture(5, 3), "png")));
  PreviewWindow* small = previewRow(1);
  QVERIFY(small && small->imageView());
  QVERIFY(QTest::qWaitForWindowExposed(small));
  const window::PreviewPane& smallPlace = small->imageView()->place();
  QCOMPARE(smallPlace.zoomPercent(), 100);
  QCOMPARE(smallPlace.origin().x, (small->imageView()->viewport()->width() - 5) / 2);
  QCOMPARE(smallPlace.origin().y, (small->imageView()->viewport()->height() - 3) / 2);
  small->close();
  PreviewWindow* p = previewRow(0);
  QVERIFY(p && p->imageView());
  PreviewPaneWidget* image = p->imageView();
  const window::PreviewPane& place = image->place();
  QVERIFY(Activate(p));
  QVERIFY(QTest::qWaitForWindowExposed(p));
  QVERIFY(place.fitted());
  QCOMPARE(place.contentWidth(), image->viewport()->width());
  QVERIFY(place.zoomPercent() < 100);
  QVERIFY(place.origin().y > 0);
  QVERIFY2(p->statusLine()->text().endsWith(QStringLiteral(" · %1 %").arg(place.zoomPercent())),
           qPrintable(p->statusLine()->text()));
  // Drawn: the transparent half over the checkerboard's two colours, the
  // rest blue; above the picture the pane's background.
  const QImage shown = image->viewport()->grab().toImage();
  const int middle = place.origin().y + place.contentHeight() / 2;
  QSet<QRgb> checker;
  for (int x = 0; x < 40; ++x) checker << (shown.pixel(x, middle) & 0xffffff);
  QCOMPARE(checker, (QSet<QRgb>{previewform::kCheckerLight, previewform::kCheckerDark}));
  QCOMPARE(shown.pixel(image->viewport()->width() - 5, middle) & 0xffffff, 0x0000ffu);
  QCOMPARE(shown.pixel(5, 1), image->viewport()->palette().color(QPalette::Base).rgb());
  SystemKey(p, Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(place.zoomPercent(), 100);
  QVERIFY(p->statusLine()->text().endsWith(QStringLiteral(" · 100 %")));
  SystemKey(p, Qt::Key_9, Qt::ControlModifier);
  QVERIFY(place.fitted());
  const int fitted = place.zoomPercent();
  p->resize(p->width() / 2, p->height());
  QTRY_VERIFY(place.zoomPercent() < fitted);
  QVERIFY(p->statusLine()->text().endsWith(QStringLiteral(" · %1 %").arg(place.zoomPercent())));

  QVERIFY(dialogs_.log.empty());
}

// Ctrl+C copies the current row, or the rows selected by Shift+Down, Ctrl+A
// or a drag of the mouse; a picture goes at 1:1 with its alpha.
void PreviewTest::ctrlCCopiesRowsAndPictures() {
  QImage alpha(3, 2, QImage::Format_ARGB32);
  alpha.fill(qRgba(10, 20, 30, 128));
  open(LodBuilder()
           .Add("lines.txt", "first\tone\nвторая\r\nthird, the longest line of them\n")
           .Add("alpha.png", Encoded(alpha, "png")));
  QClipboard* clipboard = QGuiApplication::clipboard();
  PreviewWindow* picture = previewRow(1);
  QVERIFY(picture && picture->imageView());
  QVERIFY(QTest::qWaitForWindowExposed(picture));
  SystemKey(picture, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = clipboard->image();
  QCOMPARE(copied.size(), QSize(3, 2));
  QVERIFY(copied.hasAlphaChannel());
  QCOMPARE(copied.pixel(1, 1), qRgba(10, 20, 30, 128));
  picture->close();
  form_->ListView1->selectionModel()->clear();
  PreviewWindow* p = previewRow(0);
  QVERIFY(p && p->rowsView());
  PreviewPaneWidget* rows = p->rowsView();
  QVERIFY(Activate(p));
  SystemKey(p, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), QStringLiteral("first\tone"));
  SystemKey(p, Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(rows->currentRow(), std::size_t{1});
  SystemKey(p, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), QStringLiteral("first\tone\nвторая"));
  SystemKey(p, Qt::Key_A, Qt::ControlModifier);
  SystemKey(p, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), QStringLiteral("first\tone\nвторая\nthird, the longest line of them"));
  // A click on the second row, a drag to the third.
  const int h = rows->fontMetrics().height();
  QWidget* viewport = rows->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, h + 2));
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 2 * h + 2), viewport->mapToGlobal(QPointF(20, 2 * h + 2)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, 2 * h + 2));
  QCOMPARE(rows->currentRow(), std::size_t{2});
  QCOMPARE(rows->place().selectionFirst(), std::size_t{1});
  SystemKey(p, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), QStringLiteral("вторая\nthird, the longest line of them"));
  rows->grab();  // drawn with a selection
  // "Переносить строки", a text's command on the preview's menu: rows as
  // wide as the pane.
  QVERIFY(ChooseFromMenu(p, QStringLiteral("Переносить строки"), false));
  QVERIFY(rows->place().wrapped());
  QCOMPARE(rows->rowCount(), std::size_t{3});  // short rows stay whole
  QCOMPARE(rows->currentRow(), std::size_t{2});
  p->resize(200, p->height());
  QTRY_VERIFY(rows->rowCount() > 3);
  rows->grab();
  QVERIFY(rows->horizontalScrollBar()->maximum() == 0);
  QVERIFY(ChooseFromMenu(p, QStringLiteral("Переносить строки"), true));
  QCOMPARE(rows->rowCount(), std::size_t{3});

  QVERIFY(dialogs_.log.empty());
}

void PreviewTest::imagesAtOneToOneAndZoomed_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QImage>("expected");
  const QImage picture = Picture(5, 3);
  for (const char* format : {"bmp", "png", "ico"})
    QTest::newRow(format) << QByteArray::fromStdString(Encoded(picture, format)) << picture;
  QImage pcx(2, 2, QImage::Format_RGB32);
  pcx.setPixel(0, 0, qRgb(10, 30, 50));
  pcx.setPixel(1, 0, qRgb(20, 40, 60));
  pcx.setPixel(0, 1, qRgb(0x7f, 0x7f, 0x7f));
  pcx.setPixel(1, 1, qRgb(0x7f, 0x7f, 0x7f));
  QTest::newRow("pcx") << QByteArray::fromStdString(Pcx24()) << pcx;
  const std::string jpeg = Encoded(Picture(8, 8), "jpeg");
  QTest::newRow("jpeg") << QByteArray::fromStdString(jpeg) << QImage();
}

void PreviewTest::imagesAtOneToOneAndZoomed() {
  QFETCH(QByteArray, file);
  QFETCH(QImage, expected);
  QVERIFY(!file.isEmpty());
  open(LodBuilder().Add("picture", lodtest::Packed(file.toStdString())));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p);
  QVERIFY(p->imageView());
  PreviewPaneWidget* image = p->imageView();
  if (!expected.isNull()) {
    QCOMPARE(image->image().convertToFormat(QImage::Format_RGB32), expected);
  } else {
    QCOMPARE(image->image().size(), QSize(8, 8));
  }
  const window::PreviewPane& place = image->place();
  QCOMPARE(place.zoomPercent(), 100);
  QCOMPARE(place.contentWidth(), image->image().width());
  QCOMPARE(place.contentHeight(), image->image().height());

  // The keys and the wheel reach the shared pane (window/preview/PreviewPane,
  // where the zoom series is tested) through the window's own event loop.
  QVERIFY(Activate(p));
  SystemKey(p, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(place.zoomPercent(), 150);
  SystemKey(p, Qt::Key_Equal, Qt::ControlModifier);
  QCOMPARE(place.zoomPercent(), 200);
  for (int i = 0; i < 4; ++i) SystemKey(p, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(place.zoomPercent(), 50);
  QCOMPARE(place.contentWidth(), std::max(1, image->image().width() / 2));

  // Ctrl+wheel over the picture zooms; the wheel alone does not.
  QWidget* viewport = image->viewport();
  const auto wheel = [&](Qt::KeyboardModifiers mods, int delta) {
    const QPointF at(2, 2);
    QCoreApplication::postEvent(
        viewport, new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, mods, Qt::NoScrollPhase, false));
    QCoreApplication::processEvents();
  };
  wheel(Qt::ControlModifier, 120);
  QCOMPARE(place.zoomPercent(), 75);
  wheel(Qt::NoModifier, 120);
  QCOMPARE(place.zoomPercent(), 75);
  for (int i = 0; i < 10; ++i) wheel(Qt::ControlModifier, -120);
  QCOMPARE(place.zoomEighths(), 1);  // the smallest step
  for (int i = 0; i < 14; ++i) wheel(Qt::ControlModifier, 120);
  QCOMPARE(place.zoomPercent(), 1600);  // the largest
  p->grab();  // drawn at the largest zoom
}

void PreviewTest::hostileImagesShowAsHex_data() {
  QTest::addColumn<QByteArray>("file");
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const auto png = [&](std::uint32_t w, std::uint32_t h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
           std::string("\x08\x06\0\0\0", 5) + be32(0) + std::string(64, '\0');
  };
  QTest::newRow("png of 100000 x 100000") << QByteArray::fromStdString(png(100000, 100000));
  QTest::newRow("png of 16 x 16, garbage after its header")
      << QByteArray::fromStdString(png(16, 16));
  // An icon whose directory says 16 x 16 over a PNG of 60000 x 60000.
  std::string ico = std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0');
  ico[6] = 16;
  ico[7] = 16;
  lodtest::PutU32(ico, 14, 100);
  lodtest::PutU32(ico, 18, 22);
  QTest::newRow("icon holding a huge png") << QByteArray::fromStdString(ico + png(60000, 60000));
  std::string bmp = Encoded(Picture(4, 4), "bmp");
  lodtest::PutU32(bmp, 18, 0x7fffffff);
  QTest::newRow("bmp of 2^31 columns") << QByteArray::fromStdString(bmp);
  std::string pcx = Pcx24();
  pcx.resize(pcx.size() - 3);
  QTest::newRow("pcx cut short") << QByteArray::fromStdString(pcx);
  // Pictures whose decode would take more than the bound, whatever their
  // pixels at 4 bytes: refused from the header, before Qt's reader is asked.
  QTest::newRow("png 8192 x 8192 of 16 bits a channel")
      << QByteArray::fromStdString(lodtest::DeepPng());
  QTest::newRow("icon holding that png")
      << QByteArray::fromStdString(lodtest::IconHolding(lodtest::DeepPng()));
  QTest::newRow("progressive jpeg 8192 x 8192")
      << QByteArray::fromStdString(lodtest::BigJpeg(true));
}

void PreviewTest::bigPicturesWithinTheBoundAreShown_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::newRow("pcx") << QByteArray::fromStdString(lodtest::BigPcx());
  QTest::newRow("rle8 bmp") << QByteArray::fromStdString(lodtest::Rle8Bmp());
  QTest::newRow("baseline jpeg") << QByteArray::fromStdString(lodtest::BigJpeg(false));
}

void PreviewTest::bigPicturesWithinTheBoundAreShown() {
  QFETCH(QByteArray, file);
  open(LodBuilder().Add("big", lodtest::Packed(file.toStdString())));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p);
  QVERIFY(p->imageView());
  QCOMPARE(p->imageView()->image().size(), QSize(8192, 8192));
  p->close();
  QCoreApplication::processEvents();
}

void PreviewTest::hostileImagesShowAsHex() {
  QFETCH(QByteArray, file);
  open(LodBuilder().Add("hostile", file.toStdString()));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p);
  QVERIFY(!p->imageView());
  QVERIFY(p->rowsView());
  QCOMPARE(p->rowsView()->rowCount(), std::size_t(file.size() + 15) / 16);
  p->grab();
}

void PreviewTest::refusedStreamShowsItsText() {
  std::string bad = lodtest::Packed("some content here");
  bad.back() ^= 1;
  open(LodBuilder().Add("bad.bin", bad));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p);
  QVERIFY(p->statusLine()->text().endsWith(QStringLiteral("распаковать не удалось: data error.")));
  // The entry as stored, header and all, as hex.
  QVERIFY(p->rowsView());
  QCOMPARE(p->rowsView()->rowCount(), (bad.size() + 15) / 16);
  QVERIFY(dialogs_.log.empty());
}

void PreviewTest::takesNoInputUnderAModalDialog() {
  open(LodBuilder().Add("a.txt", "a").Add("b.txt", "b"));
  const QPointer<PreviewWindow> p(previewRow(0));
  QVERIFY(p);
  // The main window's box (Save with no row selected) runs modal; while it
  // is open, Esc typed at the preview and F3 at the main window do nothing.
  form_->ListView1->selectionModel()->clearSelection();
  bool ran = false;
  dialogs_.onShow = [&](const std::string&) {
    QDialog box(form_.get());
    box.setModal(true);
    QTimer::singleShot(0, &box, [&] {
      SystemKey(p, Qt::Key_Escape);
      SystemKey(form_.get(), Qt::Key_F3);
      ran = true;
      box.accept();
    });
    box.exec();
  };
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  QVERIFY(ran);
  QCOMPARE(QtLog(dialogs_.log), QStringList{kSelectOne});
  QVERIFY(!p.isNull() && p->isVisible());
  QCOMPARE(Previews().size(), 1);
  // Once the box is gone the preview takes its keys again.
  dialogs_.onShow = nullptr;
  QVERIFY(Activate(p));
  SystemKey(p, Qt::Key_Escape);
  QTRY_VERIFY(p.isNull());
}

void PreviewTest::worksDuringSaveAll() {
  LodBuilder many;
  for (int i = 0; i < 20; ++i) many.Add("e" + std::to_string(i), "entry " + std::to_string(i));
  open(many);
  const QPointer<PreviewWindow> first(previewRow(0));
  QVERIFY(first);
  TempDir out;
  dialogs_.dirAnswers.push_back(out.path().string());
  // While the walk pumps: Esc closes the open preview, F3 opens another.
  bool during = false;
  QTimer::singleShot(0, form_.get(), [&] {
    if (!form_->isSavingAll()) return;
    during = true;
    first->activateWindow();
    SystemKey(first, Qt::Key_Escape);
    QVERIFY(Activate(form_.get()));
    form_->ListView1->setFocus();
    form_->ListView1->setCurrentIndex(form_->ListView1->model()->index(3, 0));
    SystemKey(form_.get(), Qt::Key_F3);
  });
  QTest::mouseClick(form_->Button4, Qt::LeftButton);
  QVERIFY(during);
  QTRY_VERIFY(first.isNull());
  QCOMPARE(Previews().size(), 1);
  QCOMPARE(Previews().front()->windowTitle(), QStringLiteral("Просмотр - e3"));
  QCOMPARE(lodtest::FilesIn(out.path()).size(), std::size_t{20});
}

// The list's selected rows, in order, and its current row.
QList<int> SelectedRows(const TForm1& form) {
  QList<int> rows;
  for (const QModelIndex& i : form.ListView1->selectionModel()->selectedRows()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

void PreviewTest::stepsThroughTheRowsInOneWindow() {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\n";
  open(LodBuilder().Add("a.txt", lines).Add("b.bin", std::string("\x01\x02\x03", 3)).Add("c.txt", "c"));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p && p->rowsView());
  QVERIFY(Activate(p));
  const QRect placed = p->geometry();
  // Page Down alone scrolls the text.
  SystemKey(p, Qt::Key_PageDown);
  QVERIFY(p->rowsView()->place().y() > 0);
  QCOMPARE(p->windowTitle(), QStringLiteral("Просмотр - a.txt"));
  struct Step {
    Qt::Key key;
    int row;
    const char* name;
  };
  const Step steps[] = {
      {Qt::Key_PageDown, 1, "b.bin"}, {Qt::Key_PageDown, 2, "c.txt"},
      {Qt::Key_PageDown, 2, "c.txt"},  // the last row: nothing steps
      {Qt::Key_PageUp, 1, "b.bin"},   {Qt::Key_PageUp, 0, "a.txt"},
      {Qt::Key_PageUp, 0, "a.txt"},    // the first
  };
  for (const Step& s : steps) {
    SystemKey(p, s.key, Qt::ControlModifier);
    QCOMPARE(Previews(), QList<PreviewWindow*>{p});
    QCOMPARE(p->windowTitle(), QStringLiteral("Просмотр - ") + QString::fromUtf8(s.name));
    // The row shown is the list's only selected and current one.
    QCOMPARE(SelectedRows(*form_), QList<int>{s.row});
    QCOMPARE(form_->ListView1->currentIndex().row(), s.row);
    QVERIFY(p->isActiveWindow());
  }
  QCOMPARE(p->rowsView()->place().shown(), window::Shown::kText);
  QCOMPARE(p->rowsView()->place().y(), 0);  // a new entry starts at its top
  QCOMPARE(p->geometry(), placed);
  QVERIFY(dialogs_.log.empty());
}

void PreviewTest::nothingStepsWhileANameIsEdited() {
  open(LodBuilder().Add("a.txt", "a").Add("b.txt", "b"));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p);
  QVERIFY(Activate(form_.get()));
  form_->ListView1->setFocus();
  SystemKey(form_.get(), Qt::Key_F2);
  QLineEdit* editor = form_->ListView1->findChild<QLineEdit*>();
  QVERIFY(editor && editor->isVisible());
  // The step key reaches the preview without taking the focus from the
  // editor.
  QTest::keyClick(p, Qt::Key_PageDown, Qt::ControlModifier);
  QCOMPARE(p->windowTitle(), QStringLiteral("Просмотр - a.txt"));
  QVERIFY(editor->isVisible());
  QCOMPARE(SelectedRows(*form_), QList<int>{0});
}

void PreviewTest::zoomGoesOnToTheNextPicture() {
  open(LodBuilder()
           .Add("one.bmp", Encoded(Picture(5, 3), "bmp"))
           .Add("note.txt", "between")
           .Add("two.png", Encoded(Picture(4, 4), "png")));
  PreviewWindow* p = previewRow(0);
  QVERIFY(p && p->imageView());
  QVERIFY(Activate(p));
  SystemKey(p, Qt::Key_Plus, Qt::ControlModifier);
  SystemKey(p, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(p->imageView()->place().zoomPercent(), 200);
  SystemKey(p, Qt::Key_PageDown, Qt::ControlModifier);
  QVERIFY(p->rowsView());
  SystemKey(p, Qt::Key_PageDown, Qt::ControlModifier);
  QTRY_VERIFY(!p->decoding());
  QVERIFY(p->imageView());
  QCOMPARE(p->imageView()->image().size(), QSize(4, 4));
  QCOMPARE(p->imageView()->place().zoomPercent(), 200);
  QCOMPARE(p->imageView()->place().contentWidth(), 8);
  // F3 on a row shows it in the same window at the same zoom too.
  QCOMPARE(previewRow(0), p);
  QCOMPARE(p->imageView()->place().zoomPercent(), 200);
}

void PreviewTest::answersKeysWhileAPictureDecodes() {
  open(LodBuilder().Add("slow.pcx", lodtest::Packed(Pcx24())).Add("note.txt", "text"));
  DecodeGate gate;
  QVERIFY(Activate(form_.get()));
  form_->ListView1->setFocus();
  form_->ListView1->setCurrentIndex(form_->ListView1->model()->index(0, 0));
  SystemKey(form_.get(), Qt::Key_F3);
  // The window is there at once, reading.
  PreviewWindow* p = form_->previewWindow();
  QVERIFY(p && p->isVisible());
  QCOMPARE(p->windowTitle(), QStringLiteral("Просмотр - slow.pcx"));
  QCOMPARE(p->statusLine()->text(), QStringLiteral("Чтение..."));
  QTRY_COMPARE(gate.arrived(), 1);
  QVERIFY(p->decoding());
  QVERIFY(!p->imageView());
  // While the decode is held, the window answers keys: it steps on.
  QVERIFY(Activate(p));
  SystemKey(p, Qt::Key_PageDown, Qt::ControlModifier);
  QCOMPARE(p->windowTitle(), QStringLiteral("Просмотр - note.txt"));
  QVERIFY(p->rowsView());
  QCOMPARE(p->statusLine()->text(), QStringLiteral("Не упакован: 4 байт."));
  QVERIFY(!p->decoding());  // the text waits for nothing, the old decode runs on
  QVERIFY(gate.stopped());
  // The picture decoded for the look left behind comes back: not shown.
  gate.release();
  QVERIFY(window::WorkersEnded(std::chrono::seconds(10)));
  QTest::qWait(50);
  QVERIFY(p->rowsView());
  QVERIFY(!p->decoding());
  QCOMPARE(p->windowTitle(), QStringLiteral("Просмотр - note.txt"));
  // Back to it: decoded again, and shown.
  SystemKey(p, Qt::Key_PageUp, Qt::ControlModifier);
  QTRY_VERIFY(p->imageView());
  QCOMPARE(p->imageView()->image().size(), QSize(2, 2));
  QCOMPARE(p->statusLine()->text().left(10), QStringLiteral("Упакован: "));
}

void PreviewTest::closingOrALoadDropsTheDecode_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Esc") << "esc";
  QTest::newRow("the close box") << "close";
  QTest::newRow("another archive loaded") << "load";
}

void PreviewTest::closingOrALoadDropsTheDecode() {
  QFETCH(QString, how);
  open(LodBuilder().Add("slow.pcx", Pcx24()));
  DecodeGate gate;
  form_->ListView1->setFocus();
  form_->ListView1->setCurrentIndex(form_->ListView1->model()->index(0, 0));
  SystemKey(form_.get(), Qt::Key_F3);
  const QPointer<PreviewWindow> p(form_->previewWindow());
  QVERIFY(p);
  QTRY_COMPARE(gate.arrived(), 1);
  if (how == "esc") {
    QVERIFY(Activate(p));
    SystemKey(p, Qt::Key_Escape);
  } else if (how == "close") {
    p->close();
  } else {
    open(LodBuilder().Add("other.txt", "x"));
  }
  QTRY_VERIFY(p.isNull());
  QVERIFY(gate.stopped());
  gate.release();
  QVERIFY(window::WorkersEnded(std::chrono::seconds(10)));
  QTest::qWait(50);
  QVERIFY(Previews().isEmpty());
  QVERIFY(dialogs_.log.empty());
}

// The program, its main window closed while a picture's decode runs inside
// Qt's JPEG reader, ends at once and cleanly (a child process: the test
// binary run again with --end-while-decoding ARCHIVE).
void PreviewTest::endsPromptlyWhileADecodeRuns() {
  const std::filesystem::path path = dir_ / "big.lod";
  lodtest::WriteFile(path, LodBuilder().Add("big.jpg", lodtest::Packed(lodtest::BigJpeg(false))).Build() +
                               std::string(64, '\0'));
  lodtest::ChildOptions options;
  options.wait = std::chrono::seconds(60);
  const lodtest::ChildRun run = lodtest::RunChild(
      QCoreApplication::applicationFilePath().toStdString(), {"--end-while-decoding", path.string()}, options);
  QVERIFY2(run.ended, run.err.c_str());
  QCOMPARE(run.status, 0);
  // The worker was still inside the decoder as the program ended.
  QCOMPARE(QString::fromStdString(run.out), QStringLiteral("decoding as the window closed\n"));
}

namespace {

// The child of endsPromptlyWhileADecodeRuns: shows the archive's first
// entry, lets its decode into the reader once the window has shown it, then
// closes the main window and ends as the program does (app/main.cpp).
int EndWhileDecoding(int argc, char** argv) {
  QtDialogs dialogs;
  Application app(argc, argv);
  auto form = std::make_unique<TForm1>(dialogs);
  QObject::connect(form.get(), &TForm1::quitRequested, &app, &QApplication::quit);
  form->show();
  form->OpenArchive(QString::fromLocal8Bit(argv[2]));
  std::atomic<bool> enter{false};
  window::SetDecodeGate([&](const std::atomic<bool>&) {
    while (!enter) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  form->ListView1->setFocus();
  form->ListView1->setCurrentIndex(form->ListView1->model()->index(0, 0));
  QTest::keyClick(form->windowHandle(), Qt::Key_F3);
  QTimer::singleShot(0, form.get(), [&] {
    enter = true;
    // Well inside the reader by now: an 8192 x 8192 JPEG takes seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // When, for a measure of the time from here to the process's end.
    std::fprintf(stderr, "closing at %lld ns\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count()));
    form->close();
  });
  const int status = app.exec();
  form.reset();
  std::printf("%s\n", window::WorkersEnded(std::chrono::milliseconds(0)) ? "ended" : "decoding as the window closed");
  return window::EndWithWorkers(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && std::string(argv[1]) == "--end-while-decoding") return EndWhileDecoding(argc, argv);
  ScriptedDialogs dialogs;
  Application app(argc, argv);
  PreviewTest test(dialogs);
  return QTest::qExec(&test, argc, argv);
}

#include "preview_test.moc"
