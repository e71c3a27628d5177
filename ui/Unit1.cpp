#include "Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>

#include "Dialogs.h"
#include "EntryListModel.h"
#include "catalog.h"
#include "codepage.h"
#include "extract.h"

TForm1* Form1 = nullptr;

namespace {

const QString kCaption = QStringLiteral("Зорвик LODов");
const QString kNoArchive = QStringLiteral("нет");

constexpr char kEsc = 27;
constexpr char kEnter = 13;

// The typed character of a key press as one 8-bit character; 0 for keys
// that type nothing this window reacts to.
char TypedChar(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Escape:
      return kEsc;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kEnter;
  }
  const QString text = e.text();
  if (text.size() == 1 && text[0].unicode() < 0x80) return static_cast<char>(text[0].unicode());
  return 0;
}

// The local file named by a drag, if it carries exactly one.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

// The window's answers to a load's progress. Rows are queued as the records
// come and shown together when the catalog is read, or when the load ends
// early, so the list holds every record read before a failure.
class TForm1::LoadReactions : public lod::TLODLoadEvents {
 public:
  explicit LoadReactions(TForm1& form) : f_(form) {}
  ~LoadReactions() override { f_.entries_->flush(); }

  void OnMissing() override { f_.dialogs_.message(&f_, QStringLiteral("Файл не найден.")); }

  void OnCleared() override { f_.entries_->clear(); }

  void OnNotLOD() override {
    f_.dialogs_.message(&f_, QStringLiteral("Файл не соответствует формату LOD"));
    f_.setWindowTitle(kCaption);
    f_.setCaption(f_.Label1, kNoArchive);
    f_.setCaption(f_.Label4, QStringLiteral("0"));
  }

  void OnCount(std::uint16_t) override {
    f_.setCaption(f_.Label1, f_.openFileName_);
    f_.setCaption(f_.Label4, QString::number(lod::LODCount));
    f_.setWindowTitle(kCaption + QStringLiteral(" - ") + f_.openFileName_);
    f_.ProgressBar1->setMaximum(lod::LODCount);
    f_.ProgressBar1->show();
  }

  void OnRecord(std::size_t index) override {
    const lod::TLODCatRec& rec = lod::LODCat[index];
    f_.entries_->append(QString::fromStdString(lod::Cp1251ToUtf8(rec.Name)), rec.Position,
                        rec.Size);
    f_.ProgressBar1->setValue(static_cast<int>(index));
  }

  void OnDone() override {
    f_.entries_->flush();
    f_.ProgressBar1->hide();
  }

 private:
  TForm1& f_;
};

// Marks the walk of "Сохранить все": the commands that would replace the
// catalog or start a second walk are unavailable until it ends, however it
// ends; a quit asked for meanwhile is passed on then.
class TForm1::WalkGuard {
 public:
  explicit WalkGuard(TForm1& form) : f_(form) { f_.setSavingAll(true); }
  ~WalkGuard() {
    f_.setSavingAll(false);
    if (f_.quitPending_) {
      f_.quitPending_ = false;
      emit f_.quitRequested();
    }
  }
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;

 private:
  TForm1& f_;
};

TForm1::TForm1(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      entries_(new EntryListModel(this)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kCaption);
  const QIcon icon(QStringLiteral(":/zorvik.png"));
  setWindowIcon(icon);
  move(247, 157);
  setFixedSize(522, 349);
  setAcceptDrops(true);

  // "MS Sans Serif" 8 pt where it exists, else a sans serif of the same size
  // that has Cyrillic letters.
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  setFont(font);
  QFont bold = font;
  bold.setBold(true);

  // Created in this order so that later ones lie above earlier ones: the
  // icon over a long path, the progress bar over the entry count.
  auto place = [this](QWidget* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
  };
  auto label = [&](const char* name, const QString& text, int left, int top, int width) {
    auto* l = new QLabel(text, this);
    l->setTextFormat(Qt::PlainText);
    place(l, name, left, top, width, 13);
    return l;
  };
  Label1 = label("Label1", kNoArchive, 72, 302, 17);
  Label2 = label("Label2", QStringLiteral("Файл:"), 8, 302, 38);
  Label2->setFont(bold);

  Image1 = new QLabel(this);
  place(Image1, "Image1", 432, 304, 32, 32);
  Image1->setPixmap(icon.pixmap(32, 32));

  Label3 = label("Label3", QStringLiteral("Позиций:"), 8, 320, 56);
  Label3->setFont(bold);
  Label4 = label("Label4", QStringLiteral("0"), 72, 320, 6);
  setCaption(Label1, Label1->text());
  setCaption(Label4, Label4->text());

  ListView1 = new QTreeView(this);
  place(ListView1, "ListView1", 8, 16, 385, 273);
  ListView1->setModel(entries_);
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSortingEnabled(false);
  ListView1->setAllColumnsShowFocus(true);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Edit the name with F2 or a click on a selected row; a double-click saves.
  ListView1->setEditTriggers(QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
  ListView1->header()->setSectionsClickable(false);
  ListView1->header()->setSectionsMovable(false);
  ListView1->header()->setStretchLastSection(false);
  ListView1->setColumnWidth(0, 125);
  ListView1->setColumnWidth(1, 120);
  ListView1->setColumnWidth(2, 120);
  // The selection shows only while the list has the focus.
  QPalette listPalette = ListView1->palette();
  listPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                       listPalette.color(QPalette::Inactive, QPalette::Base));
  listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       listPalette.color(QPalette::Inactive, QPalette::Text));
  ListView1->setPalette(listPalette);

  auto button = [&](const char* name, const QString& text, int top) {
    auto* b = new QPushButton(text, this);
    place(b, name, 408, top, 100, 25);
    b->setAutoDefault(false);
    return b;
  };
  Button1 = button("Button1", QStringLiteral("Открыть"), 16);
  Button3 = button("Button3", QStringLiteral("Выход"), 112);
  Button2 = button("Button2", QStringLiteral("Сохранить"), 48);

  ProgressBar1 = new QProgressBar(this);
  place(ProgressBar1, "ProgressBar1", 72, 320, 321, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);
  ProgressBar1->hide();

  CheckBox1 = new QCheckBox(QStringLiteral("Распаковать"), this);
  place(CheckBox1, "CheckBox1", 400, 272, 97, 17);
  CheckBox1->setChecked(true);

  Button4 = button("Button4", QStringLiteral("Сохранить все"), 80);

  setTabOrder(ListView1, Button1);
  setTabOrder(Button1, Button3);
  setTabOrder(Button3, Button2);
  setTabOrder(Button2, CheckBox1);
  setTabOrder(CheckBox1, Button4);

  connect(Button1, &QPushButton::clicked, this, &TForm1::OpenFile);
  connect(Button3, &QPushButton::clicked, this, &TForm1::app_exit);
  connect(Button2, &QPushButton::clicked, this, &TForm1::save_file);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  // Keys reach form_key before the control that has the focus, including the
  // list's in-place editor; double-clicks on the list and the icon are seen
  // here as well.
  qApp->installEventFilter(this);

  ListView1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::setCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();  // the label grows and shrinks with its text
}

void TForm1::setSavingAll(bool on) {
  savingAll_ = on;
  Button1->setEnabled(!on);
  Button4->setEnabled(!on);
  setAcceptDrops(!on);
}

void TForm1::requestQuit() {
  if (savingAll_)
    quitPending_ = true;
  else
    emit quitRequested();
}

void TForm1::OpenFile() {
  const std::optional<QString> path = dialogs_.openFile(this);
  if (!path) return;
  OpenArchive(*path);
}

void TForm1::OpenArchive(const QString& path) {
  if (savingAll_) return;  // the walk reads the catalog that a load replaces
  openFileName_ = path;
  LoadReactions reactions(*this);
  lod::LoadLOD(path.toStdString(), reactions);
}

void TForm1::app_exit() { requestQuit(); }

void TForm1::form_key(char& key) {
  if (key != kEsc) return;
  if (dialogs_.confirm(this, QStringLiteral("Завершить работу программы?"))) requestQuit();
}

void TForm1::Key_press(char& key) {
  if (key == kEnter) save_file();
}

void TForm1::about() {
  dialogs_.about(this, QStringLiteral("О программе"),
                 QStringLiteral("Зорвик LOD файлов. © Команда Зорвика, 2026"));
}

void TForm1::save_file() {
  const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
  if (selected.size() != 1) {
    dialogs_.message(this, QStringLiteral("Нужно выделить из списка один файл."));
    return;
  }
  const QModelIndex row = selected.first();
  const std::optional<QString> path = dialogs_.saveFile(this, row.data().toString());
  if (!path) return;
  // The file the user confirmed is the one written: its folder, its name.
  const qsizetype slash = path->lastIndexOf(QLatin1Char('/'));
  const QString folder = path->left(slash + 1);
  const QString name = path->mid(slash + 1);
  lod::SaveLODEntry(lod::LODCat.at(static_cast<std::size_t>(row.row())), folder.toStdString(),
                    Label1->text().toStdString(), CheckBox1->isChecked(), name.toStdString());
}

void TForm1::Button4Click() {
  if (savingAll_) return;
  const QString dir =
      dialogs_.selectDir(this, QStringLiteral("Укажите каталог для записи распакованных файлов"));
  if (dir.isEmpty()) return;
  const std::string folder = dir.toStdString() + '/';

  WalkGuard walk(*this);
  ProgressBar1->setMaximum(lod::LODCount);
  ProgressBar1->show();
  const std::size_t n = lod::LODCat.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The path and the unpack switch as they are now: the box may be
    // switched between two entries.
    lod::SaveLODEntry(lod::LODCat[i], folder, Label1->text().toStdString(),
                      CheckBox1->isChecked());
    QCoreApplication::processEvents();
    ProgressBar1->setValue(static_cast<int>(i));
  }
  ProgressBar1->hide();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // Only the first delivery, to the control with the focus: an ignored
      // key travels on to the parents and passes here again.
      QWidget* target = focusWidget() != nullptr ? focusWidget() : this;
      if (watched != target) break;
      char key = TypedChar(*static_cast<QKeyEvent*>(event));
      if (key == 0) break;
      form_key(key);
      if (watched == ListView1) Key_press(key);
      break;
    }
    case QEvent::MouseButtonDblClick:
      if (watched == Image1) {
        about();
        return true;
      }
      if (watched == ListView1->viewport()) save_file();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing the window is a quit request like "Выход"; during the walk the
  // window stays until the walk has ended.
  if (savingAll_) event->ignore();
  requestQuit();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!savingAll_ && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (savingAll_ || path.isEmpty()) return;
  event->acceptProposedAction();
  OpenArchive(path);
}
