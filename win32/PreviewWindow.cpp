#include "win32/PreviewWindow.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "archive/errors.h"
#include "archive/io/utf8.h"
#include "win32/Layout.h"
#include "win32/WindowObject.h"
#include "window/MainWindow.h"
#include "window/preview/PreviewRows.h"

using lod::io::Widen;

namespace {

constexpr wchar_t kFrameClass[] = L"ZorvikPreview";
constexpr wchar_t kPaneClass[] = L"ZorvikPreviewPane";
// Not 1 and 2: a notification of either would read as IDOK or IDCANCEL.
constexpr int kPaneId = 10, kStatusId = 11;
// The window's size as it opens, and the text's margin, at 96 dpi.
constexpr int kWidth = 640, kHeight = 480, kMargin = 4;
// What an arrow key moves a picture by, at 96 dpi.
constexpr int kImageStep = 20;

void Register(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HBRUSH background) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);  // fails harmlessly when a preview was opened before
}

int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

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

}  // namespace

PreviewWindow::PreviewWindow(PreviewWindows& owner, window::Preview&& preview, PreviewImage image,
                             HWND mainWindow, int dpi)
    : owner_(owner), preview_(std::move(preview)), image_(std::move(image)), dpi_(dpi) {
  const std::span<const unsigned char> bytes(preview_.content.bytes);
  if (image_) {
    shown_ = Shown::kImage;
  } else if (preview_.kind.kind == window::ContentKind::kText) {
    shown_ = Shown::kText;
    auto rows = std::make_shared<const window::TextRows>(bytes, preview_.kind.encoding);
    rowCount_ = rows->rowCount();
    row_ = [rows](std::size_t i) { return rows->row(i); };
  } else {
    // Hex: also an image that its decoder refused.
    shown_ = Shown::kHex;
    auto rows = std::make_shared<const window::HexRows>(bytes);
    rowCount_ = rows->rowCount();
    row_ = [rows](std::size_t i) { return rows->row(i); };
  }
  if (image_) {
    imageDc_.reset(CreateCompatibleDC(nullptr));
    imageDcOld_ = SelectObject(imageDc_.get(), image_.bitmap());
  }
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  Register(instance, kFrameClass, FrameProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  Register(instance, kPaneClass, PaneProc, nullptr);
  CreateWindowExW(0, kFrameClass, Widen(preview_.title).c_str(),
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                  layout::Scale(kWidth, dpi_), layout::Scale(kHeight, dpi_), mainWindow, nullptr,
                  instance, this);
  if (hwnd_ == nullptr) throw lod::EInOutError(static_cast<int>(GetLastError()));
  CreateControls();
}

PreviewWindow::~PreviewWindow() {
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
  status_ = CreateWindowExW(0, L"EDIT", Widen(preview_.status).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, 0, 0,
                            0, 0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)),
                            instance, nullptr);
  SetFonts();
  lastFocus_ = pane_;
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
  charWidth_ = std::max<int>(1, tm.tmAveCharWidth);
  widest_ = 0;  // measured again as rows are drawn
  Arrange();
}

void PreviewWindow::Arrange() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const TEXTMETRICW tm = MetricsOf(status_, font_.get());
  const int gap = layout::Scale(3, dpi_);
  const int statusHeight = tm.tmHeight + 2 * gap;
  MoveWindow(pane_, 0, 0, client.right, std::max<int>(0, client.bottom - statusHeight), TRUE);
  MoveWindow(status_, gap, std::max<int>(0, client.bottom - statusHeight) + gap,
             std::max<int>(0, client.right - 2 * gap), tm.tmHeight, TRUE);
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
      // Esc, as the dialog manager hands it on.
      if (LOWORD(wp) == IDCANCEL && lp == 0) DestroyWindow(hwnd);
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // The wheel over the status line turns the view.
      return SendMessageW(pane_, msg, wp, lp);
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wp);
      const RECT& r = *reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      SetFonts();
      return 0;
    }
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
      UpdateBars();
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (OnKey(wp)) return 0;
      break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(wp), msg == WM_MOUSEHWHEEL,
              (GET_KEYSTATE_WPARAM(wp) & MK_CONTROL) != 0);
      return 0;
    case WM_VSCROLL:
      OnScroll(SB_VERT, LOWORD(wp));
      return 0;
    case WM_HSCROLL:
      OnScroll(SB_HORZ, LOWORD(wp));
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(pane);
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

long long PreviewWindow::contentWidth() const {
  if (shown_ == Shown::kImage) return static_cast<long long>(image_.width()) * zoom_ / kOne;
  return widest_ + 2 * layout::Scale(kMargin, dpi_);
}

long long PreviewWindow::contentHeight() const {
  if (shown_ == Shown::kImage) return static_cast<long long>(image_.height()) * zoom_ / kOne;
  return static_cast<long long>(rowCount_);
}

long long PreviewWindow::pageWidth() const {
  RECT client{};
  GetClientRect(pane_, &client);
  return std::max<long long>(1, client.right);
}

long long PreviewWindow::pageHeight() const {
  RECT client{};
  GetClientRect(pane_, &client);
  if (shown_ == Shown::kImage) return std::max<long long>(1, client.bottom);
  return std::max<long long>(1, client.bottom / lineHeight_);
}

long long PreviewWindow::stepX() const {
  return shown_ == Shown::kImage ? layout::Scale(kImageStep, dpi_) : charWidth_;
}

long long PreviewWindow::stepY() const {
  return shown_ == Shown::kImage ? layout::Scale(kImageStep, dpi_) : 1;
}

void PreviewWindow::UpdateBars() {
  if (pane_ == nullptr) return;
  // Showing or hiding a bar resizes the pane, which comes back here.
  if (updatingBars_) return;
  updatingBars_ = true;
  for (int pass = 0; pass < 2; ++pass) {
    x_ = std::clamp<long long>(x_, 0, std::max<long long>(0, contentWidth() - pageWidth()));
    y_ = std::clamp<long long>(y_, 0, std::max<long long>(0, contentHeight() - pageHeight()));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = Clamped(contentWidth() - 1);
    info.nPage = static_cast<UINT>(Clamped(pageWidth()));
    info.nPos = Clamped(x_);
    SetScrollInfo(pane_, SB_HORZ, &info, TRUE);
    info.nMax = Clamped(contentHeight() - 1);
    info.nPage = static_cast<UINT>(Clamped(pageHeight()));
    info.nPos = Clamped(y_);
    SetScrollInfo(pane_, SB_VERT, &info, TRUE);
  }
  updatingBars_ = false;
}

void PreviewWindow::ScrollTo(long long x, long long y) {
  x = std::clamp<long long>(x, 0, std::max<long long>(0, contentWidth() - pageWidth()));
  y = std::clamp<long long>(y, 0, std::max<long long>(0, contentHeight() - pageHeight()));
  if (x == x_ && y == y_) return;
  x_ = x;
  y_ = y;
  UpdateBars();
  InvalidateRect(pane_, nullptr, FALSE);
}

void PreviewWindow::OnScroll(int bar, int code) {
  const bool vertical = bar == SB_VERT;
  long long pos = vertical ? y_ : x_;
  const long long step = vertical ? stepY() : stepX();
  const long long page = vertical ? pageHeight() : pageWidth();
  switch (code) {
    case SB_LINEUP: pos -= step; break;
    case SB_LINEDOWN: pos += step; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = LLONG_MAX / 2; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit position: the message's own has 16 bits.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(pane_, bar, &info);
      pos = info.nTrackPos;
      break;
    }
    default: return;
  }
  if (vertical)
    ScrollTo(x_, pos);
  else
    ScrollTo(pos, y_);
}

bool PreviewWindow::OnKey(WPARAM key) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  constexpr long long kFar = LLONG_MAX / 2;
  switch (key) {
    case VK_UP: ScrollTo(x_, y_ - stepY()); return true;
    case VK_DOWN: ScrollTo(x_, y_ + stepY()); return true;
    case VK_LEFT: ScrollTo(x_ - stepX(), y_); return true;
    case VK_RIGHT: ScrollTo(x_ + stepX(), y_); return true;
    case VK_PRIOR: ScrollTo(x_, y_ - pageHeight()); return true;
    case VK_NEXT: ScrollTo(x_, y_ + pageHeight()); return true;
    // As in an editor: Home and End go to the rows' start and end, with
    // Ctrl to the first and the last row.
    case VK_HOME: ScrollTo(0, ctrl ? 0 : y_); return true;
    case VK_END: ScrollTo(kFar, ctrl ? kFar : y_); return true;
    case VK_OEM_PLUS:
    case VK_ADD:
      if (!ctrl || shown_ != Shown::kImage) return false;
      Zoom(1);
      return true;
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
      if (!ctrl || shown_ != Shown::kImage) return false;
      Zoom(-1);
      return true;
  }
  return false;
}

void PreviewWindow::OnWheel(int delta, bool horizontal, bool ctrl) {
  if (ctrl && !horizontal) {
    if (shown_ != Shown::kImage) return;
    wheelRest_ += delta;
    while (wheelRest_ >= WHEEL_DELTA) {
      wheelRest_ -= WHEEL_DELTA;
      Zoom(1);
    }
    while (wheelRest_ <= -WHEEL_DELTA) {
      wheelRest_ += WHEEL_DELTA;
      Zoom(-1);
    }
    return;
  }
  UINT lines = 3;
  SystemParametersInfoW(horizontal ? SPI_GETWHEELSCROLLCHARS : SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  int& rest = horizontal ? hwheelRest_ : wheelRest_;
  rest += delta;
  const int notches = rest / WHEEL_DELTA;
  rest -= notches * WHEEL_DELTA;
  if (notches == 0) return;
  if (horizontal) {
    ScrollTo(x_ + notches * static_cast<long long>(lines) * stepX(), y_);
  } else {
    // Turning the wheel away goes up.
    const long long by = lines == WHEEL_PAGESCROLL ? pageHeight() : static_cast<long long>(lines) * stepY();
    ScrollTo(x_, y_ - notches * by);
  }
}

void PreviewWindow::Zoom(int by) {
  const int count = static_cast<int>(std::size(kZooms));
  const int at = static_cast<int>(std::find(kZooms, kZooms + count, zoom_) - kZooms);
  const int next = std::clamp(at + by, 0, count - 1);
  if (kZooms[next] == zoom_) return;
  // The point in the middle of the pane stays there.
  const long long midX = (x_ + pageWidth() / 2) * kZooms[next] / zoom_;
  const long long midY = (y_ + pageHeight() / 2) * kZooms[next] / zoom_;
  zoom_ = kZooms[next];
  x_ = midX - pageWidth() / 2;
  y_ = midY - pageHeight() / 2;
  UpdateBars();
  InvalidateRect(pane_, nullptr, FALSE);
}

void PreviewWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane_, &ps);
  RECT client{};
  GetClientRect(pane_, &client);
  HBRUSH background = GetSysColorBrush(COLOR_WINDOW);
  const long long widestBefore = widest_;
  if (shown_ == Shown::kImage) {
    // Only the part of the picture on screen is drawn: its pixels, in
    // the picture's own units, and where they go.
    const long long shownWidth = std::min<long long>(client.right, contentWidth() - x_);
    const long long shownHeight = std::min<long long>(client.bottom, contentHeight() - y_);
    if (shownWidth > 0 && shownHeight > 0) {
      const long long sx = x_ * kOne / zoom_, sy = y_ * kOne / zoom_;
      const long long sx1 = std::min<long long>(image_.width(), ((x_ + shownWidth) * kOne + zoom_ - 1) / zoom_);
      const long long sy1 = std::min<long long>(image_.height(), ((y_ + shownHeight) * kOne + zoom_ - 1) / zoom_);
      const long long dx = sx * zoom_ / kOne - x_, dy = sy * zoom_ / kOne - y_;
      if (zoom_ == kOne) {
        BitBlt(dc, 0, 0, static_cast<int>(shownWidth), static_cast<int>(shownHeight), imageDc_.get(),
               static_cast<int>(x_), static_cast<int>(y_), SRCCOPY);
      } else {
        SetStretchBltMode(dc, zoom_ < kOne ? HALFTONE : COLORONCOLOR);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, static_cast<int>(dx), static_cast<int>(dy),
                   static_cast<int>((sx1 - sx) * zoom_ / kOne), static_cast<int>((sy1 - sy) * zoom_ / kOne),
                   imageDc_.get(), static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sx1 - sx),
                   static_cast<int>(sy1 - sy), SRCCOPY);
      }
      ExcludeClipRect(dc, 0, 0, static_cast<int>(shownWidth), static_cast<int>(shownHeight));
    }
    FillRect(dc, &client, background);
    SelectClipRgn(dc, nullptr);
  } else {
    HGDIOBJ old = SelectObject(dc, fixed_.get());
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    const int margin = layout::Scale(kMargin, dpi_);
    const long long first = y_ + ps.rcPaint.top / lineHeight_;
    const long long last = y_ + (ps.rcPaint.bottom + lineHeight_ - 1) / lineHeight_;
    for (long long i = first; i < last; ++i) {
      const int top = static_cast<int>((i - y_) * lineHeight_);
      RECT line{0, top, client.right, top + lineHeight_};
      if (i >= static_cast<long long>(rowCount_)) {
        FillRect(dc, &line, background);
        continue;
      }
      const std::wstring text = Widen(row_(static_cast<std::size_t>(i)));
      ExtTextOutW(dc, static_cast<int>(margin - x_), top, ETO_OPAQUE | ETO_CLIPPED, &line,
                  text.c_str(), static_cast<UINT>(text.size()), nullptr);
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
      widest_ = std::max<long long>(widest_, size.cx);
    }
    SelectObject(dc, old);
  }
  if (GetFocus() == pane_) {
    RECT focus = client;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(dc, &focus);
  }
  EndPaint(pane_, &ps);
  // A wider row than any before lets the view go further right.
  if (widest_ != widestBefore) UpdateBars();
}

PreviewWindows::~PreviewWindows() { windows_.clear(); }

void PreviewWindows::Open(window::Preview&& preview, HWND mainWindow, int dpi) {
  Sweep();
  PreviewImage image = PreviewImage::Decode(preview);
  windows_.push_back(
      std::make_unique<PreviewWindow>(*this, std::move(preview), std::move(image), mainWindow, dpi));
  HWND hwnd = windows_.back()->Handle();
  // Opened while the main window takes no input, it takes none either.
  EnableWindow(hwnd, IsWindowEnabled(mainWindow));
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(windows_.back()->Pane());
}

bool PreviewWindows::PreTranslate(MSG& msg) {
  if (depth_ == 0) Sweep();
  if (windows_.empty() || msg.hwnd == nullptr) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (Find(root) == nullptr) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    DestroyWindow(root);
    return true;
  }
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
