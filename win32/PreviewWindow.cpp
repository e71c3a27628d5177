#include "win32/PreviewWindow.h"

#include <commctrl.h>
#include <objbase.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "archive/errors.h"
#include "archive/io/utf8.h"
#include "win32/Clipboard.h"
#include "win32/Accessible.h"
#include "win32/KeyInput.h"
#include "win32/Placing.h"
#include "win32/Layout.h"
#include "win32/PngWriter.h"
#include "win32/PreviewMenu.h"
#include "win32/WindowObject.h"
#include "window/MainWindow.h"
#include "window/preview/DecodeWorkers.h"
#include "window/preview/PreviewForm.h"
#include "window/preview/PreviewRows.h"
#include "window/preview/ScreenReader.h"

using lod::io::Widen;

namespace {

constexpr wchar_t kFrameClass[] = L"ZorvikPreview";
constexpr wchar_t kPaneClass[] = L"ZorvikPreviewPane";
// Not 1 and 2: a notification of either would read as IDOK or IDCANCEL.
constexpr int kPaneId = 10, kStatusId = 11;
// Posted by a decode's worker to the frame: wParam is the look's ticket.
constexpr UINT kDecodedMessage = WM_APP + 1;

// The measures of `font` as `control` draws it.
TEXTMETRICW MetricsOf(HWND control, HFONT font) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return tm;
}

int Clamped(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, INT_MAX)); }

// The status line is a read-only edit of several lines, so that it wraps; an
// edit of several lines asks for every key, Tab too, which here still moves
// between the view and the status line.
LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
  if (msg == WM_GETDLGCODE) return DefSubclassProc(hwnd, msg, wp, lp) & ~DLGC_WANTALLKEYS;
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, StatusProc, id);
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// True when some pixel of `image` is not wholly opaque.
bool HasTransparency(const PreviewImage& image) {
  DIBSECTION dib{};
  if (GetObjectW(image.bitmap(), sizeof dib, &dib) != sizeof dib || dib.dsBm.bmBits == nullptr) return false;
  const auto* pixels = static_cast<const std::uint32_t*>(dib.dsBm.bmBits);
  const std::size_t count = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
  return std::any_of(pixels, pixels + count, [](std::uint32_t p) { return (p >> 24) != 0xff; });
}

// A brush of one tile of the checkerboard, at `dpi`.
HBRUSH CheckerBrush(int dpi) {
  const int square = std::max(1, layout::Scale(previewform::kCheckerSquare, dpi));
  const auto colour = [](unsigned rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); };
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP tile = CreateCompatibleBitmap(screen, 2 * square, 2 * square);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, tile);
  const RECT whole{0, 0, 2 * square, 2 * square};
  HBRUSH light = CreateSolidBrush(colour(previewform::kCheckerLight));
  HBRUSH dark = CreateSolidBrush(colour(previewform::kCheckerDark));
  FillRect(dc, &whole, light);
  const RECT a{square, 0, 2 * square, square}, b{0, square, square, 2 * square};
  FillRect(dc, &a, dark);
  FillRect(dc, &b, dark);
  DeleteObject(light);
  DeleteObject(dark);
  SelectObject(dc, old);
  DeleteDC(dc);
  HBRUSH brush = CreatePatternBrush(tile);
  DeleteObject(tile);  // the brush keeps its own copy
  return brush;
}

// The rows of a window that shows nothing yet.
const window::PaneRows& NoRows() {
  static const window::HexRows kNone{std::span<const unsigned char>()};
  return kNone;
}

}  // namespace

PreviewWindow::PreviewWindow(PreviewWindows& owner, HWND mainWindow, int dpi) : owner_(owner), dpi_(dpi) {
  // Nothing to show until Show() gives it an entry.
  view_.emplace(window::PreviewPane::Rows(*this, Shown::kHex, NoRows()));
  view_->setDpi(dpi_);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(instance, kFrameClass, FrameProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                      CS_HREDRAW | CS_VREDRAW);
  RegisterWindowClass(instance, kPaneClass, PaneProc, nullptr, CS_HREDRAW | CS_VREDRAW);
  CreateWindowExW(0, kFrameClass, L"",
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                  layout::Scale(previewform::kWidth, dpi_), layout::Scale(previewform::kHeight, dpi_),
                  mainWindow, nullptr,
                  instance, this);
  if (hwnd_ == nullptr) throw lod::EInOutError(static_cast<int>(GetLastError()));
  CreateControls();
}

PreviewWindow::~PreviewWindow() {
  DropDecodes();
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(pane_, GWLP_USERDATA, 0);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (imageDc_) SelectObject(imageDc_.get(), imageDcOld_);
}

void PreviewWindow::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  pane_ = CreateWindowExW(WS_EX_CLIENTEDGE, kPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                          WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, hwnd_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPaneId)), instance, this);
  // The status line can be reached by Tab, read and copied.
  status_ = CreateWindowExW(0, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_MULTILINE, 0, 0,
                            0, 0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)),
                            instance, nullptr);
  SetWindowSubclass(status_, StatusProc, 1, 0);
  SetFonts();
  lastFocus_ = pane_;
}

void PreviewWindow::Show(window::Preview&& preview) {
  preview_ = std::make_shared<const window::Preview>(std::move(preview));
  SetWindowTextW(hwnd_, Widen(preview_->title).c_str());
  if (preview_->kind.kind == window::ContentKind::kImage) {
    turns_.request();
    // Nothing of the last entry stays on screen under the new title.
    ShowContent({});
    SetWindowTextW(status_, Widen(previewform::kReading).c_str());
    Arrange();
    StartDecode();
  } else {
    turns_.discard();
    ShowContent({});
  }
}

void PreviewWindow::ShowContent(PreviewImage image) {
  // A picture's zoom goes on to the next picture shown here.
  if (pane().shown() == Shown::kImage) zoom_ = pane().zoomState();
  if (imageDc_) {
    SelectObject(imageDc_.get(), imageDcOld_);
    imageDc_.reset();
  }
  image_ = std::move(image);
  transparent_ = false;
  const window::Preview& preview = *preview_;
  const bool reading = Decoding();
  const window::Shown shown = reading ? Shown::kHex : window::ShownAs(preview, static_cast<bool>(image_));
  const std::span<const unsigned char> bytes(preview.content.bytes);
  // The rows are made from the entry's bytes, which preview_ holds while
  // they are shown.
  std::unique_ptr<const window::PaneRows> rows;
  if (reading) {
    view_.emplace(window::PreviewPane::Rows(*this, shown, NoRows()));
  } else if (shown == Shown::kImage) {
    view_.emplace(window::PreviewPane::Picture(*this, image_.width(), image_.height(), zoom_));
    imageDc_.reset(CreateCompatibleDC(nullptr));
    imageDcOld_ = SelectObject(imageDc_.get(), image_.bitmap());
    transparent_ = HasTransparency(image_);
  } else {
    if (shown == Shown::kText)
      rows = std::make_unique<const window::TextRows>(bytes, preview.kind.encoding);
    else
      rows = std::make_unique<const window::HexRows>(bytes);
    view_.emplace(window::PreviewPane::Rows(*this, shown, *rows));
  }
  rows_ = std::move(rows);
  view_->setDpi(dpi_);
  view_->setCell(cellWidth_, lineHeight_);
  RECT inside{};
  GetClientRect(pane_, &inside);
  view_->setPage(inside.right, inside.bottom);
  if (!reading) {
    SetWindowTextW(status_, Widen(pane().statusLine(preview.status)).c_str());
    if (!sized_) {
      sized_ = true;
      OpenWideEnough();
    }
  }
  // Heard as what it shows now: a picture by its name, rows by the title.
  accessible::Preview(hwnd_, status_, pane_, window::PaneName(preview, shown), shown == Shown::kImage,
                      [this] { return rowCount() == 0 ? std::string() : row(accessible::CaretRow(pane())); });
  Arrange();
  showPlace();
}

void PreviewWindow::StartDecode() {
  const std::optional<window::DecodeJob> job = turns_.next();
  if (!job) return;
  // The worker holds the entry, the stop flag and the mailbox, and nothing
  // of the window: it may outlive it.
  const auto work = [preview = preview_, job = *job, mailbox = mailbox_, hwnd = hwnd_] {
    PreviewImage image;
    // WIC wants COM on the thread that calls it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
      window::PassDecodeGate(*job.stop);
      image = PreviewImage::Decode(*preview, job.stop.get());
    } catch (...) {
      // No picture (no room for its pixels): shown as hex, as one the
      // decoder refuses. A result always comes back, or no decode would
      // start after this one.
    }
    if (SUCCEEDED(com)) CoUninitialize();
    mailbox->deliver(job.ticket, std::move(image), [&] {
      // The mailbox is open, so the window is alive while this posts.
      PostMessageW(hwnd, kDecodedMessage, static_cast<WPARAM>(job.ticket), 0);
    });
  };
  try {
    window::StartWorker(work);
  } catch (...) {
    // No thread to be had: the entry shows as hex, and the failure in the
    // error box.
    turns_.finished(job->ticket);
    ShowContent({});
    throw;
  }
}

void PreviewWindow::OnDecoded(std::uint64_t ticket) {
  std::optional<PreviewImage> image = mailbox_->take(ticket);
  if (turns_.finished(ticket)) ShowContent(image ? std::move(*image) : PreviewImage());
  // A result not wanted goes here; the next decode may start.
  image.reset();
  StartDecode();
}

void PreviewWindow::DropDecodes() {
  turns_.discard();
  mailbox_->close();
}

void PreviewWindow::OpenWideEnough() {
  if (pane().shown() != Shown::kHex || pane().rowCount() == 0) return;
  // A hex row as the view's font draws it; every row but the last is alike.
  HDC dc = GetDC(pane_);
  HGDIOBJ old = SelectObject(dc, fixed_.get());
  const std::wstring row = Widen(this->row(0));
  SIZE size{};
  GetTextExtentPoint32W(dc, row.c_str(), static_cast<int>(row.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(pane_, dc);
  // Everything across the window but the view's inside: the frame, the
  // view's border and its scroll bar.
  RECT frame{}, inside{};
  GetWindowRect(hwnd_, &frame);
  GetClientRect(pane_, &inside);
  const long long width = window::OpeningWidth(pane().shown(), dpi_, size.cx, (frame.right - frame.left) - inside.right);
  if (width > frame.right - frame.left)
    SetWindowPos(hwnd_, nullptr, 0, 0, Clamped(width), frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PreviewWindow::SetFonts() {
  fixed_.reset(CreateFontW(layout::Scale(-13, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New"));
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi_, ScreenDpi());
  font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));
  SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  const TEXTMETRICW tm = MetricsOf(pane_, fixed_.get());
  lineHeight_ = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  cellWidth_ = tm.tmAveCharWidth;
  view_->setDpi(dpi_);
  view_->setCell(cellWidth_, lineHeight_);
  Arrange();
}

void PreviewWindow::Arrange() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const TEXTMETRICW tm = MetricsOf(status_, font_.get());
  const int gap = layout::Scale(3, dpi_);
  const int statusWidth = std::max<int>(0, client.right - 2 * gap);
  // The status line wraps at its width: it is as high as the lines the edit
  // makes of its text there.
  MoveWindow(status_, gap, 0, statusWidth, tm.tmHeight, FALSE);
  const int lines = std::max<int>(1, static_cast<int>(SendMessageW(status_, EM_GETLINECOUNT, 0, 0)));
  const int statusHeight = lines * tm.tmHeight;
  const int paneHeight = std::max<int>(0, client.bottom - statusHeight - 2 * gap);
  MoveWindow(pane_, 0, 0, client.right, paneHeight, TRUE);
  MoveWindow(status_, gap, paneHeight + gap, statusWidth, statusHeight, TRUE);
  UpdateBars();
}

LRESULT PreviewWindow::Dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, HWND PreviewWindow::*handle,
                                LRESULT (PreviewWindow::*on)(UINT, WPARAM, LPARAM)) {
  auto* self = WindowObject(hwnd, msg, lp, handle);
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  bool done = false;
  self->owner_.Run([&] {
    result = (self->*on)(msg, wp, lp);
    done = true;
  });
  // A paint that failed is not asked for again and again.
  if (!done && msg == WM_PAINT) ValidateRect(hwnd, nullptr);
  return result;
}

LRESULT CALLBACK PreviewWindow::FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Dispatch(hwnd, msg, wp, lp, &PreviewWindow::hwnd_, &PreviewWindow::OnFrame);
}

LRESULT CALLBACK PreviewWindow::PaneProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Dispatch(hwnd, msg, wp, lp, &PreviewWindow::pane_, &PreviewWindow::OnPane);
}

LRESULT PreviewWindow::OnFrame(UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = hwnd_;
  switch (msg) {
    case WM_SIZE:
      if (pane_ != nullptr) Arrange();
      return 0;
    case WM_ACTIVATE:
      // The focus goes back to the control that had it when the window was
      // left.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus == pane_ || focus == status_) lastFocus_ = focus;
      } else {
        SetFocus(lastFocus_ != nullptr ? lastFocus_ : pane_);
      }
      return 0;
    case WM_SETFOCUS:
      SetFocus(lastFocus_ != nullptr ? lastFocus_ : pane_);
      return 0;
    case WM_COMMAND:
      // The dialog manager's IDCANCEL is Esc with a modifier held: the close
      // key is the key table's, taken before the dialog manager sees it.
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // The wheel over the status line turns the view.
      return SendMessageW(pane_, msg, wp, lp);
    case WM_CONTEXTMENU:
      // A right click in the pane (the status line has its own edit menu);
      // from a key, at the pane's corner.
      if (reinterpret_cast<HWND>(wp) != pane_) break;
      if (lp == -1)
        showMenuFromKey();
      else
        ShowMenu({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wp);
      const RECT& r = *reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      SetFonts();
      return 0;
    }
    case kDecodedMessage:
      OnDecoded(static_cast<std::uint64_t>(wp));
      return 0;
    case WM_DESTROY:
      DropDecodes();
      break;
    case WM_NCDESTROY:
      hwnd_ = pane_ = status_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT PreviewWindow::OnPane(UINT msg, WPARAM wp, LPARAM lp) {
  HWND pane = pane_;
  switch (msg) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SIZE:
      view_->setPage(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(fixed_.get());  // the rows' font
    case WM_KEYDOWN:
      if (OnKey(wp)) return 0;
      break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(wp), msg == WM_MOUSEHWHEEL,
              (GET_KEYSTATE_WPARAM(wp) & MK_CONTROL) != 0, lp);
      return 0;
    case WM_VSCROLL:
      OnScroll(SB_VERT, LOWORD(wp));
      return 0;
    case WM_HSCROLL:
      OnScroll(SB_HORZ, LOWORD(wp));
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(pane);
      SetCapture(pane);
      view_->press(PointOf(lp), (wp & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      if ((wp & MK_LBUTTON) != 0 && GetCapture() == pane) view_->drag(PointOf(lp));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == pane) ReleaseCapture();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(pane, nullptr, FALSE);  // the focus rectangle
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(pane, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcW(pane, msg, wp, lp);
}

void PreviewWindow::UpdateBars() {
  if (pane_ == nullptr) return;
  // Showing or hiding a bar resizes the pane, which comes back here.
  if (updatingBars_) return;
  updatingBars_ = true;
  for (int pass = 0; pass < 2; ++pass) {
    const window::PreviewPane& v = pane();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = Clamped(v.contentWidth() - 1);
    info.nPage = static_cast<UINT>(Clamped(v.pageWidth()));
    info.nPos = Clamped(v.x());
    SetScrollInfo(pane_, SB_HORZ, &info, TRUE);
    info.nMax = Clamped(v.contentHeight() - 1);
    info.nPage = static_cast<UINT>(Clamped(v.pageHeight()));
    info.nPos = Clamped(v.y());
    SetScrollInfo(pane_, SB_VERT, &info, TRUE);
  }
  updatingBars_ = false;
}

void PreviewWindow::showPlace() {
  UpdateBars();
  if (pane_ != nullptr) InvalidateRect(pane_, nullptr, FALSE);
  if (pane_ != nullptr) accessible::RowShown(pane_, accessible::CaretRow(pane()));
}

void PreviewWindow::closePreview() { DestroyWindow(hwnd_); }

bool PreviewWindow::RunCommand(keys::Command command) {
  return window::RunPreviewCommand(command, *this, *view_);
}

void PreviewWindow::showMenuFromKey() {
  POINT corner{0, 0};
  ClientToScreen(pane_, &corner);
  ShowMenu(corner);
}

void PreviewWindow::ShowMenu(POINT at) {
  const keys::Command chosen = ShowPreviewMenu(hwnd_, window::MenuStateOf(pane()), at);
  if (chosen != keys::Command::kNone) RunCommand(chosen);
}

void PreviewWindow::step(keys::Command command) { owner_.behaviour_.previewCommand(command); }

void PreviewWindow::savePicture() {
  // The picture as decoded, at 1:1, whatever the view's zoom, with its
  // alpha: the bitmap holds it premultiplied.
  HBITMAP picture = image_.bitmap();
  owner_.behaviour_.savePicture(preview_->caption,
                                [picture] { return EncodePng(picture, GUID_WICPixelFormat32bppPBGRA); });
}

void PreviewWindow::OnScroll(int bar, int code) {
  const bool vertical = bar == SB_VERT;
  constexpr long long kFar = LLONG_MAX / 4;
  window::PreviewPane& v = *view_;
  switch (code) {
    case SB_LINEUP: v.scrollLines(vertical, -1); break;
    case SB_LINEDOWN: v.scrollLines(vertical, 1); break;
    case SB_PAGEUP: v.scrollPages(vertical, -1); break;
    case SB_PAGEDOWN: v.scrollPages(vertical, 1); break;
    case SB_TOP: v.scrollTo(vertical ? v.x() : 0, vertical ? 0 : v.y()); break;
    case SB_BOTTOM: v.scrollTo(vertical ? v.x() : kFar, vertical ? kFar : v.y()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit position: the message's own has 16 bits.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(pane_, bar, &info);
      v.scrollTo(vertical ? v.x() : info.nTrackPos, vertical ? info.nTrackPos : v.y());
      break;
    }
    default: break;
  }
}

bool PreviewWindow::OnKey(WPARAM key) {
  return view_->key(keyinput::KeyOf(key), keyinput::Held());
}

void PreviewWindow::OnWheel(int delta, bool horizontal, bool ctrl, LPARAM screenPoint) {
  UINT lines = 3;
  SystemParametersInfoW(horizontal ? SPI_GETWHEELSCROLLCHARS : SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  POINT at{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  ScreenToClient(pane_, &at);
  const int perNotch = lines == WHEEL_PAGESCROLL ? 0 : static_cast<int>(std::min<UINT>(lines, 1000));
  view_->wheel(delta, horizontal, ctrl, perNotch, {at.x, at.y});
}

window::PanePoint PreviewWindow::PointOf(LPARAM lp) { return {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

void PreviewWindow::showStatus() {
  // "Чтение..." stays until the picture is back.
  if (status_ == nullptr || preview_ == nullptr || Decoding()) return;
  SetWindowTextW(status_, Widen(pane().statusLine(preview_->status)).c_str());
  Arrange();  // the line may wrap otherwise now
}

void PreviewWindow::copyText(const std::string& text) { clipboard::PutText(hwnd_, text); }

void PreviewWindow::copyPicture() {
  DIBSECTION dib{};
  if (GetObjectW(image_.bitmap(), sizeof dib, &dib) != sizeof dib || dib.dsBm.bmBits == nullptr) return;
  clipboard::PutPicture(hwnd_, static_cast<const std::uint32_t*>(dib.dsBm.bmBits), image_.width(),
                        image_.height());
}

void PreviewWindow::OnPaint() {
  std::optional<long long> widest;  // of the rows on screen, once drawn
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane_, &ps);
  RECT client{};
  GetClientRect(pane_, &client);
  if (pane().shown() == Shown::kImage) {
    PaintImage(dc, client);
  } else {
    HGDIOBJ old = SelectObject(dc, fixed_.get());
    PaintRows(dc, ps, client);
    widest = WidestOnScreen(dc, client);
    SelectObject(dc, old);
  }
  if (GetFocus() == pane_) {
    RECT focus = client;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(dc, &focus);
  }
  EndPaint(pane_, &ps);
  // A wider row widens the scroll bar, which resizes the pane: not while it
  // paints.
  if (widest) view_->rowsDrawn(*widest);
}

void PreviewWindow::PaintImage(HDC dc, const RECT& client) {
  const window::PreviewPane& v = pane();
  // The picture's whole extent at its zoom, where the pane puts it, and
  // the part of it on screen.
  const window::PanePoint origin = v.origin();
  const long long left = std::max<long long>(0, origin.x), top = std::max<long long>(0, origin.y);
  const long long right = std::min<long long>(client.right, origin.x + v.contentWidth());
  const long long bottom = std::min<long long>(client.bottom, origin.y + v.contentHeight());
  if (right > left && bottom > top) {
    // The picture's pixels that show, in its own units, rounded outwards,
    // and where they go.
    const double scale = v.scale();
    const long long sx = static_cast<long long>((left - origin.x) / scale);
    const long long sy = static_cast<long long>((top - origin.y) / scale);
    const long long sx1 = std::min<long long>(image_.width(), static_cast<long long>(std::ceil((right - origin.x) / scale)));
    const long long sy1 = std::min<long long>(image_.height(), static_cast<long long>(std::ceil((bottom - origin.y) / scale)));
    const auto at = [](long long source, long long from, double s) {
      return static_cast<int>(from + static_cast<long long>(std::floor(source * s)));
    };
    const int dx = at(sx, origin.x, scale), dy = at(sy, origin.y, scale);
    const int dw = at(sx1, origin.x, scale) - dx, dh = at(sy1, origin.y, scale) - dy;
    const int sw = static_cast<int>(sx1 - sx), sh = static_cast<int>(sy1 - sy);
    const RECT shown{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
    IntersectClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
    if (transparent_) {
      // The premultiplied pixels blended over the checkerboard, which moves
      // with the picture.
      if (!checker_ || checkerDpi_ != dpi_) {
        checker_.reset(CheckerBrush(dpi_));
        checkerDpi_ = dpi_;
      }
      const long long period = 2LL * std::max(1, layout::Scale(previewform::kCheckerSquare, dpi_));
      SetBrushOrgEx(dc, static_cast<int>((origin.x % period + period) % period),
                    static_cast<int>((origin.y % period + period) % period), nullptr);
      FillRect(dc, &shown, checker_.get());
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      AlphaBlend(dc, dx, dy, dw, dh, imageDc_.get(), static_cast<int>(sx), static_cast<int>(sy), sw, sh, blend);
    } else if (dw == sw && dh == sh) {
      BitBlt(dc, dx, dy, dw, dh, imageDc_.get(), static_cast<int>(sx), static_cast<int>(sy), SRCCOPY);
    } else {
      SetStretchBltMode(dc, dw < sw ? HALFTONE : COLORONCOLOR);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      StretchBlt(dc, dx, dy, dw, dh, imageDc_.get(), static_cast<int>(sx), static_cast<int>(sy), sw, sh, SRCCOPY);
    }
    SelectClipRgn(dc, nullptr);
    ExcludeClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
  }
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SelectClipRgn(dc, nullptr);
}

void PreviewWindow::PaintRows(HDC dc, const PAINTSTRUCT& ps, const RECT& client) {
  const window::PreviewPane& v = pane();
  const long long x = v.x(), y = v.y();
  const bool focused = GetFocus() == pane_;
  const long long first = y + ps.rcPaint.top / lineHeight_;
  const long long last = y + (ps.rcPaint.bottom + lineHeight_ - 1) / lineHeight_;
  for (long long i = first; i < last; ++i) {
    const int top = static_cast<int>((i - y) * lineHeight_);
    RECT line{0, top, client.right, top + lineHeight_};
    if (i >= static_cast<long long>(v.rowCount())) {
      FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOW));
      continue;
    }
    const auto row = static_cast<std::size_t>(i);
    // The selection in the system's highlight colours, greyed without the
    // focus, as a list draws it.
    const bool selected = v.isSelected(row);
    SetTextColor(dc, GetSysColor(!selected ? COLOR_WINDOWTEXT : focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(!selected ? COLOR_WINDOW : focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    const std::wstring text = Widen(this->row(row));
    ExtTextOutW(dc, static_cast<int>(v.margin() - x), top, ETO_OPAQUE | ETO_CLIPPED, &line, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    if (row == v.currentRow()) DrawFocusRect(dc, &line);
  }
}

long long PreviewWindow::WidestOnScreen(HDC dc, const RECT& client) const {
  const window::PreviewPane& v = pane();
  long long widest = 0;
  const long long last = std::min<long long>(static_cast<long long>(v.rowCount()),
                                             v.y() + client.bottom / lineHeight_ + 1);
  for (long long i = v.y(); i < last; ++i) {
    const std::wstring text = Widen(row(static_cast<std::size_t>(i)));
    SIZE size{};
    if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
      widest = std::max<long long>(widest, size.cx);
  }
  return widest;
}

PreviewWindows::~PreviewWindows() { windows_.clear(); }

void PreviewWindows::Open(window::Preview&& preview, HWND mainWindow, int dpi) {
  if (depth_ == 0) Sweep();
  // A picture's window is sized from its header: it opens before the
  // picture is decoded.
  const std::optional<window::ScreenSize> picture = window::DeclaredPicture(preview.kind);
  PreviewWindow* shown = Current();
  const bool opening = shown == nullptr;
  if (opening) {
    windows_.push_back(std::make_unique<PreviewWindow>(*this, mainWindow, dpi));
    shown = windows_.back().get();
    // Opened while the main window takes no input, it takes none either.
    EnableWindow(shown->Handle(), IsWindowEnabled(mainWindow));
  }
  shown->Show(std::move(preview));
  HWND hwnd = shown->Handle();
  // Placed once: within a run the window stays where the user puts it.
  if (opening) placing::PlacePreview(*shown, mainWindow, picture, dpi);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(shown->Pane());
}

void PreviewWindows::Close() {
  if (PreviewWindow* shown = Current()) DestroyWindow(shown->Handle());
  if (depth_ == 0) Sweep();
}

PreviewWindow* PreviewWindows::Current() const {
  for (const auto& w : windows_)
    if (w->Handle() != nullptr) return w.get();
  return nullptr;
}

bool PreviewWindows::PreTranslate(MSG& msg) {
  if (depth_ == 0) Sweep();
  if (windows_.empty() || msg.hwnd == nullptr) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (Find(root) == nullptr) return false;
  const keys::Command command = keyinput::CommandOf(msg, keys::Place::kPreview);
  if (command == keys::Command::kClose) {
    DestroyWindow(root);
    return true;
  }
  // The window's own commands, wherever its focus is.
  if (window::IsWindowCommand(command)) {
    PreviewWindow* window = Find(root);
    bool ran = false;
    Run([&] { ran = window->RunCommand(command); });
    if (ran) return true;
  }
  // The menu's keys coming up: the pane does not see them, so the system
  // makes no second menu of them.
  if ((msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) &&
      keys::CommandFor(keys::Place::kPreview, keyinput::KeyOf(msg.wParam), keyinput::Held()) ==
          keys::Command::kPreviewMenu)
    return true;
  // Tab between the view and the status line, the arrows to the view.
  return IsDialogMessageW(root, &msg) != FALSE;
}

void PreviewWindows::EnableAll(bool enabled) {
  for (const auto& w : windows_)
    if (w->Handle() != nullptr) EnableWindow(w->Handle(), enabled);
}

std::size_t PreviewWindows::size() const {
  return static_cast<std::size_t>(std::count_if(
      windows_.begin(), windows_.end(), [](const auto& w) { return w->Handle() != nullptr; }));
}

PreviewWindow* PreviewWindows::Find(HWND hwnd) const {
  if (hwnd == nullptr) return nullptr;
  for (const auto& w : windows_)
    if (w->Handle() == hwnd) return w.get();
  return nullptr;
}

void PreviewWindows::Run(const std::function<void()>& handle) {
  ++depth_;
  behaviour_.run(handle);
  --depth_;
}

void PreviewWindows::Sweep() {
  std::erase_if(windows_, [](const auto& w) { return w->Handle() == nullptr; });
}
