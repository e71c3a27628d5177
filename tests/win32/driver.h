// Driving the Win32 face as a user does: keys typed through the system's
// input queue (so they reach whichever control has the focus, or nobody),
// mouse clicks posted to a control, the program's own message loop pumped,
// and stand-in dialogs that are real modal windows, owned by the form, which
// take the focus while they are open and are answered by a typed key.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/io/utf8.h"
#include "win32/Unit1.h"
#include "window/Dialogs.h"

namespace win32test {

using lod::io::Widen;

// The common controls as the program registers them, and the tooltips.
inline void InitControls() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
}

// One key pressed and let go, as the keyboard would send it.
inline void Key(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// A key pressed and let go while `modifier` (VK_CONTROL, VK_SHIFT) is held.
inline void KeyWith(WORD modifier, WORD vk) {
  INPUT in[4] = {};
  for (INPUT& i : in) i.type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[3].ki.wVk = modifier;
  in[1].ki.wVk = in[2].ki.wVk = vk;
  in[2].ki.dwFlags = in[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, in, sizeof(INPUT));
}

// Text typed character by character.
inline void Type(const std::wstring& text) {
  for (const wchar_t c : text) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wScan = in[1].ki.wScan = c;
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
  }
}

// The middle of `control`, as a mouse message carries it.
inline LPARAM Middle(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  return MAKELPARAM(r.right / 2, r.bottom / 2);
}

// A left click in the middle of `control`, posted as the mouse would.
inline void Click(HWND control) {
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, Middle(control));
  PostMessageW(control, WM_LBUTTONUP, 0, Middle(control));
}

inline void DoubleClick(HWND control) {
  Click(control);
  PostMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, Middle(control));
  PostMessageW(control, WM_LBUTTONUP, 0, Middle(control));
}

// The program's message loop (every message through PreTranslate), run
// until nothing has come for `idleMs`.
inline void Pump(TForm1& form, DWORD idleMs = 80) {
  ULONGLONG last = GetTickCount64();
  for (;;) {
    MSG msg;
    bool any = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (!form.PreTranslate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (any)
      last = GetTickCount64();
    else if (GetTickCount64() - last > idleMs)
      return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// A dialog template in memory: a caption and push buttons in a row, the
// first one the default.
class Template {
 public:
  Template(const std::wstring& caption, const std::vector<std::pair<int, std::wstring>>& buttons) {
    DLGTEMPLATE head{};
    head.style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    head.cdit = static_cast<WORD>(buttons.size());
    head.cx = static_cast<short>(10 + 55 * buttons.size());
    head.cy = 40;
    Put(&head, sizeof head);
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(caption);
    short x = 5;
    bool first = true;
    for (const auto& [id, text] : buttons) {
      Align();
      DLGITEMTEMPLATE item{};
      item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (first ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
      item.x = x;
      item.y = 20;
      item.cx = 50;
      item.cy = 14;
      item.id = static_cast<WORD>(id);
      Put(&item, sizeof item);
      Word(0xFFFF);
      Word(0x0080);  // a button
      Text(text);
      Word(0);  // no creation data
      x = static_cast<short>(x + 55);
      first = false;
    }
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

 private:
  void Put(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Word(WORD w) { Put(&w, sizeof w); }
  void Text(const std::wstring& s) { Put(s.c_str(), (s.size() + 1) * sizeof(wchar_t)); }
  void Align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  std::vector<unsigned char> bytes_;
};

// Every dialog of the window as a real modal window. Each one, once shown,
// is answered by the next key of `keys` (Esc when none is left): Enter
// presses the default button (OK, Yes), Esc the cancel button (Cancel, No).
class ModalDialogs : public window::Dialogs {
 public:
  void setOwner(HWND owner) { owner_ = owner; }

  std::deque<WORD> keys;
  // What an accepted dialog returns.
  std::string openPath, savePath, picturePath, folder;
  // "open", "save:<name>", "png:<name>", "dir", "message:<text>", "confirm:<text>",
  // "about", "error:<text>".
  std::vector<std::string> log;
  // Called when a dialog has been answered and has closed, before its
  // result goes back to the window.
  std::function<void(const std::string&)> afterClose;
  // Called while a dialog is open, with the control that has the focus.
  std::function<void(const std::string&, HWND focus)> whileOpen;

  std::optional<std::string> openFile() override {
    if (Run("open", {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}}) != IDOK) return std::nullopt;
    return openPath;
  }
  std::optional<std::string> saveFile(const std::string& name) override {
    if (Run("save:" + name, {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}}) != IDOK) return std::nullopt;
    return savePath;
  }
  std::optional<std::string> savePicture(const std::string& name) override {
    if (Run("png:" + name, {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}}) != IDOK) return std::nullopt;
    return picturePath;
  }
  std::string selectDir(const std::string&) override {
    return Run("dir", {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}}) == IDOK ? folder : std::string();
  }
  void message(const std::string& text) override { Run("message:" + text, {{IDOK, L"OK"}}); }
  bool confirm(const std::string& text) override {
    return Run("confirm:" + text, {{IDYES, L"&Yes"}, {IDCANCEL, L"&No"}}) == IDYES;
  }
  void about(const std::string&, const std::string&) override { Run("about", {{IDOK, L"OK"}}); }
  void errorBox(const std::string&, const std::string& text) override {
    Run("error:" + text, {{IDOK, L"OK"}});
  }

 private:
  static constexpr UINT kAnswer = WM_APP + 1;

  INT_PTR Run(const std::string& what, const std::vector<std::pair<int, std::wstring>>& buttons) {
    log.push_back(what);
    current_ = what;
    const Template t(Widen(what), buttons);
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner_, Proc, reinterpret_cast<LPARAM>(this));
    if (afterClose) afterClose(what);
    return result;
  }

  static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<ModalDialogs*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
      case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lp);
        // Answered once it shows and has the focus.
        PostMessageW(dialog, kAnswer, 0, 0);
        return TRUE;
      case kAnswer: {
        if (self->whileOpen) self->whileOpen(self->current_, GetFocus());
        WORD key = VK_ESCAPE;
        if (!self->keys.empty()) {
          key = self->keys.front();
          self->keys.pop_front();
        }
        Key(key);
        return TRUE;
      }
      case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDYES) EndDialog(dialog, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
  }

  HWND owner_ = nullptr;
  std::string current_;
};

// Shows `form` as the program starts it, with the catalog empty and its
// dialogs owned by it; each quit it asks for counts in `quits`.
inline void Start(TForm1& form, ModalDialogs& dialogs, int& quits) {
  lod::LODCat.clear();
  lod::LODCount = 0;
  dialogs.setOwner(form.Handle());
  form.onQuit = [&quits] { ++quits; };
  ShowWindow(form.Handle(), SW_SHOW);
  SetForegroundWindow(form.Handle());
  Pump(form);
}

}  // namespace win32test
