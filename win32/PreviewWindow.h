// The window of F3: one entry's content in a window of its own, modeless and
// owned by the main window: the picture at a zoom, or the text or hex dump
// drawn row by row, and the status line under it. Another row shows in the
// same window; a picture is decoded on a worker (window/preview/
// DecodeTurns.h), "Чтение..." standing in the status line meanwhile. Esc or
// the close box closes it.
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
#include "window/preview/DecodeTurns.h"
#include "window/preview/Preview.h"
#include "window/preview/PreviewCommand.h"
#include "window/preview/PreviewPane.h"
#include "window/preview/PreviewRows.h"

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

  // An empty window, owned by `mainWindow`; Show() gives it an entry.
  PreviewWindow(PreviewWindows& owner, HWND mainWindow, int dpi);
  ~PreviewWindow();
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  // Shows `preview` in place of what the window showed, keeping its place,
  // its size and a picture's zoom. Text and hex show at once; a picture
  // once decoded on a worker, "Чтение..." showing meanwhile. A decode still
  // running for an earlier look is dropped.
  void Show(window::Preview&& preview);
  // A picture of the entry shown waits for its decode.
  bool Decoding() const { return turns_.awaited(); }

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
  // The shared pane: where the view is, the zoom, the current row and the
  // selection.
  const window::PreviewPane& place() const { return pane(); }
  std::size_t currentRow() const { return pane().currentRow(); }
  // The zoom to carry to the next picture of the same window, and taking it.
  window::ZoomState zoomState() const { return pane().zoomState(); }
  void setZoomState(const window::ZoomState& state) { view_->setZoomState(state); }
  // "Переносить строки" for a text: its rows wrapped at the pane's width,
  // or not; also on the preview's menu.
  void SetWrapped(bool wrap) { view_->setWrapped(wrap); }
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
  // Shows the entry as `image`, or as text or hex when it is empty.
  void ShowContent(PreviewImage image);
  // Starts the decode whose turn it is.
  void StartDecode();
  // The picture of look `ticket` is back from its worker.
  void OnDecoded(std::uint64_t ticket);
  // No decode's result is wanted any more: the window goes.
  void DropDecodes();
  void SetFonts();
  // Lays out the view above the status line, which shows its whole text.
  void Arrange();
  // Widens a hex dump's window, as it opens, to show whole rows.
  void OpenWideEnough();
  void OnPaint();
  // The picture where the pane says, over the checkerboard where it has
  // transparent pixels, and the background around it.
  void PaintImage(HDC dc, const RECT& client);
  void PaintRows(HDC dc, const PAINTSTRUCT& ps, const RECT& client);
  // The pane point of a mouse message's `lp`.
  static window::PanePoint PointOf(LPARAM lp);
  // The widest of the rows on screen, drawn into `dc` with the rows' font.
  long long WidestOnScreen(HDC dc, const RECT& client) const;
  bool OnKey(WPARAM key);
  // The pane's menu at `screenPoint` (-1, -1: from the keyboard).
  void OnWheel(int delta, bool horizontal, bool ctrl, LPARAM screenPoint);
  void OnScroll(int bar, int code);
  void UpdateBars();
  // window::PaneView.
  void showPlace() override;
  void showStatus() override;
  void closePreview() override;
  void copyText(const std::string& text) override;
  void copyPicture() override;
  // window::PreviewWindowView.
  void showMenuFromKey() override;
  void savePicture() override;
  void step(keys::Command command) override;
  // The preview's menu at `at` (screen); its choice runs as its key does.
  void ShowMenu(POINT at);
  const window::PreviewPane& pane() const { return *view_; }

  struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
  };
  using DcHandle = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

  PreviewWindows& owner_;
  // The entry shown, whose bytes the rows are made from; a worker holds it
  // too while it decodes its picture.
  std::shared_ptr<const window::Preview> preview_;
  PreviewImage image_;
  window::ZoomState zoom_;  // carried from one picture to the next
  bool sized_ = false;      // the window has had its opening size
  window::DecodeTurns turns_;
  std::shared_ptr<window::DecodeMailbox<PreviewImage>> mailbox_ =
      std::make_shared<window::DecodeMailbox<PreviewImage>>();
  std::optional<window::PreviewPane> view_;  // where the view is
  // The rows of a text or hex dump.
  std::unique_ptr<const window::PaneRows> rows_;
  std::string row(std::size_t i) const { return pane().row(i); }
  HWND hwnd_ = nullptr, pane_ = nullptr, status_ = nullptr;
  HWND lastFocus_ = nullptr;  // the control to give the focus back to
  int dpi_ = 96;
  FontHandle fixed_, font_;
  int lineHeight_ = 16;
  int cellWidth_ = 8;
  DcHandle imageDc_;
  HGDIOBJ imageDcOld_ = nullptr;
  bool transparent_ = false;  // the picture has pixels not wholly opaque
  std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiDeleter> checker_;
  int checkerDpi_ = 0;  // the dpi checker_ was made for
  bool updatingBars_ = false;
};

// The preview window of the main window, while open.
class PreviewWindows {
 public:
  // `behaviour` runs every message of the windows, so that a failure in one
  // is shown in the error box.
  explicit PreviewWindows(window::MainWindow& behaviour) : behaviour_(behaviour) {}
  ~PreviewWindows();
  PreviewWindows(const PreviewWindows&) = delete;
  PreviewWindows& operator=(const PreviewWindows&) = delete;

  // Shows `preview` in the preview window, made the first time and owned by
  // `mainWindow`, brings it forward and gives it the focus.
  void Open(window::Preview&& preview, HWND mainWindow, int dpi);
  // Closes the preview window, if open, and drops its decode.
  void Close();
  // Gives a message of the thread to the preview window it is for, before
  // it is dispatched: the key table's close key (Esc) closes the window, its
  // step keys go to the main window's behaviour, and Tab, Enter and the
  // arrows work as in a dialog. True when the message has been handled;
  // false for a message of any other window.
  bool PreTranslate(MSG& msg);
  // Every preview takes input or none, as the main window does while a
  // modal dialog of its own is open.
  void EnableAll(bool enabled);

  std::size_t size() const;
  // The open window whose frame is `hwnd`; nothing for any other window.
  PreviewWindow* Find(HWND hwnd) const;
  // The open window; nothing when none is.
  PreviewWindow* Current() const;

 private:
  friend class PreviewWindow;
  // Runs a message of a preview window.
  void Run(const std::function<void()>& handle);
  // Drops the objects of closed windows; only while no message of a preview
  // is being handled.
  void Sweep();

  window::MainWindow& behaviour_;
  // The open window, and closed ones until swept.
  std::vector<std::unique_ptr<PreviewWindow>> windows_;
  int depth_ = 0;  // messages of previews being handled
};
