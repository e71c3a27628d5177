// What the Win32 face has as the Qt face has it: the tips of a cut name and
// of a hidden archive path, rows dragged out as files, and a new layout when
// the window moves to a screen of another scale.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/io/utf8.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/win32/driver.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"

namespace fs = std::filesystem;
using lod::io::Narrow;
using lod::io::Widen;
using lodtest::LodBuilder;
using lodtest::TempDir;
using Log = std::vector<std::string>;

namespace {

RECT PlaceOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class ParityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { win32test::InitControls(); }
  ParityTest() {
    lod::LODCat.clear();
    lod::LODCount = 0;
    list = form.Control(layout::kListView1);
    dpi = GetDeviceCaps(GetDC(nullptr), LOGPIXELSY);
  }
  ~ParityTest() override { lod::LODCat.clear(); }

  // The tip the list would show for `row`.
  std::wstring infoTip(int row) {
    wchar_t text[INFOTIPSIZE] = L"the list's own text";
    NMLVGETINFOTIPW tip{};
    tip.hdr.hwndFrom = list;
    tip.hdr.idFrom = layout::kListView1;
    tip.hdr.code = LVN_GETINFOTIPW;
    tip.pszText = text;
    tip.cchTextMax = INFOTIPSIZE;
    tip.iItem = row;
    SendMessageW(form.Handle(), WM_NOTIFY, layout::kListView1, reinterpret_cast<LPARAM>(&tip));
    return text;
  }
  std::wstring pathTip() {
    wchar_t text[INFOTIPSIZE + 1] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = form.Handle();
    tool.uId = 1;
    tool.lpszText = text;
    SendMessageW(form.Tooltips(), TTM_GETTEXTW, INFOTIPSIZE, reinterpret_cast<LPARAM>(&tool));
    return text;
  }
  void select(std::initializer_list<int> rows) {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int r : rows) ListView_SetItemState(list, r, LVIS_SELECTED, LVIS_SELECTED);
  }
  // The list starting a drag of the selected rows, as a mouse would.
  void beginDrag() {
    NMLISTVIEW begin{};
    begin.hdr.hwndFrom = list;
    begin.hdr.idFrom = layout::kListView1;
    begin.hdr.code = LVN_BEGINDRAG;
    begin.iItem = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    SendMessageW(form.Handle(), WM_NOTIFY, layout::kListView1, reinterpret_cast<LPARAM>(&begin));
  }

  ScriptedDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list;
  int dpi;
};

TEST_F(ParityTest, ACutNameShowsWholeAsTheRowsTip) {
  TempDir dir;
  form.OpenArchive(windowtest::WriteArchive(
      dir, LodBuilder().Add("a.txt", "short").Add("WWWWWWWWWWW.txt", "long")));
  ASSERT_EQ(ListView_GetItemCount(list), 2);
  EXPECT_EQ(infoTip(0), L"");
  EXPECT_EQ(infoTip(1), L"WWWWWWWWWWW.txt");
  // A name typed over it is what the row shows, and what the tip shows.
  HWND editor = ListView_EditLabel(list, 1);
  ASSERT_NE(editor, nullptr);
  SetWindowTextW(editor, L"WWWWWWWWWWWWWWWWWWWWWWWW.bmp");
  SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(infoTip(1), L"WWWWWWWWWWWWWWWWWWWWWWWW.bmp");
  // A column wide enough for it: no tip.
  ListView_SetColumnWidth(list, 0, 2000);
  EXPECT_EQ(infoTip(1), L"");
}

TEST_F(ParityTest, AHiddenPathShowsWholeAsTheLabelsTip) {
  TempDir dir;
  const std::string shortPath = windowtest::WriteArchive(dir, windowtest::ThreeEntries());
  form.OpenArchive(shortPath);
  // A path as short as this one ends before the icon: no tip.
  const RECT label = PlaceOf(form.Control(layout::kLabel1));
  ASSERT_LT(label.right, PlaceOf(form.Control(layout::kImage1)).left) << shortPath;
  EXPECT_EQ(pathTip(), L"");
  fs::create_directories(dir / std::string(80, 'd'));
  const std::string longPath =
      windowtest::WriteArchive(dir, windowtest::ThreeEntries(), std::string(80, 'd') + "/test.lod");
  form.OpenArchive(longPath);
  EXPECT_EQ(Narrow(pathTip()), longPath);
  // The tool covers the label where it is.
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = form.Handle();
  tool.uId = 1;
  ASSERT_TRUE(SendMessageW(form.Tooltips(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
  const RECT now = PlaceOf(form.Control(layout::kLabel1));
  EXPECT_EQ(tool.rect.left, now.left);
  EXPECT_EQ(tool.rect.right, now.right);
  form.OpenArchive(shortPath);
  EXPECT_EQ(pathTip(), L"");
}

// Wine's null display driver, on which the tests run headless, shows no
// tip at all.
bool NullDisplayDriver() {
  wchar_t driver[16] = {};
  DWORD size = sizeof driver;
  return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", L"Graphics", RRF_RT_REG_SZ,
                      nullptr, driver, &size) == ERROR_SUCCESS &&
         lstrcmpiW(driver, L"null") == 0;
}

// The window hands the tip the mouse's moves over it: resting on the cut
// path shows the whole path.
TEST_F(ParityTest, TheMouseOnAHiddenPathShowsItsTip) {
  if (NullDisplayDriver()) GTEST_SKIP() << "no tip shows on wine's null display driver";
  TempDir dir;
  fs::create_directories(dir / std::string(80, 'd'));
  form.OpenArchive(
      windowtest::WriteArchive(dir, windowtest::ThreeEntries(), std::string(80, 'd') + "/test.lod"));
  ShowWindow(form.Handle(), SW_SHOW);
  ASSERT_NE(pathTip(), L"");
  SendMessageW(form.Tooltips(), TTM_SETDELAYTIME, TTDT_INITIAL, 1);
  const RECT label = PlaceOf(form.Control(layout::kLabel1));
  POINT at{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
  POINT screen = at;
  ClientToScreen(form.Handle(), &screen);
  SetCursorPos(screen.x, screen.y);
  PostMessageW(form.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  // The tip's timers run while it shows: the loop runs until it shows, for
  // a second at most.
  for (const ULONGLONG end = GetTickCount64() + 1000;
       !IsWindowVisible(form.Tooltips()) && GetTickCount64() < end;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!form.PreTranslate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  EXPECT_TRUE(SendMessageW(form.Tooltips(), TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(tool.hwnd, form.Handle());
  EXPECT_EQ(tool.uId, 1u);
  EXPECT_TRUE(IsWindowVisible(form.Tooltips()));
}

// The files of a drag, as CF_HDROP gives them to the target.
std::vector<std::string> DroppedFiles(IDataObject* data) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  std::vector<std::string> files;
  if (data->QueryGetData(&format) != S_OK) return files;
  STGMEDIUM medium{};
  if (data->GetData(&format, &medium) != S_OK) return files;
  auto drop = static_cast<HDROP>(medium.hGlobal);
  const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    files.push_back(Narrow(path));
  }
  ReleaseStgMedium(&medium);
  return files;
}

TEST_F(ParityTest, DraggedRowsAreOfferedAsFilesOfAPrivateFolder) {
  TempDir dir;
  form.OpenArchive(windowtest::WriteArchive(dir, LodBuilder()
                                                     .Add("readme.txt", "plain text")
                                                     .Add("sprite.bmp", lodtest::Packed("picture"))
                                                     .Add("../up.txt", "refused")
                                                     .Add(windowtest::kCyrillicName, "hello")));
  std::vector<std::string> offered;
  int drags = 0;
  form.onDragOut = [&](IDataObject* data) {
    ++drags;
    offered = DroppedFiles(data);
  };
  select({1, 2, 3});
  beginDrag();
  ASSERT_EQ(drags, 1);
  EXPECT_TRUE(dialogs.log.empty());
  // The refused name is left out; "Распаковать" is ticked, so the packed
  // entry is inflated.
  ASSERT_EQ(offered.size(), 2u);
  const fs::path folder = fs::path(Widen(offered[0])).parent_path();
  EXPECT_EQ(folder.filename().wstring().rfind(L"zorvik-drag-", 0), 0u);
  EXPECT_EQ(fs::path(Widen(offered[0])).filename(), L"sprite.bmp");
  EXPECT_EQ(fs::path(Widen(offered[1])).filename(), L"Привет.txt");
  EXPECT_EQ(lodtest::ReadFile(fs::path(Widen(offered[0]))), "picture");
  EXPECT_EQ(lodtest::ReadFile(fs::path(Widen(offered[1]))), "hello");
  EXPECT_EQ(fs::path(Widen(offered[0])).parent_path(), fs::path(Widen(offered[1])).parent_path());

  // With the box cleared, raw; each drag has a folder of its own.
  CheckDlgButton(form.Handle(), layout::kCheckBox1, BST_UNCHECKED);
  select({1});
  beginDrag();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_NE(fs::path(Widen(offered[0])).parent_path(), folder);
  EXPECT_EQ(lodtest::ReadFile(fs::path(Widen(offered[0]))), lodtest::Packed("picture"));

  // Only refused names: nothing to drag, and no folder left behind.
  const std::size_t before = std::distance(fs::directory_iterator(folder.parent_path()), {});
  select({2});
  beginDrag();
  EXPECT_EQ(drags, 2);
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder.parent_path()), {})),
            before);
}

TEST_F(ParityTest, AFailedDragShowsTheErrorBoxAndDragsNothing) {
  TempDir dir;
  form.OpenArchive(windowtest::WriteArchive(dir, windowtest::ThreeEntries()));
  int drags = 0;
  form.onDragOut = [&](IDataObject*) { ++drags; };
  select({0});
  // The temporary folder is gone.
  const fs::path missing = dir / "no such folder";
  wchar_t oldTmp[MAX_PATH] = {}, oldTemp[MAX_PATH] = {};
  GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
  GetEnvironmentVariableW(L"TEMP", oldTemp, MAX_PATH);
  SetEnvironmentVariableW(L"TMP", missing.c_str());
  SetEnvironmentVariableW(L"TEMP", missing.c_str());
  beginDrag();
  SetEnvironmentVariableW(L"TMP", oldTmp);
  SetEnvironmentVariableW(L"TEMP", oldTemp);
  EXPECT_EQ(drags, 0);
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_EQ(dialogs.log[0].rfind("error:Зорвик LOD файлов|", 0), 0u) << dialogs.log[0];

  // An entry that fails to be written: the error box, no drag.
  dialogs.log.clear();
  form.OpenArchive(windowtest::WriteArchive(dir, LodBuilder().Add("CON", "device"), "other.lod"));
  select({0});
  beginDrag();
  EXPECT_EQ(drags, 0);
  EXPECT_EQ(dialogs.log, Log{"error:Зорвик LOD файлов|File name is reserved on Windows."});
}

TEST_F(ParityTest, ANewScaleLaysTheWindowOutAgain) {
  TempDir dir;
  form.OpenArchive(windowtest::WriteArchive(dir, windowtest::ThreeEntries()));
  const int column = ListView_GetColumnWidth(list, 0);
  const int labelWidth = PlaceOf(form.Control(layout::kLabel1)).right - PlaceOf(form.Control(layout::kLabel1)).left;
  // (Twice the scale would not fit wine's screen, which keeps windows on it.)
  for (const int to : {dpi * 3 / 2, dpi}) {
    SCOPED_TRACE(to);
    RECT frame{0, 0, layout::Scale(form::kClientWidth, to), layout::Scale(form::kClientHeight, to)};
    AdjustWindowRectEx(&frame, layout::kStyle, FALSE, 0);
    OffsetRect(&frame, 40 - frame.left, 30 - frame.top);
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&frame));
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 30);
    RECT client{};
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, layout::Scale(form::kClientWidth, to));
    for (const form::Control& c : form::kControls) {
      const int id = layout::IdOf(c.id);
      const RECT r = PlaceOf(form.Control(id));
      EXPECT_EQ(r.left, layout::Scale(c.left, to)) << c.name;
      EXPECT_EQ(r.top, layout::Scale(c.top, to)) << c.name;
      if (id != layout::kLabel1 && id != layout::kLabel4) {
        EXPECT_EQ(r.right - r.left, layout::Scale(c.width, to)) << c.name;
      }
      if (id == layout::kImage1) continue;  // an icon has no font
      LOGFONTW font{};
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form.Control(id), WM_GETFONT, 0, 0)), sizeof font, &font);
      EXPECT_EQ(font.lfHeight, layout::Scale(-form::kFontPixels, to)) << c.name;
    }
    EXPECT_EQ(ListView_GetColumnWidth(list, 0), MulDiv(column, to, dpi));
    // The label still fits its text, in the new font.
    HWND label = form.Control(layout::kLabel1);
    wchar_t text[MAX_PATH] = {};
    GetWindowTextW(label, text, MAX_PATH);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    EXPECT_EQ(PlaceOf(label).right - PlaceOf(label).left, size.cx);
    if (to != dpi) {
      EXPECT_GT(size.cx, labelWidth);
    }
  }
}

}  // namespace
