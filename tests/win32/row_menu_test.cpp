// The list's context menu on the Win32 face, opened as a person opens it:
// the Menu key and Shift+F10 typed through the system's input queue, a right
// click posted to a row; the menu's own loop answered by typed keys.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/win32/driver.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"

using lodtest::LodBuilder;
using lodtest::TempDir;
using Log = std::vector<std::string>;
using win32test::Key;
using win32test::ModalDialogs;
using win32test::Pump;

namespace {

// Picks item `index` of the menu that the keys before open.
void Choose(int index) {
  for (int i = 0; i <= index; ++i) Key(VK_DOWN);
  Key(VK_RETURN);
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return L"<closed>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

class RowMenuTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { win32test::InitControls(); }
  RowMenuTest() {
    win32test::Start(form, dialogs, quits);
    list = form.Control(layout::kListView1);
    form.OpenArchive(windowtest::WriteArchive(dir, windowtest::ThreeEntries()));
    SetFocus(list);
    Pump(form);
  }
  ~RowMenuTest() override { lod::LODCat.clear(); }

  void select(std::initializer_list<int> rows) {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (const int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    if (rows.size() > 0) ListView_SetItemState(list, *rows.begin(), LVIS_FOCUSED, LVIS_FOCUSED);
  }

  TempDir dir;
  ModalDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list;
  int quits = 0;
};

TEST_F(RowMenuTest, ShiftF10CopiesTheSelectedNamesOneALine) {
  select({0, 2});
  win32test::KeyWith(VK_SHIFT, VK_F10);
  Choose(3);  // "Копировать имя"
  Pump(form);
  EXPECT_EQ(ClipboardText(), L"readme.txt\r\nПривет.txt");
  EXPECT_EQ(dialogs.log, Log{});
  EXPECT_EQ(GetFocus(), list);
}

TEST_F(RowMenuTest, NamesAreCopiedOneALineWithoutControlCharacters) {
  // The clipboard holds one line a row, each control character as '?'.
  form.OpenArchive(windowtest::WriteArchive(
      dir, lodtest::LodBuilder().Add("b\nnew\tln\x01\x1b[31m", "x").Add("plain.txt", "y"),
      "hostile.lod"));
  SetFocus(list);
  Pump(form);
  select({0, 1});
  win32test::KeyWith(VK_SHIFT, VK_F10);
  Choose(3);  // "Копировать имя"
  Pump(form);
  EXPECT_EQ(ClipboardText(), L"b?new?ln??[31m\r\nplain.txt");
  EXPECT_EQ(dialogs.log, Log{});
}

TEST_F(RowMenuTest, TheMenuKeysSaveIsTheSaveButtons) {
  // Two rows: the box that Save shows.
  select({0, 2});
  Key(VK_APPS);
  Choose(0);  // "Сохранить"
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{"message:Нужно выделить из списка один файл."});
}

TEST_F(RowMenuTest, ARightClickOpensItAtTheRowItSelects) {
  select({0});
  RECT row{};
  ListView_GetItemRect(list, 1, &row, LVIR_LABEL);
  const LPARAM at = MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2);
  PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageW(list, WM_RBUTTONUP, 0, at);
  Choose(0);  // "Сохранить", now of the one row clicked
  Pump(form);
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log[0], "save:sprite.bmp");
}

TEST_F(RowMenuTest, ItsLookAndFindOpenTheirWindows) {
  select({0});
  Key(VK_APPS);
  Choose(1);  // "Просмотр"
  Pump(form);
  HWND look = FindWindowW(nullptr, L"Просмотр - readme.txt");
  ASSERT_NE(look, nullptr);
  EXPECT_TRUE(IsWindowVisible(look));
  SetForegroundWindow(form.Handle());
  SetFocus(list);
  Key(VK_APPS);
  Choose(2);  // "Найти..."
  Pump(form);
  HWND find = FindWindowW(nullptr, L"Найти");
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(IsWindowVisible(find));
  EXPECT_EQ(dialogs.log, Log{});
}

TEST_F(RowMenuTest, EscClosesItAndAsksNothing) {
  select({0});
  Key(VK_APPS);
  Key(VK_ESCAPE);
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{});
  EXPECT_EQ(GetFocus(), list);
}

}  // namespace
