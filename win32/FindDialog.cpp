#include "win32/FindDialog.h"

#include "archive/errors.h"
#include "archive/io/utf8.h"
#include "win32/Handles.h"
#include "win32/KeyInput.h"
#include "win32/Placing.h"
#include "win32/Layout.h"
#include "win32/WindowObject.h"
#include "window/FindForm.h"

using lod::io::Narrow;
using lod::io::Widen;

namespace {

constexpr wchar_t kClassName[] = L"ZorvikFind";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

}  // namespace

int FindDialog::ControlId(int id) {
  // Enter in a dialog is IDOK and Esc IDCANCEL: "Далее" and "Закрыть".
  switch (id) {
    case findform::kNext:
      return IDOK;
    case findform::kClose:
      return IDCANCEL;
    default:
      return 100 + id;
  }
}

FindDialog::FindDialog(HINSTANCE instance, HWND owner, HFONT font, int dpi, Actions actions)
    : actions_(std::move(actions)) {
  RegisterWindowClass(instance, kClassName, Proc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));

  CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClassName,
                  Widen(findform::kTitle).c_str(), kStyle, 0, 0, 0, 0, owner, nullptr, instance, this);
  for (const findform::Control& c : findform::kControls) {
    const wchar_t* cls = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    switch (c.kind) {
      case findform::Kind::kEdit:
        cls = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        exStyle = WS_EX_CLIENTEDGE;
        break;
      case findform::Kind::kLabel:
        // The field's label underlines its Alt+letter; the status shows
        // names, '&' and all.
        style |= SS_LEFT | (c.id == findform::kStatus ? SS_NOPREFIX : 0);
        break;
      case findform::Kind::kButton:
        cls = L"BUTTON";
        style |= WS_TABSTOP | (c.id == findform::kNext ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
    }
    CreateWindowExW(exStyle, cls, Widen(c.text).c_str(), style, 0, 0, 0, 0, hwnd_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(c.id))), instance,
                    nullptr);
  }
  Rescale(font, dpi);
  // Beside the main window, once: after that it opens where it was left.
  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  const window::ScreenSize size{static_cast<int>(frame.right - frame.left),
                                static_cast<int>(frame.bottom - frame.top)};
  placing::Beside(hwnd_, owner, size, size);
  // A modal dialog of the main window disables it; this one goes with it.
  EnableWindow(hwnd_, IsWindowEnabled(owner));
}

void FindDialog::Rescale(HFONT font, int dpi) {
  RECT frame{0, 0, layout::Scale(findform::kClientWidth, dpi),
             layout::Scale(findform::kClientHeight, dpi)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_DLGMODALFRAME);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const findform::Control& c : findform::kControls) {
    HWND w = Control(c.id);
    MoveWindow(w, layout::Scale(c.left, dpi), layout::Scale(c.top, dpi), layout::Scale(c.width, dpi),
               layout::Scale(c.height, dpi), TRUE);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

FindDialog::~FindDialog() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

void FindDialog::ShowAndFocus() {
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  HWND name = Control(findform::kName);
  SetFocus(name);
  SendMessageW(name, EM_SETSEL, 0, -1);
}

bool FindDialog::PreTranslate(MSG& msg) {
  if (hwnd_ == nullptr || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  // Enter presses the button that has the focus, as in the window; from the
  // field the dialog makes it "Далее".
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN &&
      (msg.hwnd == Control(findform::kPrevious) || msg.hwnd == Control(findform::kSelectAll) ||
       msg.hwnd == Control(findform::kClose))) {
    SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
    return true;
  }
  // Shift+Enter in the field is "Назад" alone: the dialog manager would
  // take it as Enter and press "Далее" too.
  if (msg.hwnd == Control(findform::kName) &&
      keyinput::CommandOf(msg, keys::Place::kFindName) == keys::Command::kFindPrevious) {
    SendMessageW(Control(findform::kPrevious), BM_CLICK, 0, 0);
    return true;
  }
  if (msg.message == WM_SYSCHAR && PressMnemonic(static_cast<wchar_t>(msg.wParam))) return true;
  return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

bool FindDialog::PressMnemonic(wchar_t typed) {
  // The dialog manager does this too, but wine's compares a Cyrillic
  // letter as typed (small) with the caption's (capital) in their own case.
  // Upper-cased as the system does it, either way.
  const auto upper = [](wchar_t c) {
    return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
  };
  for (const findform::Control& c : findform::kControls) {
    const std::wstring text = Widen(c.text);
    const std::size_t amp = text.find(L'&');
    if (amp == std::wstring::npos || amp + 1 >= text.size() || upper(text[amp + 1]) != upper(typed)) continue;
    HWND control = Control(c.id);
    if (!IsWindowEnabled(control)) return false;
    if (c.kind == findform::Kind::kButton) {
      SendMessageW(control, BM_CLICK, 0, 0);
    } else {
      // A label's key goes to the control it names, the next one.
      HWND named = GetNextDlgTabItem(hwnd_, control, FALSE);
      SetFocus(named);
      SendMessageW(named, EM_SETSEL, 0, -1);
    }
    return true;
  }
  return false;
}

LRESULT CALLBACK FindDialog::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = WindowObject(hwnd, msg, lp, &FindDialog::hwnd_);
  return self != nullptr ? self->OnMessage(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT FindDialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wp) != BN_CLICKED) break;
      if (LOWORD(wp) == IDOK) Answer(actions_.next);
      if (LOWORD(wp) == ControlId(findform::kPrevious)) Answer(actions_.previous);
      if (LOWORD(wp) == ControlId(findform::kSelectAll)) Answer(actions_.selectAll);
      if (LOWORD(wp) == IDCANCEL) Close();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ACTIVATE:
      // The focus comes back to the control that had it.
      if (LOWORD(wp) == WA_INACTIVE) {
        lastFocus_ = GetFocus();
      } else if (lastFocus_ != nullptr && IsChild(hwnd_, lastFocus_)) {
        SetFocus(lastFocus_);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void FindDialog::Answer(const std::function<std::string(const std::string&)>& action) {
  const std::wstring text = WindowText(Control(findform::kName));
  std::string said;
  try {
    said = action(Narrow(text));
  } catch (const lod::EInOutError&) {
    return;  // a lone surrogate typed in the field: no text to find
  }
  SetWindowTextW(Control(findform::kStatus), Widen(said).c_str());
}

void FindDialog::Close() {
  ShowWindow(hwnd_, SW_HIDE);
  if (actions_.closed) actions_.closed();
}
