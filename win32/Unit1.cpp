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
#include "archive/pattern.h"
#include "archive/io/utf8.h"
#include "win32/Accessible.h"
#include "win32/KeyInput.h"
#include "win32/Layout.h"
#include "win32/WindowObject.h"
#include "window/Dialogs.h"
#include "window/Form.h"
#include "window/Keys.h"
#include "window/RowMenu.h"

using lod::io::Narrow;
using lod::io::Widen;

namespace {

constexpr wchar_t kClassName[] = L"TForm1";
constexpr ULONGLONG kProgressFrameMs = 25;
// The tooltip control's tool for the archive path.
constexpr UINT_PTR kPathTip = 1;
// A selection that changes more rows than this repaints the list once.
constexpr std::size_t kRowsRepaintedOneByOne = 256;
// The timer that removes the folders of drags once they have been kept long
// enough; it is due when the oldest one is.
constexpr UINT_PTR kDragTimer = 1;
// The icon's accessible action, posted to the window.
constexpr UINT kIconAction = WM_APP + 1;

// The user's temporary folder, where drag folders go (UTF-8).
std::string TempFolder() {
  wchar_t base[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) throw lod::EInOutError(static_cast<int>(GetLastError()));
  return Narrow(base);
}

// A control's place in the window's client area.
RECT PlaceOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The pixels per inch of the screen, as the process sees it (it declares
// itself DPI-aware, so this is the real figure).
int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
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

std::wstring GetText(HWND h) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

TForm1::TForm1(HINSTANCE instance, Dialogs& dialogs)
    : instance_(instance), dpi_(ScreenDpi()), window_(*this, dialogs) {
  font_.reset(MakeFont(dpi_, false));
  bold_.reset(MakeFont(dpi_, true));
  const int iconSize = layout::Scale(form::ControlOf(form::kImage1).width, dpi_);
  icon_.reset(static_cast<HICON>(
      LoadImageW(instance_, L"MAINICON", IMAGE_ICON, iconSize, iconSize, 0)));
  smallIcon_.reset(static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0)));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance_;
  wc.hIcon = icon_.get();
  wc.hIconSm = smallIcon_.get();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // fails harmlessly when a window was made before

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
  // Drag folders that a killed window left behind go now; those of running
  // windows are held and stay.
  try {
    window::RemoveStaleDragFolders(TempFolder());
  } catch (const lod::EInOutError&) {
  }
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
    accessible::Name(control, a.name, form::kPressAction,
                     [form = hwnd_] { PostMessageW(form, kIconAction, 0, 0); });
  }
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
  CheckDlgButton(hwnd_, layout::kCheckBox1, BST_CHECKED);
  SendMessageW(Control(layout::kImage1), STM_SETICON, reinterpret_cast<WPARAM>(icon_.get()), 0);
  // The labels that show values fit their text from the start.
  SetLabel(layout::kLabel1, GetText(Control(layout::kLabel1)));
  SetLabel(layout::kLabel4, GetText(Control(layout::kLabel4)));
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
  const std::wstring text = cut ? GetText(label) : std::wstring();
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
  SetLabel(layout::kLabel1, GetText(Control(layout::kLabel1)));
  SetLabel(layout::kLabel4, GetText(Control(layout::kLabel4)));
  RECT bar{};
  GetClientRect(Control(layout::kProgressBar1), &bar);
  barWidth_ = bar.right;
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
  switch (header->code) {
    case LVN_GETDISPINFOW:
      OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(header)->item);
      return 0;
    case LVN_BEGINLABELEDITW:
      return FALSE;  // the first column may be edited in place
    case LVN_ENDLABELEDITW:
      return OnEndLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(header)->item) ? TRUE : FALSE;
    case NM_DBLCLK:
      window_.saveFile();
      return 0;
    case LVN_GETINFOTIPW:
      return OnInfoTip(reinterpret_cast<NMLVGETINFOTIPW*>(header));
    case LVN_BEGINDRAG:
      DragOut();
      return 0;
    case LVN_ODFINDITEMW:
      return OnFindItem(*reinterpret_cast<NMLVFINDITEMW*>(header));
  }
  return 0;
}

void TForm1::OnGetDispInfo(LVITEMW& item) {
  // The virtual list asks for the texts of the rows it draws.
  if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
  item.pszText[0] = L'\0';  // what shows if the text cannot be made
  const auto row = static_cast<std::size_t>(item.iItem);
  if (item.iSubItem == 0) {
    dispText_ = Widen(rowCaption(row));
  } else if (row < lod::LODCat.size()) {
    const lod::TLODCatRec rec = lod::LODCat[row];
    dispText_ = std::to_wstring(item.iSubItem == 1 ? rec.Position : rec.Size);
  } else {
    dispText_.clear();
  }
  lstrcpynW(item.pszText, dispText_.c_str(), item.cchTextMax);
}

bool TForm1::OnEndLabelEdit(const LVITEMW& item) {
  if (item.pszText == nullptr) return false;  // cancelled
  edited_[static_cast<std::size_t>(item.iItem)] = item.pszText;
  ListView_RedrawItems(list_, item.iItem, item.iItem);
  return true;
}

LRESULT TForm1::OnInfoTip(NMLVGETINFOTIPW* tip) {
  if (tip->pszText == nullptr || tip->cchTextMax <= 0) return 0;
  tip->pszText[0] = L'\0';
  if (tip->iItem < 0 || tip->iSubItem != 0) return 0;
  // The whole name, when the first column is too narrow for it (the list
  // leaves a margin on either side of a cell's text).
  const std::wstring caption = Widen(rowCaption(static_cast<std::size_t>(tip->iItem)));
  const int needed = ListView_GetStringWidth(list_, caption.c_str()) + layout::Scale(12, dpi_);
  if (needed > ListView_GetColumnWidth(list_, 0))
    lstrcpynW(tip->pszText, caption.c_str(), tip->cchTextMax);
  return 0;
}

void TForm1::DragOut() {
  std::vector<std::size_t> rows;
  for (int i = -1; (i = ListView_GetNextItem(list_, i, LVNI_SELECTED)) >= 0;)
    rows.push_back(static_cast<std::size_t>(i));
  if (rows.empty() || window_.walking()) return;
  // The files are written before the drag starts, into a folder of their
  // own, as the entries would be saved; a failure shows in the error box
  // and there is no drag.
  std::string folder;
  window_.run([&] { folder = dragFolders_.Make(TempFolder()); });
  if (folder.empty()) return;
  if (dragFolders_.size() == 1)
    SetTimer(hwnd_, kDragTimer, static_cast<UINT>(std::chrono::milliseconds(window::kDragFilesKept).count()),
             nullptr);
  const std::vector<std::string> files = window_.saveRows(rows, folder);
  if (files.empty()) {
    dragFolders_.Remove(folder);
    return;
  }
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
  if (id != kDragTimer) return;
  if (const auto due = dragFolders_.RemoveExpired())
    SetTimer(hwnd_, kDragTimer, static_cast<UINT>(due->count()), nullptr);
  else
    KillTimer(hwnd_, kDragTimer);
}

bool TForm1::PreTranslate(MSG& msg) {
  if (findDialog_ != nullptr && findDialog_->PreTranslate(msg)) return true;
  if (previews_.PreTranslate(msg)) return true;
  if (hwnd_ == nullptr || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  const keys::Place place = ListView_GetEditControl(list_) != nullptr ? keys::Place::kEditor
                            : msg.hwnd == list_                      ? keys::Place::kList
                                                                     : keys::Place::kControl;
  switch (keyinput::CommandOf(msg, place)) {
    case keys::Command::kFind:
      find();
      return true;
    case keys::Command::kAbout:
      window_.about();
      return true;
    case keys::Command::kPreview:
      window_.preview();
      return true;
    case keys::Command::kRename: {
      // The focused row when it is selected, else the first selected one.
      int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED | LVNI_SELECTED);
      if (row < 0) row = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
      if (row >= 0) ListView_EditLabel(list_, row);
      return true;
    }
    case keys::Command::kRowMenu:
      OnRowMenu({-1, -1});
      return true;
    default:
      break;
  }
  // The keys of the rows' menu coming up: the list does not see them, so it
  // makes no second menu of them.
  if (place == keys::Place::kList && (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) &&
      keys::CommandFor(place, keyinput::KeyOf(msg.wParam), keyinput::Held()) ==
          keys::Command::kRowMenu)
    return true;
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

std::vector<std::size_t> TForm1::selectedRows() const {
  std::vector<std::size_t> rows;
  for (int i = ListView_GetNextItem(list_, -1, LVNI_SELECTED); i >= 0;
       i = ListView_GetNextItem(list_, i, LVNI_SELECTED))
    rows.push_back(static_cast<std::size_t>(i));
  return rows;
}

void TForm1::setClipboardText(const std::string& text) {
  // Lines end in CR LF on the clipboard.
  std::wstring lines;
  for (const wchar_t c : Widen(text)) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  if (!OpenClipboard(hwnd_)) throw std::runtime_error("The clipboard is in use");
  struct Closer {
    ~Closer() { CloseClipboard(); }
  } closer;
  EmptyClipboard();
  const std::size_t bytes = (lines.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) throw std::bad_alloc();
  void* p = GlobalLock(memory);
  std::memcpy(p, lines.c_str(), bytes);
  GlobalUnlock(memory);
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    GlobalFree(memory);
    throw std::runtime_error("The clipboard took no text");
  }
}

void TForm1::OpenArchive(const std::string& path) { window_.openArchive(path); }

void TForm1::setTitle(const std::string& text) { SetWindowTextW(hwnd_, Widen(text).c_str()); }

void TForm1::setArchiveText(const std::string& text) { SetLabel(layout::kLabel1, Widen(text)); }

void TForm1::setCountText(const std::string& text) { SetLabel(layout::kLabel4, Widen(text)); }

void TForm1::clearRows() {
  rows_ = pendingRows_ = 0;
  edited_.clear();
  ListView_SetItemCountEx(list_, 0, 0);
}

void TForm1::appendRow(std::size_t) { ++pendingRows_; }

void TForm1::showRows() {
  if (pendingRows_ == 0) return;
  rows_ += pendingRows_;
  pendingRows_ = 0;
  // The list reads its rows from the catalog: it only learns their number.
  ListView_SetItemCountEx(list_, static_cast<int>(rows_), LVSICF_NOSCROLL);
}

std::size_t TForm1::selectedCount() const { return ListView_GetSelectedCount(list_); }

std::size_t TForm1::firstSelected() const {
  return static_cast<std::size_t>(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
}

std::string TForm1::rowCaption(std::size_t row) const {
  const auto edit = edited_.find(row);
  if (edit != edited_.end()) return Narrow(edit->second);
  if (row >= lod::LODCat.size()) return {};
  return lod::Cp1251ToUtf8(lod::LODCat[row].Name);
}

void TForm1::setProgressMaximum(int maximum) {
  maximum_ = maximum;
  RECT bar{};
  GetClientRect(Control(layout::kProgressBar1), &bar);
  barWidth_ = bar.right;
  SendMessageW(Control(layout::kProgressBar1), PBM_SETRANGE32, 0, maximum);
  sentPosition_ = -1;
}

void TForm1::setProgress(int position) {
  // A load sets the position once per record, and each message to the bar
  // costs a round trip to the window system (under wine, a few
  // milliseconds). The bar is told when its filled part has grown by a
  // pixel and a frame's time has passed, and of the last position always.
  position_ = position;
  const auto pixel = [&](int p) {
    return maximum_ > 0 ? static_cast<long long>(p) * barWidth_ / maximum_ : 0;
  };
  const ULONGLONG now = GetTickCount64();
  if (position >= maximum_ - 1 || sentPosition_ < 0 ||
      (pixel(position) != pixel(sentPosition_) && now - sentAt_ >= kProgressFrameMs)) {
    sentAt_ = now;
    flushProgress();
  }
}

void TForm1::flushProgress() {
  if (sentPosition_ == position_) return;
  sentPosition_ = position_;
  SendMessageW(Control(layout::kProgressBar1), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TForm1::showProgress(bool shown) {
  flushProgress();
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
  flushProgress();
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

// Find.

std::optional<std::size_t> TForm1::currentRow() const {
  const int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void TForm1::selectRows(const std::vector<std::size_t>& rows, std::size_t current) {
  // A selection of many separate rows is one message to the list per row.
  // They go to the list's own procedure, past the subclasses that name it
  // for a screen reader and keep its focus shown, which answer none of
  // them: each message through a subclass looks up the window's property,
  // and under wine that is a round trip to the server. The list itself
  // still tells the window and a screen reader of each change.
  const auto listProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(list_, GCLP_WNDPROC));
  const auto setSelected = [&](int row, bool selected) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    CallWindowProcW(listProc, list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                    reinterpret_cast<LPARAM>(&item));
  };
  // The list repaints each row whose state changes (under wine a round trip
  // to the server a row); past a few hundred rows it is told to hold off
  // and repaints once, which costs it more than a few rows would.
  const std::size_t before = ListView_GetSelectedCount(list_);
  const bool oneRepaint = before + rows.size() > kRowsRepaintedOneByOne;
  if (oneRepaint) SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  if (rows.size() == rows_) {
    setSelected(-1, true);
  } else {
    // The rows selected now are let go one by one unless they are most of
    // the list: the list answers "every row" by going through every row,
    // which costs as much as letting go of a quarter of them one by one.
    if (before > rows_ / 4) {
      setSelected(-1, false);
    } else {
      for (int row = static_cast<int>(CallWindowProcW(listProc, list_, LVM_GETNEXTITEM,
                                                      static_cast<WPARAM>(-1), LVNI_SELECTED));
           row >= 0; row = static_cast<int>(CallWindowProcW(listProc, list_, LVM_GETNEXTITEM,
                                                            static_cast<WPARAM>(row), LVNI_SELECTED)))
        setSelected(row, false);
    }
    for (const std::size_t row : rows) setSelected(static_cast<int>(row), true);
  }
  if (oneRepaint) {
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, FALSE);
  }
  ListView_SetItemState(list_, static_cast<int>(current), LVIS_FOCUSED, LVIS_FOCUSED);
  ListView_SetSelectionMark(list_, static_cast<int>(current));
  ListView_EnsureVisible(list_, static_cast<int>(current), FALSE);
}

void TForm1::focusList() {
  SetActiveWindow(hwnd_);
  SetFocus(list_);
}

void TForm1::showFind() {
  if (findDialog_ == nullptr) {
    findDialog_ = std::make_unique<FindDialog>(instance_, hwnd_, font_.get(), dpi_,
                                               window::GuardedFindActions(window_, find_));
  }
  findDialog_->ShowAndFocus();
}

LRESULT TForm1::OnFindItem(const NMLVFINDITEMW& find) const {
  const LVFINDINFOW& info = find.lvfi;
  if ((info.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || info.psz == nullptr || rows_ == 0) return -1;
  std::u32string typed;
  try {
    typed = lod::Folded(Narrow(info.psz));
  } catch (const lod::EInOutError&) {
    return -1;  // not valid UTF-16: no name starts with it
  }
  const bool prefix = (info.flags & LVFI_PARTIAL) != 0;
  const std::size_t start = find.iStart < 0 ? 0 : std::min<std::size_t>(find.iStart, rows_);
  for (std::size_t k = 0; k < rows_; ++k) {
    if (start + k >= rows_ && (info.flags & LVFI_WRAP) == 0) break;
    const std::size_t row = (start + k) % rows_;
    const std::u32string name = lod::Folded(rowCaption(row));
    if (prefix ? name.compare(0, typed.size(), typed) == 0 : name == typed)
      return static_cast<LRESULT>(row);
  }
  return -1;
}
