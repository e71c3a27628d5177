// The form (window/Form.h) as Win32 windows: each control's id, window
// class and styles, and the scaling of places and sizes to the screen's
// pixels per inch.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "window/Form.h"

namespace layout {

// A control's id is its place in the form's table after the first id.
inline constexpr int kFirstId = 101;
constexpr int IdOf(form::Id id) { return kFirstId + id; }

inline constexpr int kListView1 = IdOf(form::kListView1);
inline constexpr int kButton1 = IdOf(form::kButton1);
inline constexpr int kButton3 = IdOf(form::kButton3);
inline constexpr int kButton2 = IdOf(form::kButton2);
inline constexpr int kProgressBar1 = IdOf(form::kProgressBar1);
inline constexpr int kCheckBox1 = IdOf(form::kCheckBox1);
inline constexpr int kButton4 = IdOf(form::kButton4);
inline constexpr int kLabel4 = IdOf(form::kLabel4);
inline constexpr int kLabel3 = IdOf(form::kLabel3);
inline constexpr int kImage1 = IdOf(form::kImage1);
inline constexpr int kLabel2 = IdOf(form::kLabel2);
inline constexpr int kLabel1 = IdOf(form::kLabel1);

// The form's control of window id `id`, or nothing for another window.
inline const form::Control* ControlOf(int id) {
  if (id < kFirstId || id >= kFirstId + form::kControlCount) return nullptr;
  return &form::kControls[id - kFirstId];
}

struct WindowClass {
  const wchar_t* name;
  DWORD style;  // without WS_VISIBLE and WS_TABSTOP, which the form gives
  DWORD exStyle;
};

inline constexpr DWORD kChild = WS_CHILD | WS_CLIPSIBLINGS;

// The window class and styles that make a control of `kind`.
inline WindowClass ClassOf(form::Kind kind) {
  switch (kind) {
    case form::Kind::kList:
      return {WC_LISTVIEWW, kChild | LVS_REPORT | LVS_OWNERDATA | LVS_EDITLABELS | LVS_NOSORTHEADER,
              WS_EX_CLIENTEDGE};
    case form::Kind::kButton:
      return {L"BUTTON", kChild | BS_PUSHBUTTON, 0};
    case form::Kind::kCheckBox:
      return {L"BUTTON", kChild | BS_AUTOCHECKBOX, 0};
    case form::Kind::kProgressBar:
      return {PROGRESS_CLASSW, kChild, 0};
    case form::Kind::kLabel:
      return {L"STATIC", kChild | SS_LEFT | SS_NOPREFIX, 0};
    case form::Kind::kIcon:
      return {L"STATIC", kChild | SS_ICON | SS_NOTIFY, 0};
  }
  return {L"STATIC", kChild, 0};
}

inline DWORD StyleOf(const form::Control& c) {
  return ClassOf(c.kind).style | (c.visible ? WS_VISIBLE : 0) | (c.tabStop ? WS_TABSTOP : 0);
}

// True for a control that Enter presses when it has the focus: a push
// button. No button is the window's default button.
inline bool PressedByEnter(int id) {
  const form::Control* c = ControlOf(id);
  return c != nullptr && c->kind == form::Kind::kButton;
}

inline constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// Places and sizes at `dpi`.
inline int Scale(int v, int dpi) { return MulDiv(v, dpi, 96); }

}  // namespace layout
