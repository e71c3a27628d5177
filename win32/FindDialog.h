// The Win32 face of Find: the modeless top-level dialog "Найти", made from
// window/FindForm.h, owned by the main window. The program's message loop
// gives it its messages first (PreTranslate), so Tab, Enter ("Далее") and
// Esc ("Закрыть") work as in any dialog, and its keys never reach the main
// window's key preview. Disabled while the main window is (a modal dialog
// of the main window is open).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "window/Find.h"

class FindDialog {
 public:
  // `next`, `previous` and `selectAll` take the typed text (UTF-8) and
  // return what the dialog then says; `closed` runs when it closes (Esc, "Закрыть", the
  // close box).
  using Actions = window::FindActions;
  FindDialog(HINSTANCE instance, HWND owner, HFONT font, int dpi, Actions actions);
  ~FindDialog();
  FindDialog(const FindDialog&) = delete;
  FindDialog& operator=(const FindDialog&) = delete;

  HWND Handle() const { return hwnd_; }
  // A control by its id in window/FindForm.h (findform::kName …).
  HWND Control(int id) const { return GetDlgItem(hwnd_, ControlId(id)); }
  static int ControlId(int id);

  // Places the controls and sets their font for `dpi` (the main window's,
  // which owns `font`); again whenever that changes.
  void Rescale(HFONT font, int dpi);

  // Shows the dialog, or brings it forward, with its field focused and its
  // text selected.
  void ShowAndFocus();
  // The dialog's share of the message loop: true when `msg` was its own and
  // has been handled.
  bool PreTranslate(MSG& msg);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  void Answer(const std::function<std::string(const std::string&)>& action);
  void Close();
  // Alt and `typed`: presses the button whose caption underlines it, or
  // focuses the field its label names; false when none does.
  bool PressMnemonic(wchar_t typed);

  HWND hwnd_ = nullptr;
  HWND lastFocus_ = nullptr;
  Actions actions_;
};
