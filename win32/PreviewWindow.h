// The windows of F3: each shows one entry's content in a window of its own,
// modeless and owned by the main window: the picture at a zoom, or the text
// or hex dump drawn row by row, and the status line under it. Several may be
// open; Esc or the close box closes one.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "win32/Handles.h"
#include "win32/PreviewImage.h"
#include "window/preview/Preview.h"
#include "window/preview/PreviewCommand.h"
#include "window/preview/PreviewPane.h"

namespace window {
class MainWindow;
}

class PreviewWindows;

// One preview window. Its content pane is a control of our own that draws
// only what is on screen, where the shared pane (window/preview/PreviewPane)
// says the view is.
class PreviewWindow : private window::PaneView, private window::PreviewWindowView {
 public:
  using Shown = window::Shown;

  PreviewWindow(PreviewWindows& owner, window::Preview&& preview, PreviewImage image, HWND mainWindow,
                int dpi);
  ~PreviewWindow();
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  HWND Handle() const { return hwnd_; }
  HWND Pane() const { return pane_; }
  HWND StatusLine() const { return status_; }
  Shown shown() const { return pane().shown(); }
  // The zoom in percent.
  int zoom() const { return pane().zoomPercent(); }
  // The rows a text or hex dump has (0 for a picture), and the first one
  // on screen.
  std::size_t rowCount() const { return pane().rowCount(); }
  long long top() const { return pane().y(); }
  long long left() const { return pane().x(); }
  // How wide the rows drawn so far are, margins included.
  long long rowsWidth() const { return pane().contentWidth(); }
  // Runs a command of the preview's keys or menu (window/preview/PreviewCommand.h).
  bool RunCommand(keys::Command command);

 private:
  // The window procedures find the object, kept in the window at
  // WM_NCCREATE, and hand the message to its member `on` through the
  // behaviour's wrapper, so that a failure is shown in the error box.
  static LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, HWND PreviewWindow::*handle,
                          LRESULT (PreviewWindow::*on)(UINT, WPARAM, LPARAM));
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK PaneProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnFrame(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnPane(UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();
  void SetFonts();
  // Lays out the view above the status line, which shows its whole text.
  void Arrange();
  // Widens a hex dump's window, as it opens, to show whole rows.
  void OpenWideEnough();
  void OnPaint();
  // The widest of the rows on screen, drawn into `dc` with the rows' font.
  long long WidestOnScreen(HDC dc, const RECT& client) const;
  bool OnKey(WPARAM key);
  void OnWheel(int delta, bool horizontal, bool ctrl, LPARAM screenPoint);
  void OnScroll(int bar, int code);
  void UpdateBars();
  // window::PaneView.
  void showPlace() override;
  void closePreview() override;
  // window::PreviewWindowView.
  void showMenuFromKey() override;
  void savePicture() override;
  // The preview's menu at `at` (screen); its choice runs as its key does.
  void ShowMenu(POINT at);
  const window::PreviewPane& pane() const { return *view_; }

  struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
  };
  using DcHandle = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

  PreviewWindows& owner_;
  window::Preview preview_;  // holds the bytes the rows are made from
  PreviewImage image_;
  std::optional<window::PreviewPane> view_;  // where the view is
  // Row `i` of a text or hex dump.
  std::function<std::string(std::size_t)> row_;
  HWND hwnd_ = nullptr, pane_ = nullptr, status_ = nullptr;
  HWND lastFocus_ = nullptr;  // the control to give the focus back to
  int dpi_ = 96;
  FontHandle fixed_, font_;
  int lineHeight_ = 16;
  DcHandle imageDc_;
  HGDIOBJ imageDcOld_ = nullptr;
  bool updatingBars_ = false;
};

// The open preview windows of the main window.
class PreviewWindows {
 public:
  // `behaviour` runs every message of the windows, so that a failure in one
  // is shown in the error box.
  explicit PreviewWindows(window::MainWindow& behaviour) : behaviour_(behaviour) {}
  ~PreviewWindows();
  PreviewWindows(const PreviewWindows&) = delete;
  PreviewWindows& operator=(const PreviewWindows&) = delete;

  // Opens a window showing `preview`, owned by `mainWindow`, and gives it
  // the focus. The picture is decoded here: a failure leaves this as it
  // leaves the decoder.
  void Open(window::Preview&& preview, HWND mainWindow, int dpi);
  // Gives a message of the thread to the preview window it is for, before
  // it is dispatched: the key table's close key (Esc) closes the window, and
  // Tab, Enter and the arrows work as in a dialog. True when the message has been handled; false for
  // a message of any other window.
  bool PreTranslate(MSG& msg);
  // Every preview takes input or none, as the main window does while a
  // modal dialog of its own is open.
  void EnableAll(bool enabled);

  std::size_t size() const;
  // The open window whose frame is `hwnd`; nothing for any other window.
  PreviewWindow* Find(HWND hwnd) const;

 private:
  friend class PreviewWindow;
  // Runs a message of a preview window.
  void Run(const std::function<void()>& handle);
  // Drops the objects of closed windows; only while no message of a preview
  // is being handled.
  void Sweep();

  window::MainWindow& behaviour_;
  std::vector<std::unique_ptr<PreviewWindow>> windows_;
  int depth_ = 0;  // messages of previews being handled
};
