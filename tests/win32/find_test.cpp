// Find and type-ahead on the Win32 face, through the program's message loop
// under wine: Ctrl+F typed on the keyboard, the dialog's keys (Enter is
// "Далее", Esc closes it and is no quit question), a modal dialog of the
// window blocking it, and the list's own search answered from the shown
// names. What Find selects is tested once in tests/window/find_test.cpp.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/io/utf8.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/win32/driver.h"
#include "win32/FindDialog.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"
#include "window/FindForm.h"

using lodtest::LodBuilder;
using Log = std::vector<std::string>;
using win32test::Click;
using win32test::Key;
using win32test::ModalDialogs;
using win32test::Pump;
using win32test::Type;

namespace {

std::wstring TextOf(HWND h) {
  wchar_t text[256] = {};
  GetWindowTextW(h, text, 256);
  return text;
}

void CtrlF() { win32test::KeyWith(VK_CONTROL, 'F'); }

std::vector<int> Selected(HWND list) {
  std::vector<int> rows;
  for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0;
       r = ListView_GetNextItem(list, r, LVNI_SELECTED))
    rows.push_back(r);
  return rows;
}

int Focused(HWND list) { return ListView_GetNextItem(list, -1, LVNI_FOCUSED); }

class Win32FindTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { win32test::InitControls(); }
  Win32FindTest() {
    win32test::Start(form, dialogs, quits);
    list = form.Control(layout::kListView1);
    form.OpenArchive(windowtest::WriteArchive(dir, LodBuilder()
                                                       .Add("readme.txt", "a")
                                                       .Add("\xca\xe0\xf0\xf2\xe0.txt", "b")
                                                       .Add("icon.bmp", "c")
                                                       .Add("\xea\xe0\xf0\xf2\xe0\x32.pcx", "d")
                                                       .Add("sprite.bmp", "e")));
    SetFocus(list);
    Pump(form);
    EXPECT_EQ(ListView_GetItemCount(list), 5);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(dialogs.log, Log{});
    dialogs.log.clear();
  }
  ~Win32FindTest() override { lod::LODCat.clear(); }

  lodtest::TempDir dir;
  ModalDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list;
  int quits = 0;
};

TEST_F(Win32FindTest, CtrlFFindsByKeyboardAlone) {
  CtrlF();
  Pump(form);
  FindDialog* find = form.findDialog();
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(TextOf(find->Handle()), L"Найти");
  EXPECT_TRUE(IsWindowVisible(find->Handle()));
  EXPECT_EQ(GetWindow(find->Handle(), GW_OWNER), form.Handle());  // a top-level window of its own
  EXPECT_EQ(GetWindowLongPtrW(find->Handle(), GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(GetFocus(), find->Control(findform::kName));

  Type(L"карта");
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kName)), L"карта");
  Key(VK_RETURN);  // "Далее"
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Карта.txt: 1 из 2");
  EXPECT_EQ(Selected(list), std::vector<int>{1});
  EXPECT_EQ(Focused(list), 1);
  Key(VK_RETURN);
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"карта2.pcx: 2 из 2");
  EXPECT_EQ(Selected(list), std::vector<int>{3});

  // Tab reaches "Выделить все" past "Далее" and "Назад"; Enter presses it.
  SetWindowTextW(find->Control(findform::kName), L"*.BMP");
  Key(VK_TAB);
  Key(VK_TAB);
  Pump(form);
  EXPECT_EQ(GetFocus(), find->Control(findform::kPrevious));
  Key(VK_TAB);
  Pump(form);
  EXPECT_EQ(GetFocus(), find->Control(findform::kSelectAll));
  Key(VK_RETURN);
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Выделено: 2");
  EXPECT_EQ(Selected(list), (std::vector<int>{2, 4}));

  SetFocus(find->Control(findform::kName));
  SetWindowTextW(find->Control(findform::kName), L"zzz");
  Key(VK_RETURN);
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Ничего не найдено.");
  EXPECT_EQ(Selected(list), (std::vector<int>{2, 4}));

  // Esc closes the dialog, with no question; the list has the focus.
  Key(VK_ESCAPE);
  Pump(form);
  EXPECT_FALSE(IsWindowVisible(find->Handle()));
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(dialogs.log, Log{});
  EXPECT_EQ(Selected(list), (std::vector<int>{2, 4}));

  // The window's Esc is still the question.
  dialogs.keys = {VK_ESCAPE};
  Key(VK_ESCAPE);
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{"confirm:Завершить работу программы?"});
}

// Shift+Enter in "Имя:" is "Назад" alone; the dialog manager, which takes
// it for Enter, does not press "Далее" as well. Enter on "Назад" is "Назад".
TEST_F(Win32FindTest, ShiftEnterInTheFieldIsBackOnly) {
  CtrlF();
  Pump(form);
  FindDialog* find = form.findDialog();
  ASSERT_NE(find, nullptr);
  Type(L"карта");
  Key(VK_RETURN);
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Карта.txt: 1 из 2");
  win32test::KeyWith(VK_SHIFT, VK_RETURN);
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"карта2.pcx: 2 из 2");  // wrapped back
  EXPECT_EQ(Selected(list), std::vector<int>{3});
  win32test::KeyWith(VK_SHIFT, VK_RETURN);
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Карта.txt: 1 из 2");
  EXPECT_EQ(Focused(list), 1);
  EXPECT_EQ(TextOf(find->Control(findform::kName)), L"карта");
  // By mouse, and Enter on the button.
  Click(find->Control(findform::kPrevious));
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"карта2.pcx: 2 из 2");
  EXPECT_EQ(GetFocus(), find->Control(findform::kPrevious));
  Key(VK_RETURN);
  Pump(form);
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Карта.txt: 1 из 2");
  EXPECT_EQ(dialogs.log, Log{});
}

// Alt and the underlined letter, posted as the characters a Russian layout
// gives (WM_SYSCHAR): "&Далее", "&Назад", "&Выделить все", "&Закрыть", and
// "&Имя:" for the field.
TEST_F(Win32FindTest, AltLettersPressTheButtons) {
  form.find();
  Pump(form);
  FindDialog* find = form.findDialog();
  ASSERT_NE(find, nullptr);
  SetWindowTextW(find->Control(findform::kName), L"карта");
  const auto alt = [&](wchar_t letter) {
    // Bit 29: Alt is down.
    PostMessageW(GetFocus(), WM_SYSCHAR, letter, 1 | (1 << 29));
    Pump(form);
  };
  EXPECT_EQ(TextOf(find->Control(findform::kPrevious)), L"&Назад");
  alt(L'д');
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Карта.txt: 1 из 2");
  alt(L'Д');
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"карта2.pcx: 2 из 2");
  alt(L'н');
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Карта.txt: 1 из 2");
  EXPECT_EQ(Selected(list), std::vector<int>{1});
  SetFocus(find->Control(findform::kClose));
  alt(L'и');
  EXPECT_EQ(GetFocus(), find->Control(findform::kName));
  alt(L'в');
  EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Выделено: 2");
  alt(L'з');
  EXPECT_FALSE(IsWindowVisible(find->Handle()));
  EXPECT_EQ(dialogs.log, Log{});
}

// The dialog opens beside the window, not over its list, and stays where
// the user puts it; the row found comes into the list's view.
TEST_F(Win32FindTest, TheDialogOpensBesideTheWindowAndTheFoundRowShows) {
  LodBuilder b;
  for (int i = 0; i < 400; ++i) b.Add("row" + std::to_string(i), "x");
  form.OpenArchive(windowtest::WriteArchive(dir, b));
  form.find();
  Pump(form);
  FindDialog* find = form.findDialog();
  ASSERT_NE(find, nullptr);
  RECT main{}, placed{}, overlap{};
  GetWindowRect(form.Handle(), &main);
  GetWindowRect(find->Handle(), &placed);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  SCOPED_TRACE(testing::Message() << "work area " << monitor.rcWork.right << "x" << monitor.rcWork.bottom);
  EXPECT_FALSE(IntersectRect(&overlap, &main, &placed));
  EXPECT_GE(placed.left, monitor.rcWork.left);
  EXPECT_LE(placed.right, monitor.rcWork.right);
  EXPECT_GE(placed.top, monitor.rcWork.top);
  EXPECT_LE(placed.bottom, monitor.rcWork.bottom);

  const auto inView = [this](int row) {
    const int top = ListView_GetTopIndex(list);
    return row >= top && row < top + ListView_GetCountPerPage(list);
  };
  EXPECT_FALSE(inView(399));
  SetWindowTextW(find->Control(findform::kName), L"row399");
  Click(find->Control(findform::kNext));
  Pump(form);
  EXPECT_EQ(Focused(list), 399);
  EXPECT_TRUE(inView(399)) << ListView_GetTopIndex(list) << " " << ListView_GetCountPerPage(list);
  SetWindowTextW(find->Control(findform::kName), L"row1?");
  Click(find->Control(findform::kPrevious));
  Pump(form);
  EXPECT_EQ(Focused(list), 19);
  EXPECT_TRUE(inView(19)) << ListView_GetTopIndex(list);

  SetWindowPos(find->Handle(), nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Click(find->Control(findform::kClose));
  Pump(form);
  form.find();
  Pump(form);
  GetWindowRect(find->Handle(), &placed);
  EXPECT_EQ(placed.left, 5);
  EXPECT_EQ(placed.top, 7);
}

// F1 is About in the find dialog, its field and its buttons alike.
TEST_F(Win32FindTest, F1InTheDialogIsAbout) {
  CtrlF();
  Pump(form);
  FindDialog* find = form.findDialog();
  ASSERT_NE(find, nullptr);
  Key(VK_F1);
  Pump(form);
  SetFocus(find->Control(findform::kSelectAll));
  Key(VK_F1);
  Pump(form);
  win32test::KeyWith(VK_SHIFT, VK_F1);  // exactly F1
  Pump(form);
  EXPECT_EQ(dialogs.log, (Log{"about", "about"}));
}

// While a modal dialog of the window is open, the find dialog is disabled
// and takes no keys; afterwards it works again.
TEST_F(Win32FindTest, AModalDialogOfTheWindowBlocksFind) {
  form.find();
  Pump(form);
  FindDialog* find = form.findDialog();
  ASSERT_NE(find, nullptr);
  bool enabledDuringTheBox = true;
  dialogs.whileOpen = [&](const std::string&, HWND) {
    enabledDuringTheBox = IsWindowEnabled(find->Handle()) != FALSE;
  };
  form.Behaviour().saveFile();  // no row selected: the message
  EXPECT_EQ(dialogs.log, Log{"message:Нужно выделить из списка один файл."});
  EXPECT_FALSE(enabledDuringTheBox);
  EXPECT_TRUE(IsWindowEnabled(find->Handle()));
}

// Moved to a screen of another scale, the window's font is made again; the
// dialog takes the new one (the old one is gone) and its new size.
TEST_F(Win32FindTest, TheDialogFollowsTheWindowsScale) {
  form.find();
  Pump(form);
  FindDialog* find = form.findDialog();
  ASSERT_NE(find, nullptr);
  RECT r{};
  GetWindowRect(form.Handle(), &r);
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&r));
  Pump(form);
  const HGDIOBJ windowFont = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
  for (int id = 0; id < findform::kControlCount; ++id)
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(find->Control(id), WM_GETFONT, 0, 0)), windowFont)
        << id;
  RECT client{};
  GetClientRect(find->Handle(), &client);
  EXPECT_EQ(client.right, layout::Scale(findform::kClientWidth, 192));
  RECT name{};
  GetWindowRect(find->Control(findform::kName), &name);
  EXPECT_EQ(name.right - name.left, layout::Scale(findform::kControls[findform::kName].width, 192));
}

// Ctrl+F in the in-place editor is the editor's: no dialog.
TEST_F(Win32FindTest, CtrlFInTheEditorIsTheEditors) {
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Key(VK_F2);
  Pump(form);
  ASSERT_NE(ListView_GetEditControl(list), nullptr);
  CtrlF();
  Pump(form);
  EXPECT_EQ(form.findDialog(), nullptr);
  Type(L"ка");
  Pump(form);
  EXPECT_EQ(Focused(list), 0);  // letters are the new name, not a search
  EXPECT_EQ(TextOf(ListView_GetEditControl(list)), L"ка");
  Key(VK_ESCAPE);
  dialogs.keys = {VK_ESCAPE};
  Pump(form);
}

// "Выделить все" replaces the selection by exactly the matching rows, however
// many there are and however many were selected before; the first of them
// has the focus and the selection mark, so Shift+Down extends from it.
// (What a screen reader hears of it cannot be checked here: wine's list
// tells it of no change to its selection.)
TEST_F(Win32FindTest, SelectAllReplacesTheSelectionByTheMatchingRows) {
  LodBuilder many;
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "entry%04d.dat", i);
    many.Add(name, "x");
  }
  form.OpenArchive(windowtest::WriteArchive(dir, many, "many.lod"));
  ASSERT_EQ(ListView_GetItemCount(list), 1000);
  CtrlF();
  Pump(form);
  FindDialog* find = form.findDialog();
  ASSERT_NE(find, nullptr);
  const auto rowsWhere = [](auto matches) {
    std::vector<int> rows;
    for (int i = 0; i < 1000; ++i)
      if (matches(i)) rows.push_back(i);
    return rows;
  };
  struct Case {
    const wchar_t* text;
    std::vector<int> rows;
  };
  // A few rows, then more than the list repaints one by one, replacing few
  // and then most of the list, then the whole list, then few again.
  const Case cases[] = {
      {L"*1.dat", rowsWhere([](int i) { return i % 10 == 1; })},
      {L"*2.dat", rowsWhere([](int i) { return i % 10 == 2; })},
      {L"*[13579].dat", rowsWhere([](int i) { return i % 2 == 1; })},
      {L"*[02468].dat", rowsWhere([](int i) { return i % 2 == 0; })},
      {L"ENTRY", rowsWhere([](int) { return true; })},
      {L"entry09", rowsWhere([](int i) { return i >= 900; })},
      {L"7.DAT", rowsWhere([](int i) { return i % 10 == 7; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Выделить все " << lod::io::Narrow(c.text));
    SetWindowTextW(find->Control(findform::kName), c.text);
    Click(find->Control(findform::kSelectAll));
    Pump(form);
    EXPECT_EQ(TextOf(find->Control(findform::kStatus)), L"Выделено: " + std::to_wstring(c.rows.size()));
    EXPECT_EQ(Selected(list), c.rows);
    EXPECT_EQ(ListView_GetSelectedCount(list), c.rows.size());
    EXPECT_EQ(Focused(list), c.rows.front());
    EXPECT_EQ(ListView_GetSelectionMark(list), c.rows.front());
  }

  // "Далее" after them: the one row found.
  SetWindowTextW(find->Control(findform::kName), L"entry0500");
  Click(find->Control(findform::kNext));
  Pump(form);
  EXPECT_EQ(Selected(list), std::vector<int>{500});
  EXPECT_EQ(Focused(list), 500);

  // Back in the list, Shift+Down extends the selection from the row found.
  SetWindowTextW(find->Control(findform::kName), L"*3.dat");
  Click(find->Control(findform::kSelectAll));
  Pump(form);
  ASSERT_EQ(Focused(list), 3);
  Key(VK_ESCAPE);
  Pump(form);
  ASSERT_EQ(GetFocus(), list);
  win32test::KeyWith(VK_SHIFT, VK_DOWN);
  Pump(form);
  EXPECT_EQ(Selected(list), (std::vector<int>{3, 4}));
  EXPECT_EQ(Focused(list), 4);
  EXPECT_EQ(dialogs.log, Log{});
}

// The list's type-ahead, answered from the shown names: typed letters move
// the focus to the next row whose name starts with them, case ignored,
// Cyrillic too.
TEST_F(Win32FindTest, TypeAheadMovesToTheNextMatchingRow) {
  const auto typeChar = [&](wchar_t c) {
    PostMessageW(list, WM_CHAR, c, 1);
    Pump(form, 20);
  };
  typeChar(L'i');
  EXPECT_EQ(Focused(list), 2);
  Sleep(1200);  // the list forgets what was typed
  typeChar(L'К');
  EXPECT_EQ(Focused(list), 3);  // after the focused row: "карта2.pcx"
  Sleep(1200);
  typeChar(L'к');
  EXPECT_EQ(Focused(list), 1);  // wrapped round
  Sleep(1200);
  typeChar(L'z');
  EXPECT_EQ(Focused(list), 1);  // no name starts with it: the focus stays
  EXPECT_EQ(dialogs.log, Log{});
}

// A capital letter is typed with Shift held, which the list reads as
// "extend the selection from the anchor": the type-ahead still ends on the
// row it found, selected alone, and Enter saves that one row.
TEST_F(Win32FindTest, TypeAheadWithShiftHeldSelectsTheFoundRowAlone) {
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(list, 0);
  Pump(form);
  const auto shift = [](bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_SHIFT;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof in);
  };
  shift(true);
  Pump(form, 20);
  ASSERT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  Type(L"КАРТА2");
  Pump(form);
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);  // still held while the letters went through
  shift(false);
  Pump(form, 20);
  EXPECT_EQ(Focused(list), 3);  // "карта2.pcx"
  EXPECT_EQ(Selected(list), std::vector<int>{3});
  EXPECT_EQ(ListView_GetSelectionMark(list), 3);
  // The same through a letter posted as the keyboard's WM_CHAR.
  Sleep(1200);  // the list forgets what was typed
  shift(true);
  Pump(form, 20);
  PostMessageW(list, WM_CHAR, L'S', 1);
  Pump(form, 20);
  shift(false);
  Pump(form, 20);
  EXPECT_EQ(Focused(list), 4);  // "sprite.bmp"
  EXPECT_EQ(Selected(list), std::vector<int>{4});
  dialogs.keys = {VK_ESCAPE};
  Key(VK_RETURN);
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{"save:sprite.bmp"});
}

}  // namespace
