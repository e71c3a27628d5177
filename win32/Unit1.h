// The main window's Win32 face: the window and its controls made from the
// layout table, the entry list (win32/EntryList.h), the key preview, and the
// wiring of each message to the window's behaviour (window/MainWindow.h),
// which works the controls back through MainView.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <shellapi.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/DragOut.h"
#include "win32/EntryList.h"
#include "win32/FindDialog.h"
#include "win32/Handles.h"
#include "win32/PreviewWindow.h"
#include "win32/Progress.h"
#include "window/Form.h"
#include "window/MainView.h"
#include "window/MainWindow.h"

class TForm1 : private window::MainView {
 public:
  // Creates the window, hidden; `dialogs` is asked for every file name,
  // folder and answer.
  TForm1(HINSTANCE instance, window::Dialogs& dialogs);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return hwnd_; }
  // A control by its layout id (layout::kButton1 …).
  HWND Control(int id) const { return GetDlgItem(hwnd_, id); }

  // Loads the archive at `path` (UTF-8) as if chosen in the open dialog.
  void OpenArchive(const std::string& path);
  bool isSavingAll() const { return window_.walking(); }
  window::MainWindow& Behaviour() { return window_; }

  // Gives the window a message of its thread before it is dispatched: the
  // key preview (Esc reaches form_key before any control, Enter in the list
  // saves, F2 in the list renames) and the keys that move between controls.
  // True when the message has been handled and must not be dispatched.
  bool PreTranslate(MSG& msg);

  // Called when the program is to end; posts WM_QUIT unless replaced.
  std::function<void()> onQuit;
  // Runs the drag of rows out of the list with the files' data object; the
  // system's drag loop unless replaced.
  std::function<void(IDataObject*)> onDragOut;

  // The tooltip control of the window's own tips (the archive path).
  HWND Tooltips() const { return tips_; }

  // Find: Ctrl+F shows the dialog "Найти" (made at its first showing).
  void find() { window_.find(); }
  FindDialog* findDialog() const { return findDialog_.get(); }
  // Preview (F3): the one window that shows entries, owned by this one.
  void showPreview(window::Preview&& preview) override;
  PreviewWindows& Previews() { return previews_; }

 private:
  // A key in the find dialog or a preview window that is a command of the
  // program's (F1): run, and true.
  bool OtherWindowKey(const MSG& msg);
  // The window procedure: finds the window's object and hands the message
  // to it. Nothing leaves it: a failure in any message is shown in the
  // error box.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Sends each message the window handles to its member.
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  void OnActivate(bool active);
  void OnClose();
  // Places and sizes every control and sets the fonts for dpi_.
  void PlaceControls();
  void OnDpiChanged(int dpi, const RECT& suggested);
  void DragOut();
  void UpdatePathTip();
  void OnTimer(UINT_PTR id);
  void OnCommand(int id, int code);
  void OnDropFiles(HDROP drop);
  LRESULT OnNotify(NMHDR* header);
  void CreateControls();
  void SetLabel(int id, const std::wstring& text);

  // MainView.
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
  std::size_t rowCount() const override { return entries_.RowCount(); }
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

  // The list's context menu (window/RowMenu.h) at `at` (screen), or below
  // the focused row for a key (`at` is {-1, -1}); its command runs once it
  // has closed. Nothing while a row's name is edited.
  void OnRowMenu(POINT at);

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  HWND list_ = nullptr;
  HWND tips_ = nullptr;
  int dpi_ = 96;
  FontHandle font_, bold_;
  IconHandle icon_, smallIcon_;
  window::MainWindow window_;
  EntryList entries_;
  Progress progress_;
  // The control that had the focus when the window was last deactivated.
  HWND lastFocus_ = nullptr;
  // During Save all: the disabled control that had the focus, and the one
  // that took it for the walk.
  HWND walkFocus_ = nullptr, walkStandIn_ = nullptr;
  std::unique_ptr<FindDialog> findDialog_;
  PreviewWindows previews_{window_};
};

// Runs the message loop until WM_QUIT; every message passes PreTranslate.
int RunMessageLoop(TForm1& form);
