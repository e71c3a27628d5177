#include "win32/Unit1.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/io/utf8.h"
#include "win32/Accessible.h"
#include "win32/Clipboard.h"
#include "win32/KeyInput.h"
#include "win32/Layout.h"
#include "win32/WindowObject.h"
#include "window/Dialogs.h"
#include "window/FindForm.h"
#include "window/Form.h"
#include "window/Keys.h"
#include "window/RowMenu.h"
#include "window/TypeAhead.h"

using lod::io::Narrow;
using lod::io::Widen;

namespace {

constexpr wchar_t kClassName[] = L"TForm1";
// The tooltip control's tool for the archive path.
constexpr UINT_PTR kPathTip = 1;
// The timer that removes the folders of drags once they have been kept long
// enough; it is due when the oldest one is.
constexpr UINT_PTR kDragTimer = 1;
// The icon's accessible action, posted to the window.
constexpr UINT kIconAction = WM_APP + 1;

// A control's place in the window's client area.
RECT PlaceOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

// "MS Sans Serif" where it exists with Cyrillic letters, else the system's
// dialog font.
std::wstring FontFace() {
  LOGFONTW probe{};
  probe.lfCharSet = RUSSIAN_CHARSET;
  const std::wstring family = Widen(form::kFontFamily);
  lstrcpynW(probe.lfFaceName, family.c_str(), LF_FACESIZE);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &probe, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  if (found) return family;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfMessageFont.lfFaceName;
}

HFONT MakeFont(int dpi, bool bold) {
  return CreateFontW(layout::Scale(-form::kFontPixels, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                     FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, FontFace().c_str());
}

}  // namespace

TForm1::TForm1(HINSTANCE instance, window::Dialogs& dialogs)
    : instance_(instance), dpi_(ScreenDpi()), window_(*this, dialogs) {
  font_.reset(MakeFont(dpi_, false));
  bold_.reset(MakeFont(dpi_, true));
  const int iconSize = layout::Scale(form::ControlOf(form::kImage1).width, dpi_);
  icon_.reset(static_cast<HICON>(
      LoadImageW(instance_, L"MAINICON", IMAGE_ICON, iconSize, iconSize, 0)));
  smallIcon_.reset(static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0)));

  RegisterWindowClass(instance_, kClassName, Proc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), 0,
                      icon_.get(), smallIcon_.get());

  RECT frame{0, 0, layout::Scale(form::kClientWidth, dpi_),
             layout::Scale(form::kClientHeight, dpi_)};
  AdjustWindowRectEx(&frame, layout::kStyle, FALSE, 0);
  CreateWindowExW(0, kClassName, Widen(form::kCaption).c_str(), layout::kStyle,
                  layout::Scale(form::kLeft, dpi_), layout::Scale(form::kTop, dpi_),
                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance_,
                  this);
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.get()));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
  CreateControls();
  DragAcceptFiles(hwnd_, TRUE);
}

TForm1::~TForm1() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void TForm1::CreateControls() {
  for (const form::Control& c : form::kControls) {
    const layout::WindowClass cls = layout::ClassOf(c.kind);
    HWND h = CreateWindowExW(cls.exStyle, cls.name, Widen(c.text).c_str(), layout::StyleOf(c),
                             layout::Scale(c.left, dpi_), layout::Scale(c.top, dpi_),
                             layout::Scale(c.width, dpi_), layout::Scale(c.height, dpi_), hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout::IdOf(c.id))),
                             instance_, nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(c.bold ? bold_.get() : font_.get()), FALSE);
  }
  list_ = Control(layout::kListView1);
  entries_.Attach(list_);
  progress_.Attach(Control(layout::kProgressBar1));
  // LVS_EX_INFOTIP: the list asks for the tip of a row (a cut name).
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
  accessible::AlwaysShowFocus(list_);
  // Names for a screen reader; the icon's action opens About as a
  // double-click does, posted, so the reader's call returns first.
  for (const form::AccessibleName& a : form::kAccessibleNames) {
    HWND control = Control(layout::IdOf(a.id));
    if (a.id != form::kImage1) {
      accessible::Name(control, a.name);
      continue;
    }
    accessible::Name(control, a.name, form::kPressAction, form::kPressKey,
                     [form = hwnd_] { PostMessageW(form, kIconAction, 0, 0); });
  }
  // A value is read under the bold label that names it.
  for (const form::LabelFor& l : form::kLabelsFor)
    accessible::LabelledBy(Control(layout::IdOf(l.value)), Control(layout::IdOf(l.label)));
  // The window's own tip: the archive path, where the icon or the window's
  // edge hides its end. The label lets the mouse through to the window, so
  // the tool is a place on the window. The window hands the tip its mouse
  // messages itself (OnMessage): a tip that subclasses the window would put
  // a look-up of the window's property in front of every message the window
  // gets, each of the list's notifications included, and under wine that
  // look-up is a round trip to the server.
  tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = hwnd_;
  tool.uId = kPathTip;
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, layout::Scale(600, dpi_));
  int index = 0;
  for (const form::Column& c : form::kColumns) {
    std::wstring caption = Widen(c.caption);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    column.cx = layout::Scale(c.width, dpi_);
    column.pszText = caption.data();
    ListView_InsertColumn(list_, index++, &column);
  }
  SendMessageW(Control(layout::kProgressBar1), PBM_SETRANGE32, 0, form::kProgressMaximum);
  CheckDlgButton(hwnd_, layout::kCheckBox1, form::kUnpackAtStart ? BST_CHECKED : BST_UNCHECKED);
  SendMessageW(Control(layout::kImage1), STM_SETICON, reinterpret_cast<WPARAM>(icon_.get()), 0);
  // The labels that show values fit their text from the start.
  SetLabel(layout::kLabel1, WindowText(Control(layout::kLabel1)));
  SetLabel(layout::kLabel4, WindowText(Control(layout::kLabel4)));
  lastFocus_ = list_;
  SetFocus(list_);
}

void TForm1::SetLabel(int id, const std::wstring& text) {
  HWND label = Control(id);
  SetWindowTextW(label, text.c_str());
  // The label grows and shrinks with its text.
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, font_.get());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  SetWindowPos(label, nullptr, 0, 0, size.cx, layout::Scale(form::kLabelHeight, dpi_),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(label, nullptr, TRUE);
  if (id == layout::kLabel1) UpdatePathTip();
}

void TForm1::UpdatePathTip() {
  if (tips_ == nullptr) return;
  HWND label = Control(layout::kLabel1);
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = hwnd_;
  tool.uId = kPathTip;
  tool.rect = PlaceOf(label);
  SendMessageW(tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  // The whole path shows as the tip when the icon or the edge covers its end.
  RECT client{};
  GetClientRect(hwnd_, &client);
  const bool cut = tool.rect.right >= PlaceOf(Control(layout::kImage1)).left ||
                   tool.rect.right > client.right;
  const std::wstring text = cut ? WindowText(label) : std::wstring();
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::PlaceControls() {
  for (const form::Control& c : form::kControls) {
    HWND h = Control(layout::IdOf(c.id));
    SetWindowPos(h, nullptr, layout::Scale(c.left, dpi_), layout::Scale(c.top, dpi_),
                 layout::Scale(c.width, dpi_), layout::Scale(c.height, dpi_),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(c.bold ? bold_.get() : font_.get()), TRUE);
  }
}

void TForm1::OnDpiChanged(int dpi, const RECT& suggested) {
  if (dpi <= 0 || dpi == dpi_) {
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  const int old = dpi_;
  dpi_ = dpi;
  // The old fonts and icon go only when no control uses them any more.
  FontHandle oldFont = std::move(font_), oldBold = std::move(bold_);
  font_.reset(MakeFont(dpi_, false));
  bold_.reset(MakeFont(dpi_, true));
  PlaceControls();
  if (findDialog_ != nullptr) findDialog_->Rescale(font_.get(), dpi_);
  // Columns keep the widths the user gave them, in the new pixels.
  for (int i = 0; i < static_cast<int>(std::size(form::kColumns)); ++i)
    ListView_SetColumnWidth(list_, i, MulDiv(ListView_GetColumnWidth(list_, i), dpi_, old));
  const int iconSize = layout::Scale(form::ControlOf(form::kImage1).width, dpi_);
  IconHandle icon(static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON, iconSize, iconSize, 0)));
  if (icon) {
    SendMessageW(Control(layout::kImage1), STM_SETICON, reinterpret_cast<WPARAM>(icon.get()), 0);
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.get()));
    SetClassLongPtrW(hwnd_, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon.get()));
    icon_.swap(icon);
  }
  SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, layout::Scale(600, dpi_));
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The labels that fit their text, and the bar's width in pixels.
  SetLabel(layout::kLabel1, WindowText(Control(layout::kLabel1)));
  SetLabel(layout::kLabel4, WindowText(Control(layout::kLabel4)));
  progress_.Resized();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT CALLBACK TForm1::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* form = WindowObject(hwnd, msg, lp, &TForm1::hwnd_);
  if (form == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  // An exception must not unwind through the system's code that called us:
  // each message runs as a command of the behaviour, whose wrapper shows a
  // failure in the error box. The command holds one reference, which
  // std::function keeps without allocating.
  struct Message {
    TForm1* form;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT result;
  } m{form, msg, wp, lp, 0};
  form->window_.run([&m] { m.result = m.form->OnMessage(m.msg, m.wp, m.lp); });
  return m.result;
}

LRESULT TForm1::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = hwnd_;
  switch (msg) {
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lp));
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wp) != WA_INACTIVE);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_DPICHANGED:
      // Moved to a screen of another scale: the new size comes with it.
      OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_TIMER:
      OnTimer(wp);
      return 0;
    case WM_ENABLE:
      // A modal dialog of this window disables it; the find dialog and the
      // previews take no input either while it is open.
      if (findDialog_ != nullptr) EnableWindow(findDialog_->Handle(), wp != 0);
      previews_.EnableAll(wp != FALSE);
      return 0;
    case kIconAction:
      // The icon's action, posted by a screen reader's call; while a modal
      // box has disabled the window it comes to nothing, as a double-click
      // on the icon would.
      if (IsWindowEnabled(hwnd_)) window_.about();
      return 0;
    case WM_CONTEXTMENU:
      // A right click on the list; its in-place editor answers its own.
      if (reinterpret_cast<HWND>(wp) != list_) break;
      OnRowMenu({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      if (tips_ != nullptr) {
        MSG relayed{hwnd, msg, wp, lp, 0, {}};
        SendMessageW(tips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
      }
      break;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void TForm1::OnClose() {
  // A quit request like "Выход"; during Save all the window stays until the
  // walk has ended.
  window_.close();
}

void TForm1::OnActivate(bool active) {
  // Focus goes back to the control that had it when the window was left:
  // after a dialog, after switching windows.
  if (!active) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hwnd_, focus)) lastFocus_ = focus;
    return;
  }
  SetFocus(lastFocus_ != nullptr && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_) &&
                   IsWindowEnabled(lastFocus_)
               ? lastFocus_
               : list_);
}

void TForm1::OnDropFiles(HDROP drop) {
  std::wstring path;
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
    path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
  }
  DragFinish(drop);
  if (!path.empty()) window_.openArchive(Narrow(path));
}

void TForm1::OnCommand(int id, int code) {
  if (id == layout::kImage1) {
    if (code == STN_DBLCLK) window_.about();
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case layout::kButton1:
      window_.openFile();
      break;
    case layout::kButton2:
      window_.saveFile();
      break;
    case layout::kButton3:
      window_.exit();
      break;
    case layout::kButton4:
      window_.saveAll();
      break;
  }
}

LRESULT TForm1::OnNotify(NMHDR* header) {
  if (header->hwndFrom != list_) return 0;
  LRESULT result = 0;
  if (entries_.OnNotify(header, dpi_, result)) return result;
  switch (header->code) {
    case NM_DBLCLK:
      window_.saveFile();
      return 0;
    case LVN_BEGINDRAG:
      DragOut();
      return 0;
  }
  return 0;
}

void TForm1::DragOut() {
  const std::vector<std::string> files = window_.dragRows();
  if (files.empty()) return;
  std::vector<std::wstring> paths;
  for (const std::string& f : files) paths.push_back(Widen(f));
  IDataObject* data = MakeFileDropData(paths);
  // The rows are not dropped back on the window as an archive to open.
  DragAcceptFiles(hwnd_, FALSE);
  if (onDragOut)
    onDragOut(data);
  else
    RunFileDrag(data);
  DragAcceptFiles(hwnd_, !window_.walking());
  data->Release();
}

void TForm1::OnTimer(UINT_PTR id) {
  if (id == kDragTimer) window_.dragTimerDue();
}

void TForm1::setDragTimer(std::optional<std::chrono::milliseconds> due) {
  // A window's timer repeats: each time it is due it is set again or
  // stopped.
  if (due)
    SetTimer(hwnd_, kDragTimer, static_cast<UINT>(std::max<long long>(due->count(), USER_TIMER_MINIMUM)),
             nullptr);
  else
    KillTimer(hwnd_, kDragTimer);
}

bool TForm1::PreTranslate(MSG& msg) {
  if (OtherWindowKey(msg)) return true;
  if (findDialog_ != nullptr && findDialog_->PreTranslate(msg)) return true;
  if (previews_.PreTranslate(msg)) return true;
  if (hwnd_ == nullptr || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  const keys::Place place = ListView_GetEditControl(list_) != nullptr ? keys::Place::kEditor
                            : msg.hwnd == list_                      ? keys::Place::kList
                                                                     : keys::Place::kControl;
  if (window_.keyCommand(keyinput::CommandOf(msg, place))) return true;
  // The keys of the rows' menu coming up: the list does not see them, so it
  // makes no second menu of them.
  if (place == keys::Place::kList && (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) &&
      keys::CommandFor(place, keyinput::KeyOf(msg.wParam), keyinput::Held()) ==
          keys::Command::kRowMenu)
    return true;
  // A letter typed in the list goes to the list's own search; wherever it
  // moved, with whatever held, the row it found ends selected alone.
  if (place == keys::Place::kList && msg.message == WM_CHAR && msg.wParam >= L' ' && msg.wParam != 0x7F) {
    entries_.TakeFound();
    DispatchMessageW(&msg);
    if (const std::optional<std::size_t> row = entries_.TakeFound()) window::TypeAheadLanded(*this, *row);
    return true;
  }
  if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
    HWND target = msg.hwnd;
    HWND editor = ListView_GetEditControl(list_);
    const bool inEditor = editor != nullptr && target == editor;
    if (msg.wParam == VK_ESCAPE) {
      // Esc reaches form_key before any control. The question may close
      // the list's editor (it loses the focus); the key then goes no
      // further. In the editor that is still open it cancels the edit.
      char key = window::kEsc;
      window_.formKey(key);
      return !(inEditor && IsWindow(target) && ListView_GetEditControl(list_) == target);
    }
    if (inEditor) return false;  // Enter ends the edit
    char key = window::kEnter;
    window_.formKey(key);
    if (target == list_) {
      window_.listKey(key);
    } else if (layout::PressedByEnter(GetDlgCtrlID(target))) {
      // Enter presses the button that has the focus; no button is the
      // window's default button.
      SendMessageW(target, BM_CLICK, 0, 0);
    }
    return true;
  }
  // Tab and Shift+Tab move through the controls.
  return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

void TForm1::OnRowMenu(POINT at) {
  if (ListView_GetEditControl(list_) != nullptr) return;
  if (at.x == -1 && at.y == -1) {
    // From a key: below the left end of the focused row where it shows,
    // else at the list's top left corner.
    RECT row{}, shown{};
    GetClientRect(list_, &shown);
    const int focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    RECT overlap{};
    if (focused >= 0 && ListView_GetItemRect(list_, focused, &row, LVIR_LABEL) &&
        IntersectRect(&overlap, &row, &shown))
      at = {row.left, row.bottom};
    else
      at = {shown.left, shown.top};
    ClientToScreen(list_, &at);
  }
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const bool selected = ListView_GetSelectedCount(list_) > 0;
  UINT id = 1;
  for (const window::RowMenuItem& item : window::kRowMenu) {
    const UINT grey = item.needsSelection && !selected ? MF_GRAYED : 0;
    AppendMenuW(menu, MF_STRING | grey, id++, Widen(item.text).c_str());
  }
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0,
                     hwnd_, nullptr));
  DestroyMenu(menu);
  if (chosen == 0 || chosen > std::size(window::kRowMenu)) return;
  window_.rowCommand(window::kRowMenu[chosen - 1].command);
}

std::vector<std::size_t> TForm1::selectedRows() const { return entries_.SelectedRows(); }

void TForm1::setClipboardText(const std::string& text) { clipboard::PutText(hwnd_, text); }

void TForm1::OpenArchive(const std::string& path) { window_.openArchive(path); }

void TForm1::setTitle(const std::string& text) { SetWindowTextW(hwnd_, Widen(text).c_str()); }

void TForm1::setArchiveText(const std::string& text) { SetLabel(layout::kLabel1, Widen(text)); }

void TForm1::setCountText(const std::string& text) { SetLabel(layout::kLabel4, Widen(text)); }

void TForm1::clearRows() { entries_.Clear(); }
void TForm1::appendRow(std::size_t) { entries_.Append(); }
void TForm1::showRows() { entries_.Show(); }
std::size_t TForm1::selectedCount() const { return entries_.SelectedCount(); }
std::size_t TForm1::firstSelected() const { return entries_.FirstSelected(); }
std::string TForm1::rowCaption(std::size_t row) const { return entries_.Caption(row); }

void TForm1::setProgressMaximum(int maximum) { progress_.SetMaximum(maximum); }
void TForm1::setProgress(int position) { progress_.SetPosition(position); }

void TForm1::showProgress(bool shown) {
  progress_.Flush();
  ShowWindow(Control(layout::kProgressBar1), shown ? SW_SHOWNA : SW_HIDE);
}

bool TForm1::unpack() const { return IsDlgButtonChecked(hwnd_, layout::kCheckBox1) == BST_CHECKED; }

void TForm1::setWalking(bool walking) {
  HWND open = Control(layout::kButton1), saveAll = Control(layout::kButton4);
  // A control that is disabled while it has the focus leaves it to nobody,
  // and then no key reaches the window (not even Esc, which asks to quit
  // during the walk). The next enabled control takes the focus for the
  // walk, and the one that had it gets it back afterwards.
  const bool active = GetActiveWindow() == hwnd_;
  HWND had = active ? GetFocus() : lastFocus_;
  if (!walking) {
    EnableWindow(open, TRUE);
    EnableWindow(saveAll, TRUE);
    if (walkFocus_ != nullptr && (had == walkStandIn_ || had == nullptr)) {
      if (active)
        SetFocus(walkFocus_);
      else
        lastFocus_ = walkFocus_;
    }
    walkFocus_ = walkStandIn_ = nullptr;
  } else {
    EnableWindow(open, FALSE);
    EnableWindow(saveAll, FALSE);
    if (had == open || had == saveAll) {
      walkFocus_ = had;
      walkStandIn_ = GetNextDlgTabItem(hwnd_, had, FALSE);
      if (active)
        SetFocus(walkStandIn_);
      else
        lastFocus_ = walkStandIn_;
    }
  }
  DragAcceptFiles(hwnd_, !walking);
}

void TForm1::pumpEvents() {
  progress_.Flush();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
      return;
    }
    if (!PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void TForm1::showPreview(window::Preview&& preview) {
  previews_.Open(std::move(preview), hwnd_, dpi_);
}

void TForm1::closePreview() { previews_.Close(); }

bool TForm1::editingName() const { return ListView_GetEditControl(list_) != nullptr; }

void TForm1::quit() {
  if (onQuit)
    onQuit();
  else
    PostQuitMessage(0);
}

int RunMessageLoop(TForm1& form) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!form.PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

bool TForm1::OtherWindowKey(const MSG& msg) {
  if (msg.hwnd == nullptr || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) return false;
  const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  keys::Place place = keys::Place::kPreview;
  if (findDialog_ != nullptr && root == findDialog_->Handle())
    place = msg.hwnd == findDialog_->Control(findform::kName) ? keys::Place::kFindName : keys::Place::kFind;
  else if (previews_.Find(root) == nullptr)
    return false;
  if (keyinput::CommandOf(msg, place) != keys::Command::kAbout) return false;
  window_.about();
  return true;
}

// Find.

std::optional<std::size_t> TForm1::currentRow() const { return entries_.CurrentRow(); }

void TForm1::selectRows(const std::vector<std::size_t>& rows, std::size_t current) {
  entries_.SelectRows(rows, current);
}

void TForm1::focusList() {
  SetActiveWindow(hwnd_);
  SetFocus(list_);
}

void TForm1::editName(std::size_t row) { ListView_EditLabel(list_, static_cast<int>(row)); }

void TForm1::showRowMenuFromKey() { OnRowMenu({-1, -1}); }

void TForm1::showFind() {
  if (findDialog_ == nullptr) {
    findDialog_ = std::make_unique<FindDialog>(instance_, hwnd_, font_.get(), dpi_, window_.findActions());
  }
  findDialog_->ShowAndFocus();
}
