// The window's layout as data: every control with its id, class, place and
// size at 96 pixels per inch, text and styles, in the order of creation.
// Creation order is the order of the tab stops and of drawing: a control
// created earlier lies above one created later, so the windowed controls
// come first (in tab order), then the labels and the icon, last row of the
// form first, so that the progress bar covers the entry count and the icon
// covers a long path.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace layout {

enum Id : int {
  kListView1 = 101,
  kButton1,
  kButton3,
  kButton2,
  kProgressBar1,
  kCheckBox1,
  kButton4,
  kLabel4,
  kLabel3,
  kImage1,
  kLabel2,
  kLabel1,
};

struct Control {
  int id;
  const wchar_t* name;  // the control's name, for tests and for reading
  const wchar_t* cls;
  int left, top, width, height;
  const wchar_t* text;
  DWORD style;
  DWORD exStyle;
  bool bold;
  bool pressedByEnter;  // a push button: Enter presses it when it has the focus
};

inline constexpr DWORD kChild = WS_CHILD | WS_CLIPSIBLINGS;
inline constexpr DWORD kButton = kChild | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
inline constexpr DWORD kLabel = kChild | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;

inline constexpr Control kControls[] = {
    {kListView1, L"ListView1", WC_LISTVIEWW, 8, 16, 385, 273, L"",
     kChild | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_EDITLABELS |
         LVS_NOSORTHEADER,
     WS_EX_CLIENTEDGE, false, false},
    {kButton1, L"Button1", L"BUTTON", 408, 16, 100, 25, L"Открыть", kButton, 0, false, true},
    {kButton3, L"Button3", L"BUTTON", 408, 112, 100, 25, L"Выход", kButton, 0, false, true},
    {kButton2, L"Button2", L"BUTTON", 408, 48, 100, 25, L"Сохранить", kButton, 0, false, true},
    {kProgressBar1, L"ProgressBar1", PROGRESS_CLASSW, 72, 320, 321, 17, L"", kChild, 0, false, false},
    {kCheckBox1, L"CheckBox1", L"BUTTON", 400, 272, 97, 17, L"Распаковать",
     kChild | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, false, false},
    {kButton4, L"Button4", L"BUTTON", 408, 80, 100, 25, L"Сохранить все", kButton, 0, false, true},
    {kLabel4, L"Label4", L"STATIC", 72, 320, 6, 13, L"0", kLabel, 0, false, false},
    {kLabel3, L"Label3", L"STATIC", 8, 320, 56, 13, L"Позиций:", kLabel, 0, true, false},
    {kImage1, L"Image1", L"STATIC", 432, 304, 32, 32, L"", kChild | WS_VISIBLE | SS_ICON | SS_NOTIFY,
     0, false, false},
    {kLabel2, L"Label2", L"STATIC", 8, 302, 38, 13, L"Файл:", kLabel, 0, true, false},
    {kLabel1, L"Label1", L"STATIC", 72, 302, 17, 13, L"нет", kLabel, 0, false, false},
};

// The window: its place on the screen and the size of its client area.
inline constexpr int kLeft = 247, kTop = 157, kClientWidth = 522, kClientHeight = 349;
inline constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// The font: 8 points, -11 pixels at 96 pixels per inch.
inline constexpr int kFontHeight = -11;

struct Column {
  const wchar_t* caption;
  int width;
};
inline constexpr Column kColumns[] = {{L"Имя файла", 125}, {L"Позиция в LODе", 120}, {L"Размер", 120}};

// True for a control that Enter presses when it has the focus.
inline bool PressedByEnter(int id) {
  for (const Control& c : kControls)
    if (c.id == id) return c.pressedByEnter;
  return false;
}

// Places and sizes at `dpi`.
inline int Scale(int v, int dpi) { return MulDiv(v, dpi, 96); }

}  // namespace layout
