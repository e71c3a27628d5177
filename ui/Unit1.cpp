#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QAccessible>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <iterator>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "ui/Accessibility.h"
#include "ui/EntryListModel.h"
#include "ui/EntryListView.h"
#include "ui/KeyInput.h"
#include "ui/PreviewWindow.h"
#include "ui/FindDialog.h"
#include "ui/Placing.h"
#include "window/Form.h"
#include "window/Keys.h"
#include "window/Placement.h"
#include "window/RowMenu.h"
#include "window/preview/PreviewForm.h"
#include "window/TypeAhead.h"

TForm1* Form1 = nullptr;

namespace {

using window::kEnter;
using window::kEsc;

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

TForm1::TForm1(window::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      entries_(new EntryListModel(this)),
      window_(*this, dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(form::kCaption));
  const QIcon icon(QStringLiteral(":/zorvik.png"));
  setWindowIcon(icon);
  setFixedSize(form::kClientWidth, form::kClientHeight);
  placeOnScreen();
  setAcceptDrops(true);

  createControls(icon);
  wireControls();

  dragTimer_.setSingleShot(true);
  connect(&dragTimer_, &QTimer::timeout, this, [this] { window_.dragTimerDue(); });
}

TForm1::~TForm1() = default;

void TForm1::createControls(const QIcon& icon) {
  // The form's font where it exists, else a sans serif of the same size
  // that has Cyrillic letters.
  QFont font;
  font.setFamilies({QString::fromUtf8(form::kFontFamily), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(form::kFontPixels);
  setFont(font);
  QFont bold = font;
  bold.setBold(true);

  // A Qt widget created later lies above one created earlier: the form's
  // table, whose earlier controls lie above, is made from its end.
  QWidget* made[form::kControlCount] = {};
  for (auto c = std::rbegin(form::kControls); c != std::rend(form::kControls); ++c) {
    QWidget* w = makeControl(*c, icon);
    w->setObjectName(QString::fromLatin1(c->name));
    w->setGeometry(c->left, c->top, c->width, c->height);
    if (c->bold) w->setFont(bold);
    if (!c->tabStop) w->setFocusPolicy(Qt::NoFocus);
    if (!c->visible) w->hide();
    made[c->id] = w;
  }
  ListView1 = static_cast<QTreeView*>(made[form::kListView1]);
  Button1 = static_cast<QPushButton*>(made[form::kButton1]);
  Button3 = static_cast<QPushButton*>(made[form::kButton3]);
  Label1 = static_cast<QLabel*>(made[form::kLabel1]);
  Label2 = static_cast<QLabel*>(made[form::kLabel2]);
  Button2 = static_cast<QPushButton*>(made[form::kButton2]);
  Image1 = static_cast<QLabel*>(made[form::kImage1]);
  Label3 = static_cast<QLabel*>(made[form::kLabel3]);
  Label4 = static_cast<QLabel*>(made[form::kLabel4]);
  ProgressBar1 = static_cast<QProgressBar*>(made[form::kProgressBar1]);
  CheckBox1 = static_cast<QCheckBox*>(made[form::kCheckBox1]);
  Button4 = static_cast<QPushButton*>(made[form::kButton4]);
  // The labels that show values fit their text from the start.
  setCaption(Label1, Label1->text());
  setCaption(Label4, Label4->text());
  MakeAccessible(made);

  // The tab stops in the order of the table.
  QWidget* previous = nullptr;
  for (const form::Control& c : form::kControls) {
    if (!c.tabStop) continue;
    if (previous != nullptr) setTabOrder(previous, made[c.id]);
    previous = made[c.id];
  }
  ListView1->setFocus();
}

void TForm1::wireControls() {
  connect(Button1, &QPushButton::clicked, this, &TForm1::OpenFile);
  connect(Button3, &QPushButton::clicked, this, &TForm1::app_exit);
  connect(Button2, &QPushButton::clicked, this, &TForm1::save_file);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  // Keys reach form_key before the control that has the focus, including the
  // list's in-place editor; double-clicks on the list and the icon are seen
  // here as well.
  qApp->installEventFilter(this);
}

QWidget* TForm1::makeControl(const form::Control& c, const QIcon& icon) {
  const QString text = QString::fromUtf8(c.text);
  switch (c.kind) {
    case form::Kind::kList:
      return makeList();
    case form::Kind::kButton: {
      auto* b = new QPushButton(text, this);
      // Enter presses the button that has the focus, as Space does and as on
      // Windows; none is the window's default button.
      b->setAutoDefault(true);
      return b;
    }
    case form::Kind::kCheckBox: {
      auto* box = new QCheckBox(text, this);
      box->setChecked(form::kUnpackAtStart);
      return box;
    }
    case form::Kind::kProgressBar: {
      auto* bar = new QProgressBar(this);
      bar->setRange(0, form::kProgressMaximum);
      bar->setValue(0);
      bar->setTextVisible(false);
      return bar;
    }
    case form::Kind::kLabel: {
      auto* l = new QLabel(text, this);
      l->setTextFormat(Qt::PlainText);
      return l;
    }
    case form::Kind::kIcon: {
      auto* l = new AboutIcon(this);
      // A screen reader may press it while a modal box is open, which
      // takes the window's input; the press then does nothing, as a click would.
      connect(l, &AboutIcon::aboutRequested, this, [this] {
        if (QApplication::activeModalWidget() == nullptr) about();
      });
      l->setPixmap(icon.pixmap(c.width, c.height));
      return l;
    }
  }
  return new QWidget(this);
}

QTreeView* TForm1::makeList() {
  auto* list = new EntryListView(this);
  list->setModel(entries_);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setSortingEnabled(false);
  list->setAllColumnsShowFocus(true);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Edit the name with F2 or a click on a selected row; a double-click saves.
  list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  // Rows dragged out land as files in the place they are dropped.
  list->setDragDropMode(QAbstractItemView::DragOnly);
  list->dragData = [this] { return dragRows(); };
  list->typedAhead = [this](int row) { window::TypeAheadLanded(*this, static_cast<std::size_t>(row)); };
  list->header()->setSectionsClickable(false);
  list->header()->setSectionsMovable(false);
  list->header()->setStretchLastSection(false);
  for (int i = 0; i < static_cast<int>(std::size(form::kColumns)); ++i)
    list->setColumnWidth(i, form::kColumns[i].width);
  // The selection shows only while the list has the focus.
  QPalette palette = list->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Inactive, QPalette::Base));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Inactive, QPalette::Text));
  list->setPalette(palette);
  return list;
}

void TForm1::setCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();  // the label grows and shrinks with its text
  // A long path runs under the icon and past the window's edge; the whole
  // of it shows as the tooltip then.
  if (label == Label1) {
    const bool cut = Label1->geometry().right() >= Image1->geometry().left();
    Label1->setToolTip(cut ? text : QString());
  }
}

void TForm1::placeOnScreen() {
  const QPoint wanted(form::kLeft, form::kTop);
  QScreen* screen = QGuiApplication::screenAt(wanted);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect free = screen->availableGeometry();
  // Once the window has a frame, the frame counts too.
  const QSize outer = frameGeometry().size().expandedTo(size());
  const window::ScreenPoint at =
      window::PlaceOnScreen({wanted.x(), wanted.y()}, outer.width(), outer.height(),
                            {free.x(), free.y(), free.width(), free.height()});
  move(at.x, at.y);
}

std::unique_ptr<QMimeData> TForm1::dragRows() {
  const std::vector<std::string> files = window_.dragRows();
  if (files.empty()) return nullptr;
  QList<QUrl> urls;
  for (const std::string& file : files)
    urls << QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(file)));
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

void TForm1::setDragTimer(std::optional<std::chrono::milliseconds> due) {
  if (due)
    dragTimer_.start(*due);
  else
    dragTimer_.stop();
}

void TForm1::OpenFile() { window_.openFile(); }
void TForm1::OpenArchive(const QString& path) {
  window_.openArchive(QFile::encodeName(path).toStdString());
}
void TForm1::OpenCommandLine(const std::string& archive) { window_.openArchive(archive); }
void TForm1::app_exit() { window_.exit(); }
void TForm1::save_file() { window_.saveFile(); }
void TForm1::about() { window_.about(); }
void TForm1::Button4Click() { window_.saveAll(); }
void TForm1::form_key(char& key) { window_.formKey(key); }
void TForm1::Key_press(char& key) { window_.listKey(key); }

void TForm1::setTitle(const std::string& text) {
  setWindowTitle(QFile::decodeName(QByteArray::fromStdString(text)));
}

void TForm1::setArchiveText(const std::string& text) {
  setCaption(Label1, QFile::decodeName(QByteArray::fromStdString(text)));
}

void TForm1::setCountText(const std::string& text) {
  setCaption(Label4, QString::fromStdString(text));
}

void TForm1::clearRows() { entries_->clear(); }

void TForm1::appendRow(std::size_t index) {
  const lod::TLODCatRec rec = lod::LODCat[index];
  entries_->append(QString::fromStdString(lod::Cp1251ToUtf8(rec.Name)), rec.Position, rec.Size);
}

void TForm1::showRows() { entries_->flush(); }

std::size_t TForm1::selectedCount() const {
  return static_cast<std::size_t>(ListView1->selectionModel()->selectedRows().size());
}

std::size_t TForm1::firstSelected() const {
  // The selection model lists rows in the order they were selected; the
  // first one in list order is the lowest.
  int first = -1;
  for (const QModelIndex& i : ListView1->selectionModel()->selectedRows())
    if (first < 0 || i.row() < first) first = i.row();
  return static_cast<std::size_t>(first);
}

std::string TForm1::rowCaption(std::size_t row) const {
  return entries_->name(static_cast<int>(row)).toStdString();
}

void TForm1::setProgressMaximum(int maximum) { ProgressBar1->setMaximum(maximum); }
void TForm1::setProgress(int position) { ProgressBar1->setValue(position); }
void TForm1::showProgress(bool shown) { ProgressBar1->setVisible(shown); }
bool TForm1::unpack() const { return CheckBox1->isChecked(); }

void TForm1::setWalking(bool walking) {
  Button1->setEnabled(!walking);
  Button4->setEnabled(!walking);
  setAcceptDrops(!walking);
}

std::vector<std::size_t> TForm1::selectedRows() const {
  std::vector<std::size_t> rows;
  for (const QModelIndex& i : ListView1->selectionModel()->selectedRows())
    rows.push_back(static_cast<std::size_t>(i.row()));
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TForm1::setClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
}

QPoint TForm1::rowMenuPlace() const {
  // Below the left end of the current row, where it is on screen; else the
  // list's top left corner.
  const QRect row = ListView1->visualRect(ListView1->currentIndex());
  const QRect shown = ListView1->viewport()->rect();
  const QPoint at = row.isValid() && shown.intersects(row) ? row.bottomLeft() : shown.topLeft();
  return ListView1->viewport()->mapToGlobal(at);
}

void TForm1::showRowMenu(const QPoint& at) {
  if (static_cast<const EntryListView*>(ListView1)->isEditing()) return;
  // A window of its own (a popup takes nothing from its parent): a screen
  // reader then finds it, and its parent, among the application's windows.
  QMenu menu;
  menu.setObjectName(QStringLiteral("RowMenu"));
  const bool selected = ListView1->selectionModel()->hasSelection();
  for (const window::RowMenuItem& item : window::kRowMenu) {
    QAction* action = menu.addAction(QString::fromUtf8(item.text));
    action->setData(static_cast<int>(item.command));
    action->setEnabled(selected || !item.needsSelection);
  }
  const QAction* chosen = menu.exec(at);
  if (chosen == nullptr) return;
  window_.rowCommand(static_cast<window::RowCommand>(chosen->data().toInt()));
}

void TForm1::pumpEvents() { QCoreApplication::processEvents(); }
void TForm1::quit() { emit quitRequested(); }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // Only the first delivery, to the control with the focus: an ignored
      // key travels on to the parents and passes here again.
      QWidget* target = focusWidget() != nullptr ? focusWidget() : this;
      if (watched != target) {
        if (otherWindowKey(watched, *static_cast<QKeyEvent*>(event))) return true;
        break;
      }
      const auto* press = static_cast<QKeyEvent*>(event);
      const bool editing = static_cast<const EntryListView*>(ListView1)->isEditing();
      const keys::Place place = editing               ? keys::Place::kEditor
                                : watched == ListView1 ? keys::Place::kList
                                                       : keys::Place::kControl;
      const keys::Key pressed = keyinput::KeyOf(*press);
      const keys::Command command = keys::CommandFor(place, pressed, keyinput::ModifiersOf(*press));
      // The Menu key comes as the system's context-menu request, below.
      const bool menuKey = command == keys::Command::kRowMenu && pressed == keys::Key::kMenu;
      if (!menuKey && window_.keyCommand(command)) return true;
      // The list's own edit key takes F2 with any modifiers; the table says
      // which F2 renames.
      if (place == keys::Place::kList && pressed == keys::Key::kF2) return true;
      char key = TypedChar(*press);
      if (key == 0) break;
      // The question on Esc runs a dialog of its own, during which the
      // control that got the key may be destroyed: the list's in-place
      // editor closes when it loses the focus. The key then goes no further.
      const QPointer<QObject> alive(watched);
      form_key(key);
      if (alive.isNull()) return true;
      if (watched == ListView1) Key_press(key);
      break;
    }
    case QEvent::ContextMenu: {
      // A right click on the rows, or the Menu key in the list; the
      // in-place editor keeps its own menu.
      if (watched != ListView1->viewport() && watched != ListView1) break;
      const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      showRowMenu(menuEvent->reason() == QContextMenuEvent::Mouse ? menuEvent->globalPos()
                                                                  : rowMenuPlace());
      return true;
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
  if (!window_.close()) event->ignore();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeWithFrame();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  placeWithFrame();
}

void TForm1::placeWithFrame() {
  // The window manager frames the window some time after it shows (on X11
  // it reparents it, then says so); the first time the frame is known, the
  // window is placed again with it. Later moves are the user's.
  if (placedWithFrame_ || !isVisible() || frameGeometry().size() == size()) return;
  placedWithFrame_ = true;
  placeOnScreen();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Rows dragged out of the list are not dropped back on the window: their
  // files go soon after.
  if (event->source() != nullptr) return;
  if (!isSavingAll() && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (isSavingAll() || path.isEmpty()) return;
  event->acceptProposedAction();
  OpenArchive(path);
}

// Find.

void TForm1::find() { window_.find(); }

void TForm1::editName(std::size_t row) {
  const QModelIndex index = entries_->index(static_cast<int>(row), 0);
  ListView1->setCurrentIndex(index);
  ListView1->edit(index);
}

void TForm1::showRowMenuFromKey() { showRowMenu(rowMenuPlace()); }

// Preview.

void TForm1::showPreview(window::Preview&& preview) {
  const std::optional<window::ScreenSize> picture = window::DeclaredPicture(preview.kind);
  const bool opening = previewWindow_.isNull();
  if (opening)
    previewWindow_ = new PreviewWindow(this, window_);
  previewWindow_->showEntry(std::move(preview));
  // Placed once, sized from a picture's header as it opens before the
  // picture is decoded: within a run the window stays where the user puts
  // it.
  if (opening) placing::PlacePreview(*previewWindow_, *this, findDialog_, picture);
  previewWindow_->show();
  previewWindow_->raise();
  previewWindow_->activateWindow();
}

PreviewWindow* TForm1::previewWindow() const { return previewWindow_.data(); }

void TForm1::closePreview() {
  // Gone at once, and its decode's result with it.
  delete previewWindow_.data();
}

bool TForm1::editingName() const { return static_cast<const EntryListView*>(ListView1)->isEditing(); }

std::size_t TForm1::rowCount() const { return static_cast<std::size_t>(entries_->rowCount()); }

std::optional<std::size_t> TForm1::currentRow() const {
  const QModelIndex current = ListView1->currentIndex();
  if (!current.isValid()) return std::nullopt;
  return static_cast<std::size_t>(current.row());
}

void TForm1::selectRows(const std::vector<std::size_t>& rows, std::size_t current) {
  // Runs of neighbouring rows as one range each: selecting a whole list of
  // 65535 rows is then one range, not 65535.
  QItemSelection selection;
  const int last = static_cast<int>(std::size(form::kColumns)) - 1;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i + 1;
    while (j < rows.size() && rows[j] == rows[j - 1] + 1) ++j;
    selection.select(entries_->index(static_cast<int>(rows[i]), 0),
                     entries_->index(static_cast<int>(rows[j - 1]), last));
    i = j;
  }
  QItemSelectionModel* model = ListView1->selectionModel();
  const QModelIndex at = entries_->index(static_cast<int>(current), 0);
  // The current row is also where Shift and an arrow extend the selection
  // from. The view sets that anchor only in its own setCurrentIndex, which
  // would apply the modifiers held (Shift, for a capital typed ahead) to
  // the selection; with no selection mode it applies none.
  const QAbstractItemView::SelectionMode mode = ListView1->selectionMode();
  ListView1->setSelectionMode(QAbstractItemView::NoSelection);
  ListView1->setCurrentIndex(at);
  ListView1->setSelectionMode(mode);
  // Cleared first: replacing one selection of many ranges by another at
  // once makes Qt compare every range with every other (a minute for two
  // selections of 32768 rows each). The view repaints each range it is
  // told of; past a few hundred it is told nothing and repaints once, and a
  // screen reader hears of one change to the selection.
  constexpr qsizetype kRangesTold = 256;
  const bool quiet = selection.size() > kRangesTold || model->selection().size() > kRangesTold;
  const QSignalBlocker blocker(quiet ? model : nullptr);
  model->clearSelection();
  model->select(selection, QItemSelectionModel::Select);
  if (quiet) {
    ListView1->viewport()->update();
    QAccessibleEvent changed(ListView1, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&changed);
  }
  ListView1->scrollTo(at);
}

void TForm1::focusList() {
  activateWindow();
  ListView1->setFocus();
}

void TForm1::showFind() {
  if (findDialog_ == nullptr) {
    findDialog_ = new FindDialog(window_.findActions(), this);
    // Placed once: after that it opens where it was left.
    const QList<PreviewWindow*> previews = findChildren<PreviewWindow*>(Qt::FindDirectChildrenOnly);
    const auto shown = std::find_if(previews.rbegin(), previews.rend(),
                                    [](const PreviewWindow* p) { return p->isVisible(); });
    placing::Beside(*findDialog_, *this, findDialog_->size(), findDialog_->size(),
                    shown == previews.rend() ? nullptr : *shown);
  }
  findDialog_->showAndFocus();
}

bool TForm1::otherWindowKey(QObject* watched, const QKeyEvent& press) {
  // Only the first delivery, to the control with the focus, in a window of
  // ours other than this one.
  if (watched != QApplication::focusWidget()) return false;
  const QWidget* window = static_cast<QWidget*>(watched)->window();
  keys::Place place = keys::Place::kPreview;
  if (findDialog_ != nullptr && window == findDialog_)
    place = watched == findDialog_->name ? keys::Place::kFindName : keys::Place::kFind;
  else if (window->objectName() != QLatin1String(previewform::kWindowName) || window->parentWidget() != this)
    return false;
  if (keys::CommandFor(place, keyinput::KeyOf(press), keyinput::ModifiersOf(press)) != keys::Command::kAbout)
    return false;
  about();
  return true;
}
