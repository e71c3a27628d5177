// The Win32 window as a screen reader finds it (MSAA), read as one would
// with AccessibleObjectFromWindow: the names of the list, the progress bar
// and the icon, the icon's default action (About, posted), F1, the list's
// focus rectangle kept in view, a preview window's frame and pane, and what
// wine's standard objects give of the rows' menu.
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/io/utf8.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/win32/driver.h"
#include "win32/Accessible.h"
#include "win32/Layout.h"
#include "win32/PreviewWindow.h"
#include "win32/Unit1.h"

using lod::io::Narrow;
using lodtest::LodBuilder;
using lodtest::TempDir;
using Log = std::vector<std::string>;
using win32test::Key;
using win32test::ModalDialogs;
using win32test::Pump;

namespace {

VARIANT Self() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// What a screen reader reads of a control's own object.
struct Read {
  HRESULT found = E_FAIL;
  long standardRole = 0;  // the system's standard object's role
  std::string name, defaultAction, value, shortcut, description;
  long role = 0, state = 0;
  long children = -1;
};

std::string Take(BSTR text) {
  std::string s = text != nullptr ? Narrow(std::wstring(text, SysStringLen(text))) : std::string();
  SysFreeString(text);
  return s;
}

Read ReadControl(HWND control) {
  Read r;
  IAccessible* object = nullptr;
  r.found = AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), accessible::kIid,
                                       reinterpret_cast<void**>(&object));
  if (FAILED(r.found) || object == nullptr) return r;
  BSTR text = nullptr;
  if (SUCCEEDED(object->get_accName(Self(), &text))) r.name = Take(text);
  text = nullptr;
  if (SUCCEEDED(object->get_accDefaultAction(Self(), &text))) r.defaultAction = Take(text);
  text = nullptr;
  if (SUCCEEDED(object->get_accValue(Self(), &text))) r.value = Take(text);
  text = nullptr;
  if (SUCCEEDED(object->get_accKeyboardShortcut(Self(), &text))) r.shortcut = Take(text);
  text = nullptr;
  if (SUCCEEDED(object->get_accDescription(Self(), &text))) r.description = Take(text);
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(object->get_accRole(Self(), &role)) && role.vt == VT_I4) r.role = role.lVal;
  VARIANT state;
  VariantInit(&state);
  if (SUCCEEDED(object->get_accState(Self(), &state)) && state.vt == VT_I4) r.state = state.lVal;
  object->get_accChildCount(&r.children);
  object->Release();
  if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, accessible::kIid,
                                          reinterpret_cast<void**>(&object)))) {
    VariantInit(&role);
    if (SUCCEEDED(object->get_accRole(Self(), &role)) && role.vt == VT_I4) r.standardRole = role.lVal;
    object->Release();
  }
  return r;
}

class AccessibilityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win32test::InitControls();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  AccessibilityTest() {
    lod::LODCat.clear();
    lod::LODCount = 0;
    dialogs.setOwner(form.Handle());
    ShowWindow(form.Handle(), SW_SHOW);
    SetForegroundWindow(form.Handle());
    Pump(form);
  }
  ~AccessibilityTest() override { lod::LODCat.clear(); }

  HWND control(int id) const { return form.Control(id); }
  void load(int n) {
    LodBuilder b;
    for (int i = 0; i < n; ++i) b.Add("e" + std::to_string(i) + ".txt", lodtest::Packed("entry"));
    form.OpenArchive(windowtest::WriteArchive(dir, b));
    ASSERT_EQ(ListView_GetItemCount(control(layout::kListView1)), n);
  }

  TempDir dir;
  ModalDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
};

TEST_F(AccessibilityTest, EveryControlHasItsName) {
  load(3);
  const struct {
    int id;
    const char* name;
  } cases[] = {
      {layout::kListView1, "Файлы архива"}, {layout::kProgressBar1, "Ход записи"},
      {layout::kImage1, "О программе"},     {layout::kButton1, "Открыть"},
      {layout::kButton4, "Сохранить все"},  {layout::kCheckBox1, "Распаковать"},
      {layout::kLabel2, "Файл:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadControl(control(c.id));
    ASSERT_EQ(r.found, S_OK);
    EXPECT_EQ(r.name, c.name);
    // The role, and for the list its rows and selection, are the standard
    // object's (wine's says "client" for every control and shows no rows;
    // Windows's says "list" with one child per row).
    EXPECT_EQ(r.role, r.standardRole);
    EXPECT_NE(r.role, 0);
  }
  EXPECT_GE(ReadControl(control(layout::kListView1)).children, 0);
  // Only the icon has a default action of ours, done by F1 too.
  EXPECT_EQ(ReadControl(control(layout::kImage1)).defaultAction, "Press");
  EXPECT_EQ(ReadControl(control(layout::kImage1)).shortcut, "F1");
  EXPECT_EQ(ReadControl(control(layout::kProgressBar1)).defaultAction, "");
}

// A label that shows a value is read under the bold label beside it, its
// text as its value, as the value changes: "Файл:" the path, "Позиций:"
// the entry count.
TEST_F(AccessibilityTest, AValueIsNamedByItsLabel) {
  Read path = ReadControl(control(layout::kLabel1));
  ASSERT_EQ(path.found, S_OK);
  EXPECT_EQ(path.name, "Файл:");
  EXPECT_EQ(path.value, "нет");
  EXPECT_EQ(path.role, path.standardRole);
  load(3);
  path = ReadControl(control(layout::kLabel1));
  EXPECT_EQ(path.name, "Файл:");
  EXPECT_EQ(path.value, Narrow(WindowText(control(layout::kLabel1))));
  EXPECT_NE(path.value, "нет");
  const Read count = ReadControl(control(layout::kLabel4));
  EXPECT_EQ(count.name, "Позиций:");
  EXPECT_EQ(count.value, "3");
  // The bold labels keep their own texts.
  EXPECT_EQ(ReadControl(control(layout::kLabel3)).name, "Позиций:");
}

TEST_F(AccessibilityTest, TheIconsDefaultActionOpensAboutOnceTheCallHasReturned) {
  IAccessible* icon = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(control(layout::kImage1), static_cast<DWORD>(OBJID_CLIENT),
                                       accessible::kIid, reinterpret_cast<void**>(&icon)),
            S_OK);
  BSTR action = nullptr;
  ASSERT_EQ(icon->get_accDefaultAction(Self(), &action), S_OK);
  EXPECT_EQ(Take(action), "Press");
  dialogs.keys = {VK_RETURN};
  EXPECT_EQ(icon->accDoDefaultAction(Self()), S_OK);
  EXPECT_EQ(dialogs.log, Log{});  // the box has not run inside the call
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{"about"});
  // A modal box disables the window; a press that arrives then comes to
  // nothing, as a double-click would.
  dialogs.log.clear();
  EnableWindow(form.Handle(), FALSE);
  EXPECT_EQ(icon->accDoDefaultAction(Self()), S_OK);
  Pump(form);
  EnableWindow(form.Handle(), TRUE);
  EXPECT_EQ(dialogs.log, Log{});
  icon->Release();
}

TEST_F(AccessibilityTest, F1OpensAboutFromEveryControlButNotInTheEditor) {
  load(2);
  for (const int id : {layout::kListView1, layout::kButton1, layout::kButton3, layout::kCheckBox1}) {
    SCOPED_TRACE(id);
    SetFocus(control(id));
    dialogs.log.clear();
    dialogs.keys = {VK_RETURN};
    Key(VK_F1);
    Pump(form);
    EXPECT_EQ(dialogs.log, Log{"about"});
    EXPECT_EQ(GetFocus(), control(id));
  }
  // In the in-place editor F1 is the editor's: no About, and the edit goes on.
  HWND list = control(layout::kListView1);
  SetFocus(list);
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Key(VK_F2);
  Pump(form);
  HWND editor = ListView_GetEditControl(list);
  ASSERT_NE(editor, nullptr);
  dialogs.log.clear();
  Key(VK_F1);
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{});
  EXPECT_EQ(ListView_GetEditControl(list), editor);
  EXPECT_EQ(GetFocus(), editor);
}

std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// A 24-bit BMP of 2 by 2 pixels, grey.
std::string Bmp2x2() {
  return "BM" + Le(54 + 16, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(2, 4) + Le(2, 4) + Le(1, 2) +
         Le(24, 2) + Le(0, 4) + Le(16, 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) + Le(0, 4) +
         std::string(16, '\x80');
}

// The panes whose value changed and the frames whose description did, as a
// screen reader's hook hears them.
std::vector<HWND> valueChanged, descriptionChanged;
void CALLBACK Changed(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (object != OBJID_CLIENT || child != CHILDID_SELF) return;
  (event == EVENT_OBJECT_VALUECHANGE ? valueChanged : descriptionChanged).push_back(hwnd);
}

class PreviewHeardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win32test::InitControls();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  PreviewHeardTest() {
    win32test::Start(form, dialogs, quits);
    list = form.Control(layout::kListView1);
    std::string notes;
    for (int i = 0; i < 200; ++i) notes += "строка " + std::to_string(i) + "\r\n";
    form.OpenArchive(windowtest::WriteArchive(
        dir, LodBuilder()
                 .Add("notes.txt", notes)
                 .Add("grey.bmp", lodtest::Packed(Bmp2x2()))
                 .Add("broken.bmp", Bmp2x2().substr(0, 54))));
  }
  ~PreviewHeardTest() override { lod::LODCat.clear(); }

  // F3 typed in the list with row `row` selected; the preview it opened.
  PreviewWindow* f3(int row) {
    SetForegroundWindow(form.Handle());
    SetFocus(list);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Key(VK_F3);
    Pump(form);
    PreviewWindow* shown = form.Previews().Current();
    // A picture is decoded off the window's thread.
    for (int i = 0; shown != nullptr && shown->Decoding() && i < 500; ++i) {
      Sleep(10);
      Pump(form);
    }
    return shown != nullptr && shown->Handle() == GetForegroundWindow() ? shown : nullptr;
  }

  TempDir dir;
  ModalDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list = nullptr;
  int quits = 0;
};

TEST_F(PreviewHeardTest, TheFrameIsDescribedByItsStatusLineAndThePaneValuedByItsRow) {
  PreviewWindow* notes = f3(0);
  ASSERT_NE(notes, nullptr);
  const Read frame = ReadControl(notes->Handle());
  ASSERT_EQ(frame.found, S_OK);
  EXPECT_EQ(frame.name, "Просмотр - notes.txt");
  EXPECT_EQ(frame.description, Narrow(WindowText(notes->StatusLine())));
  EXPECT_EQ(frame.description.rfind("Не упакован: ", 0), 0u) << frame.description;
  Read pane = ReadControl(notes->Pane());
  ASSERT_EQ(pane.found, S_OK);
  EXPECT_EQ(pane.name, "Просмотр - notes.txt");
  EXPECT_EQ(pane.role, ROLE_SYSTEM_TEXT);
  EXPECT_TRUE(pane.state & STATE_SYSTEM_READONLY);
  EXPECT_EQ(pane.value, "строка 0");

  // Page Down moves the rows: the value follows the top row, and a screen
  // reader is told, once for each move.
  valueChanged.clear();
  descriptionChanged.clear();
  static_assert(EVENT_OBJECT_VALUECHANGE == EVENT_OBJECT_DESCRIPTIONCHANGE + 1);
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_DESCRIPTIONCHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                                             Changed, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  ASSERT_EQ(GetFocus(), notes->Pane());
  Key(VK_NEXT);
  Pump(form);
  ASSERT_GT(notes->top(), 0);
  pane = ReadControl(notes->Pane());
  EXPECT_EQ(pane.value, "строка " + std::to_string(notes->top()));
  EXPECT_EQ(std::count(valueChanged.begin(), valueChanged.end(), notes->Pane()), 1);
  // A key that moves nothing tells nothing.
  Key(VK_HOME);
  Key(VK_LEFT);
  Pump(form);
  EXPECT_EQ(std::count(valueChanged.begin(), valueChanged.end(), notes->Pane()), 1);
  Key(VK_UP);
  Pump(form);
  EXPECT_EQ(std::count(valueChanged.begin(), valueChanged.end(), notes->Pane()), 2);
  EXPECT_EQ(ReadControl(notes->Pane()).value, "строка " + std::to_string(notes->top()));
  // The status line says something else: the frame's description follows,
  // announced.
  EXPECT_EQ(descriptionChanged, std::vector<HWND>{});
  SetWindowTextW(notes->StatusLine(), L"Чтение...");
  Pump(form);
  EXPECT_EQ(ReadControl(notes->Handle()).description, "Чтение...");
  EXPECT_EQ(descriptionChanged, std::vector<HWND>{notes->Handle()});
  UnhookWinEvent(hook);
}

TEST_F(PreviewHeardTest, APictureIsAGraphicNamedByItsHeaderUnlessItFellBackToHex) {
  PreviewWindow* grey = f3(1);
  ASSERT_NE(grey, nullptr);
  ASSERT_EQ(grey->shown(), PreviewWindow::Shown::kImage);
  const Read picture = ReadControl(grey->Pane());
  EXPECT_EQ(picture.name, "BMP, 2 x 2, 24 бит");
  EXPECT_EQ(picture.role, ROLE_SYSTEM_GRAPHIC);
  EXPECT_EQ(picture.value, "");
  // The header declares pixels that are not there: the decoder refuses it.
  PreviewWindow* broken = f3(2);
  ASSERT_NE(broken, nullptr);
  ASSERT_EQ(broken->shown(), PreviewWindow::Shown::kHex);
  const Read hex = ReadControl(broken->Pane());
  EXPECT_EQ(hex.name, "Просмотр - broken.bmp");
  EXPECT_EQ(hex.role, ROLE_SYSTEM_TEXT);
  EXPECT_EQ(hex.value.substr(0, 12), "00000000  42");
}

// What a screen reader reads of the open rows' menu: the system's standard
// object of the menu's window, read while Shift+F10's menu runs its loop.
// Windows gives a popup menu whose children are the items; wine's answer
// is printed (docs/WINDOW.md says what it was) and its items, if it gives
// any, must be ours.
Read menuRead;
std::vector<std::string> menuItems;
void CALLBACK ReadMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (menu == nullptr || !IsWindowVisible(menu)) return;
  KillTimer(nullptr, timer);
  menuRead = ReadControl(menu);
  IAccessible* object = nullptr;
  if (SUCCEEDED(AccessibleObjectFromWindow(menu, static_cast<DWORD>(OBJID_CLIENT), accessible::kIid,
                                           reinterpret_cast<void**>(&object)))) {
    for (long i = 1; i <= menuRead.children; ++i) {
      VARIANT child = Self();
      child.lVal = i;
      BSTR text = nullptr;
      menuItems.push_back(SUCCEEDED(object->get_accName(child, &text)) ? Take(text) : "?");
    }
    object->Release();
  }
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(PreviewHeardTest, WhatWinesStandardObjectGivesOfTheRowsMenu) {
  SetFocus(list);
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  menuRead = Read{};
  menuItems.clear();
  SetTimer(nullptr, 0, 20, ReadMenu);
  win32test::KeyWith(VK_SHIFT, VK_F10);
  Pump(form);
  ASSERT_EQ(menuRead.found, S_OK);
  std::cout << "the rows' menu under MSAA: role " << menuRead.role << ", name '" << menuRead.name
            << "', " << menuRead.children << " children:";
  for (const std::string& item : menuItems) std::cout << " '" << item << "'";
  std::cout << std::endl;
  if (menuRead.role == ROLE_SYSTEM_MENUPOPUP && !menuItems.empty()) {
    EXPECT_EQ(menuItems, (std::vector<std::string>{"Сохранить", "Просмотр", "Найти...", "Копировать имя"}));
  }
  // Esc closed it.
  const HWND menu = FindWindowW(L"#32768", nullptr);
  EXPECT_TRUE(menu == nullptr || !IsWindowVisible(menu));
  EXPECT_EQ(dialogs.log, Log{});
}

// What a control was told of its focus cues: +1 shown, -1 hidden.
std::vector<int> cues;
LRESULT CALLBACK CueRecorder(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_UPDATEUISTATE && (HIWORD(wp) & UISF_HIDEFOCUS))
    cues.push_back(LOWORD(wp) == UIS_CLEAR ? 1 : -1);
  return DefWindowProcW(h, msg, wp, lp);
}

TEST(Win32FocusCues, TheControlIsToldToShowItsFocusAfterEveryHide) {
  // The system hides focus cues until the keyboard is used (wine keeps no
  // such state, so a control that records what it is told stands in for the
  // list).
  WNDCLASSW wc{};
  wc.lpfnWndProc = CueRecorder;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ZorvikCueRecorder";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);
  ASSERT_NE(h, nullptr);
  cues.clear();
  accessible::AlwaysShowFocus(h);
  EXPECT_EQ(cues, (std::vector<int>{1}));
  for (const WORD action : {WORD{UIS_SET}, WORD{UIS_INITIALIZE}}) {
    cues.clear();
    SendMessageW(h, WM_UPDATEUISTATE, MAKEWPARAM(action, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    EXPECT_EQ(cues, (std::vector<int>{-1, 1}));
  }
  DestroyWindow(h);
}

}  // namespace
