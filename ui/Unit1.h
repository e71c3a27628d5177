// The main window's Qt face: the controls, their places and texts, and the
// wiring of each user action to the window's behaviour (window/MainWindow.h),
// which works the controls back through MainView.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "window/MainView.h"
#include "window/MainWindow.h"

class EntryListModel;
class FindDialog;
class PreviewWindow;
class QKeyEvent;
class QCheckBox;
class QPoint;
class QIcon;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace form {
struct Control;
}

class TForm1 : public QWidget, private window::MainView {
  Q_OBJECT

 public:
  // The window asks `dialogs` for every file name, folder and answer.
  explicit TForm1(window::Dialogs& dialogs, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls; each one's object name is its name here.
  QTreeView* ListView1;  // an EntryListView
  QPushButton* Button1;  // "Открыть"
  QPushButton* Button3;  // "Выход"
  QLabel* Label1;        // the open archive's path, or "нет"
  QLabel* Label2;
  QPushButton* Button2;  // "Сохранить"
  QLabel* Image1;        // the program icon
  QLabel* Label3;
  QLabel* Label4;  // the entry count
  QProgressBar* ProgressBar1;
  QCheckBox* CheckBox1;  // "Распаковать"
  QPushButton* Button4;  // "Сохранить все"

  // Loads the archive at `path` into the catalog and the list, as if it had
  // been chosen in the open dialog.
  void OpenArchive(const QString& path);
  // Opens the archive that the command line names (window/CommandLine.h),
  // byte for byte as the system gave it, as OpenArchive would.
  void OpenCommandLine(const std::string& archive);

  // True while "Сохранить все" walks the catalog.
  bool isSavingAll() const { return window_.walking(); }

  // Find: Ctrl+F shows the dialog "Найти" (made at its first showing).
  void find();
  FindDialog* findDialog() const { return findDialog_; }
  // Preview (F3, a step): the entry in the one preview window
  // (ui/PreviewWindow), made the first time.
  void showPreview(window::Preview&& preview) override;
  PreviewWindow* previewWindow() const;

 public slots:
  void OpenFile();      // "Открыть"
  void app_exit();      // "Выход"
  void save_file();     // "Сохранить", a double-click in the list, Enter in the list
  void about();         // a double-click on the icon
  void Button4Click();  // "Сохранить все"

 public:
  // A character typed in the list, after form_key has seen it.
  void Key_press(char& key);
  // Every character typed anywhere in the window, before its control.
  void form_key(char& key);

 signals:
  // The user asked to end the program. During "Сохранить все" this comes
  // only once the walk has ended.
  void quitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A key pressed in the find dialog or a preview window that is a command
  // of the program's (F1): run, and true.
  bool otherWindowKey(QObject* watched, const QKeyEvent& press);
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // MainView: what the window's behaviour does to the controls.
  void setTitle(const std::string& text) override;
  void setArchiveText(const std::string& text) override;
  void setCountText(const std::string& text) override;
  void clearRows() override;
  void appendRow(std::size_t index) override;
  void showRows() override;
  std::size_t selectedCount() const override;
  std::size_t firstSelected() const override;
  std::string rowCaption(std::size_t row) const override;
  void setProgressMaximum(int maximum) override;
  void setProgress(int position) override;
  void showProgress(bool shown) override;
  bool unpack() const override;
  void setWalking(bool walking) override;
  void pumpEvents() override;
  void quit() override;
  std::size_t rowCount() const override;
  std::optional<std::size_t> currentRow() const override;
  void selectRows(const std::vector<std::size_t>& rows, std::size_t current) override;
  void focusList() override;
  void showFind() override;
  void editName(std::size_t row) override;
  void showRowMenuFromKey() override;
  std::vector<std::size_t> selectedRows() const override;
  void setClipboardText(const std::string& text) override;
  void setDragTimer(std::optional<std::chrono::milliseconds> due) override;
  void closePreview() override;
  bool editingName() const override;

  // The list's context menu at `at` (global), from window/RowMenu.h; at the
  // current row when opened by a key. Not while a row's name is edited.
  void showRowMenu(const QPoint& at);
  QPoint rowMenuPlace() const;

  // Makes the form's controls, in its order, with their fonts and tab stops.
  void createControls(const QIcon& icon);
  // Connects the controls' clicks and keys to the window's behaviour.
  void wireControls();
  // The widget of form control `c`; the list is made by makeList().
  QWidget* makeControl(const form::Control& c, const QIcon& icon);
  QTreeView* makeList();
  void setCaption(QLabel* label, const QString& text);
  // Moves the window to the form's place, or onto the screen where the
  // window would not fit there.
  void placeOnScreen();
  void placeWithFrame();
  // The files of a drag of the selected rows (MainWindow::dragRows), as the
  // drag carries them; nothing when no file was written.
  std::unique_ptr<QMimeData> dragRows();

  bool placedWithFrame_ = false;
  EntryListModel* entries_;
  // The drag folders' clean-up timer, as the behaviour sets it.
  QTimer dragTimer_;
  window::MainWindow window_;
  FindDialog* findDialog_ = nullptr;
  QPointer<PreviewWindow> previewWindow_;
};

// The one window of the program, while it exists.
extern TForm1* Form1;
