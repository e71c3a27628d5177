// The Win32 preview opened beside the main window and sized to its picture,
// F1 in a preview, Ctrl+C in the list: through the program's message loop
// under wine. Where exactly windows go is tested once in
// tests/window/placement_test.cpp; here, that the face asks the rule with
// the main window's monitor, the frames and the picture's size.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/win32/driver.h"
#include "win32/Handles.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"

using lodtest::LodBuilder;
using Log = std::vector<std::string>;
using win32test::Key;
using win32test::Pump;

namespace {

// A bitmap of `w` x `h` pixels, 24 bits, bottom-up.
std::string Bmp(int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  std::string s(54 + stride * h, '\x40');
  const auto put = [&s](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  s[0] = 'B';
  s[1] = 'M';
  put(2, static_cast<std::uint32_t>(s.size()), 4);
  put(6, 0, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(w), 4);
  put(22, static_cast<std::uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(30, 0, 4);
  put(34, static_cast<std::uint32_t>(stride * h), 4);
  put(38, 2835, 4);
  put(42, 2835, 4);
  put(46, 0, 4);
  put(50, 0, 4);
  return s;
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

class Win32BesideTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win32test::InitControls();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  Win32BesideTest() {
    win32test::Start(form, dialogs, quits);
    list = form.Control(layout::kListView1);
    form.OpenArchive(windowtest::WriteArchive(
        dir, LodBuilder().Add("picture.bmp", Bmp(300, 200)).Add("readme.txt", "a")));
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    dialogs.log.clear();
  }
  ~Win32BesideTest() override { lod::LODCat.clear(); }

  // F3 on row `row`: the preview it opened.
  HWND f3(int row) {
    SetForegroundWindow(form.Handle());
    SetFocus(list);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Key(VK_F3);
    Pump(form);
    const HWND shown = GetForegroundWindow();
    return form.Previews().Find(shown) != nullptr ? shown : nullptr;
  }

  lodtest::TempDir dir;
  win32test::ModalDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list;
  int quits = 0;
};

// With the main window at the work area's top-left corner there is room to
// its right: the preview opens there, lined up with its top, the whole
// picture showing at 1:1; the find dialog then opens clear of both.
TEST_F(Win32BesideTest, APictureOpensToTheRightOfTheWindowSizedToIt) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT work = monitor.rcWork;
  SetWindowPos(form.Handle(), nullptr, work.left, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT main{};
  GetWindowRect(form.Handle(), &main);
  SCOPED_TRACE(testing::Message() << "work area " << work.right - work.left << "x" << work.bottom - work.top);
  ASSERT_GE(work.right - main.right, layout::Scale(320, ScreenDpi()));

  const HWND preview = f3(0);
  ASSERT_NE(preview, nullptr);
  RECT placed{};
  GetWindowRect(preview, &placed);
  EXPECT_EQ(placed.left, main.right);
  EXPECT_EQ(placed.top, main.top);
  EXPECT_LE(placed.right, work.right);
  // The view's inside holds the picture; the window is no larger than the
  // smallest a preview is made, or the picture with its frame.
  const HWND pane = form.Previews().Find(preview)->Pane();
  RECT inside{};
  GetClientRect(pane, &inside);
  EXPECT_GE(inside.right, 300);
  EXPECT_GE(inside.bottom, 200);
  EXPECT_LT(placed.right - placed.left, std::max(layout::Scale(320, ScreenDpi()), 300 + 60));

  form.find();
  Pump(form);
  ASSERT_NE(form.findDialog(), nullptr);
  RECT find{}, overlap{};
  GetWindowRect(form.findDialog()->Handle(), &find);
  EXPECT_FALSE(IntersectRect(&overlap, &find, &main));
  EXPECT_FALSE(IntersectRect(&overlap, &find, &placed));
}

// F1 is About in a preview too; Shift+F1 is nothing.
TEST_F(Win32BesideTest, F1InAPreviewIsAbout) {
  const HWND preview = f3(1);
  ASSERT_NE(preview, nullptr);
  Key(VK_F1);
  Pump(form);
  win32test::KeyWith(VK_SHIFT, VK_F1);
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{"about"});
  EXPECT_TRUE(IsWindow(preview));
}

// Ctrl+C in the list is "Копировать имя"; with Shift it is nothing.
TEST_F(Win32BesideTest, CtrlCInTheListCopiesTheNames) {
  SetFocus(list);
  ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  win32test::KeyWith(VK_CONTROL, 'C');
  Pump(form);
  EXPECT_EQ(ClipboardText(), L"picture.bmp\r\nreadme.txt");
  ListView_SetItemState(list, 0, 0, LVIS_SELECTED);
  win32test::KeyWith(VK_SHIFT, 'C');
  Pump(form);
  EXPECT_EQ(ClipboardText(), L"picture.bmp\r\nreadme.txt");
  win32test::KeyWith(VK_CONTROL, 'C');
  Pump(form);
  EXPECT_EQ(ClipboardText(), L"readme.txt");
  EXPECT_EQ(dialogs.log, Log{});
}

}  // namespace
