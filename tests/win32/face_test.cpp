// The Win32 face, created for real in the test process and read back: the
// window and its controls, the virtual list over a loaded archive, the key
// preview, the in-place editor, a dropped file, and saves that write the
// right bytes. Runs headless under wine's null display driver.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "win32/Arguments.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"
#include "win32/Wide.h"

namespace fs = std::filesystem;
using lodtest::LodBuilder;
using lodtest::TempDir;
using Log = std::vector<std::string>;

namespace {

std::wstring ClassOf(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}

std::wstring TextOf(HWND h) {
  wchar_t text[512] = {};
  GetWindowTextW(h, text, 512);
  return text;
}

// A control's place in its parent's client area.
RECT PlaceOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::wstring CellText(HWND list, int row, int column) {
  wchar_t text[256] = {};
  ListView_GetItemText(list, row, column, text, 256);
  return text;
}

MSG KeyDown(HWND target, WPARAM key) {
  MSG msg{};
  msg.hwnd = target;
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  return msg;
}

// Handles every message waiting for this thread, as the program's loop does.
void Pump(TForm1& form) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!form.PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

std::string WriteArchive(const TempDir& dir, const LodBuilder& b, const std::string& name = "test.lod") {
  lodtest::WriteFile(dir / name, b.Build() + std::string(64, '\0'));
  return (dir / name).string();
}

LodBuilder ThreeEntries() {
  return LodBuilder()
      .Add("readme.txt", "plain text")
      .Add("sprite.bmp", lodtest::Packed("the inflated picture"))
      .Add("\xcf\xf0\xe8\xe2\xe5\xf2.txt", "hello");  // "Привет.txt" in code page 1251
}

class Win32FaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }
  Win32FaceTest() {
    lod::LODCat.clear();
    lod::LODCount = 0;
    form.onQuit = [this] { ++quits; };
    list = form.Control(layout::kListView1);
    dpi = GetDeviceCaps(GetDC(nullptr), LOGPIXELSY);
  }
  ~Win32FaceTest() override { lod::LODCat.clear(); }

  HWND control(int id) const { return form.Control(id); }
  void select(std::initializer_list<int> rows) {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int r : rows) ListView_SetItemState(list, r, LVIS_SELECTED, LVIS_SELECTED);
  }
  void click(int id) { SendMessageW(control(id), BM_CLICK, 0, 0); }

  ScriptedDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list;
  int dpi;
  int quits = 0;
};

TEST_F(Win32FaceTest, WindowAndControlsAsTheFormDescribesThem) {
  HWND w = form.Handle();
  EXPECT_EQ(TextOf(w), L"Зорвик LODов");
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, layout::Scale(522, dpi));
  EXPECT_EQ(client.bottom, layout::Scale(349, dpi));
  EXPECT_NE(SendMessageW(w, WM_GETICON, ICON_BIG, 0), 0);

  struct Expected {
    int id;
    const wchar_t* cls;
    RECT place;  // at 96 pixels per inch; a label's width is its text's
    const wchar_t* text;
  };
  const Expected controls[] = {
      {layout::kListView1, L"SysListView32", {8, 16, 393, 289}, L""},
      {layout::kButton1, L"Button", {408, 16, 508, 41}, L"Открыть"},
      {layout::kButton3, L"Button", {408, 112, 508, 137}, L"Выход"},
      {layout::kButton2, L"Button", {408, 48, 508, 73}, L"Сохранить"},
      {layout::kProgressBar1, L"msctls_progress32", {72, 320, 393, 337}, L""},
      {layout::kCheckBox1, L"Button", {400, 272, 497, 289}, L"Распаковать"},
      {layout::kButton4, L"Button", {408, 80, 508, 105}, L"Сохранить все"},
      {layout::kLabel1, L"Static", {72, 302, 0, 315}, L"нет"},
      {layout::kLabel2, L"Static", {8, 302, 46, 315}, L"Файл:"},
      {layout::kLabel3, L"Static", {8, 320, 64, 333}, L"Позиций:"},
      {layout::kLabel4, L"Static", {72, 320, 0, 333}, L"0"},
      {layout::kImage1, L"Static", {432, 304, 464, 336}, L""},
  };
  for (const Expected& c : controls) {
    HWND h = control(c.id);
    ASSERT_NE(h, nullptr) << c.id;
    EXPECT_EQ(_wcsicmp(ClassOf(h).c_str(), c.cls), 0) << c.id;
    EXPECT_EQ(TextOf(h), c.text) << c.id;
    const RECT r = PlaceOf(h);
    EXPECT_EQ(r.left, layout::Scale(c.place.left, dpi)) << c.id;
    EXPECT_EQ(r.top, layout::Scale(c.place.top, dpi)) << c.id;
    if (c.place.right != 0) EXPECT_EQ(r.right, layout::Scale(c.place.right, dpi)) << c.id;
    if (c.place.right == 0) EXPECT_GT(r.right, r.left) << c.id;  // fits its text
    EXPECT_EQ(r.bottom, layout::Scale(c.place.bottom, dpi)) << c.id;
  }
  // Bold labels carry a font of their own.
  auto weight = [](HWND h) {
    LOGFONTW f{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof f, &f);
    return f.lfWeight;
  };
  EXPECT_GE(weight(control(layout::kLabel2)), FW_BOLD);
  EXPECT_GE(weight(control(layout::kLabel3)), FW_BOLD);
  EXPECT_LT(weight(control(layout::kLabel1)), FW_BOLD);
  EXPECT_NE(SendMessageW(control(layout::kImage1), STM_GETICON, 0, 0), 0);

  // Start state.
  EXPECT_FALSE(IsWindowVisible(control(layout::kProgressBar1)));
  EXPECT_EQ(SendMessageW(control(layout::kProgressBar1), PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(IsDlgButtonChecked(w, layout::kCheckBox1), BST_CHECKED);
  EXPECT_EQ(ListView_GetItemCount(list), 0);
}

TEST_F(Win32FaceTest, ListColumnsAndTabOrder) {
  const LONG style = GetWindowLongW(list, GWL_STYLE);
  EXPECT_TRUE(style & LVS_REPORT);
  EXPECT_TRUE(style & LVS_OWNERDATA);
  EXPECT_TRUE(style & LVS_EDITLABELS);
  EXPECT_FALSE(style & LVS_SINGLESEL);
  EXPECT_FALSE(style & LVS_SHOWSELALWAYS);
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT);
  const std::pair<const wchar_t*, int> columns[] = {
      {L"Имя файла", 125}, {L"Позиция в LODе", 120}, {L"Размер", 120}};
  for (int i = 0; i < 3; ++i) {
    wchar_t text[64] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.pszText = text;
    c.cchTextMax = 64;
    ASSERT_TRUE(ListView_GetColumn(list, i, &c));
    EXPECT_STREQ(text, columns[i].first);
    EXPECT_EQ(c.cx, layout::Scale(columns[i].second, dpi));
    EXPECT_EQ(c.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
  const int order[] = {layout::kButton1,   layout::kButton3, layout::kButton2,
                       layout::kCheckBox1, layout::kButton4, layout::kListView1};
  HWND at = list;
  for (int id : order) {
    at = GetNextDlgTabItem(form.Handle(), at, FALSE);
    EXPECT_EQ(GetDlgCtrlID(at), id);
  }
}

TEST_F(Win32FaceTest, LoadFillsTheVirtualList) {
  TempDir dir;
  LodBuilder b = ThreeEntries();
  b.Add(LodBuilder::Record{"far.bin", "", 0xFFFFFFF0u, 0xFFFFFFFFu});
  const std::string path = WriteArchive(dir, b);
  dialogs.openAnswers.push_back(path);
  click(layout::kButton1);
  EXPECT_EQ(dialogs.log, Log{"open"});
  EXPECT_EQ(ListView_GetItemCount(list), 4);
  EXPECT_EQ(CellText(list, 0, 0), L"readme.txt");
  EXPECT_EQ(CellText(list, 0, 1), L"416");
  EXPECT_EQ(CellText(list, 0, 2), L"10");
  EXPECT_EQ(CellText(list, 2, 0), L"Привет.txt");
  EXPECT_EQ(CellText(list, 3, 1), L"272");
  EXPECT_EQ(CellText(list, 3, 2), L"4294967295");
  EXPECT_EQ(Narrow(TextOf(control(layout::kLabel1))), path);
  EXPECT_EQ(TextOf(control(layout::kLabel4)), L"4");
  EXPECT_EQ(Narrow(TextOf(form.Handle())), "Зорвик LODов - " + path);
  EXPECT_FALSE(IsWindowVisible(control(layout::kProgressBar1)));
  EXPECT_EQ(SendMessageW(control(layout::kProgressBar1), PBM_GETPOS, 0, 0), 3);

  // A file that is not an archive empties the list.
  lodtest::WriteFile(dir / "junk.lod", "not an archive");
  form.OpenArchive((dir / "junk.lod").string());
  EXPECT_EQ(ListView_GetItemCount(list), 0);
  EXPECT_EQ(TextOf(control(layout::kLabel1)), L"нет");
  EXPECT_EQ(TextOf(form.Handle()), L"Зорвик LODов");
}

TEST_F(Win32FaceTest, FullCatalogAppearsAtOnce) {
  TempDir dir;
  LodBuilder b;
  for (int i = 0; i < 65535; ++i) b.Add(LodBuilder::Record{"e" + std::to_string(i), "", 0u, 0u});
  form.OpenArchive(WriteArchive(dir, b));
  EXPECT_EQ(ListView_GetItemCount(list), 65535);
  EXPECT_EQ(CellText(list, 65534, 0), L"e65534");
  EXPECT_EQ(SendMessageW(control(layout::kProgressBar1), PBM_GETRANGE, FALSE, 0), 65535);
}

TEST_F(Win32FaceTest, SaveWritesTheSelectedEntry) {
  TempDir dir;
  form.OpenArchive(WriteArchive(dir, ThreeEntries()));
  TempDir out;
  select({1});
  dialogs.saveAnswers.push_back((out / "sprite.bmp").string());
  click(layout::kButton2);
  EXPECT_EQ(lodtest::ReadFile(out / "sprite.bmp"), "the inflated picture");

  // Raw with the box cleared; Enter in the list saves too.
  CheckDlgButton(form.Handle(), layout::kCheckBox1, BST_UNCHECKED);
  dialogs.saveAnswers.push_back((out / "raw.bin").string());
  MSG enter = KeyDown(list, VK_RETURN);
  EXPECT_TRUE(form.PreTranslate(enter));
  EXPECT_EQ(lodtest::ReadFile(out / "raw.bin"), lodtest::Packed("the inflated picture"));

  // Two rows: the message, nothing written.
  select({0, 2});
  click(layout::kButton2);
  EXPECT_EQ(dialogs.log, (Log{"save:sprite.bmp", "save:sprite.bmp",
                              "message:Нужно выделить из списка один файл."}));
  EXPECT_EQ(lodtest::FilesIn(out.path()), (Log{"raw.bin", "sprite.bmp"}));
}

TEST_F(Win32FaceTest, SaveAllPumpsMessagesBetweenEntries) {
  TempDir dir;
  LodBuilder b;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) b.Add(name, lodtest::Packed(name));
  form.OpenArchive(WriteArchive(dir, b));
  TempDir out;
  dialogs.dirAnswers.push_back(out.path().string());
  dialogs.confirmAnswers.push_back(true);
  // Waiting in the queue when the walk starts: Esc in the list (answered
  // Yes) and a click on "Открыть". Both are handled between two entries.
  PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(layout::kButton1, BN_CLICKED),
               reinterpret_cast<LPARAM>(control(layout::kButton1)));
  bool enabledDuring = true;
  dialogs.onShow = [&](const std::string&) {
    enabledDuring = IsWindowEnabled(control(layout::kButton1)) != FALSE;
  };
  click(layout::kButton4);
  Pump(form);

  EXPECT_EQ(dialogs.log, (Log{"dir:Укажите каталог для записи распакованных файлов",
                              "confirm:Завершить работу программы?"}));
  EXPECT_FALSE(enabledDuring);
  EXPECT_EQ(quits, 1);  // after the walk
  EXPECT_EQ(lodtest::FilesIn(out.path()), (Log{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(lodtest::ReadFile(out / "c.txt"), "c.txt");
  EXPECT_FALSE(IsWindowVisible(control(layout::kProgressBar1)));
  EXPECT_TRUE(IsWindowEnabled(control(layout::kButton1)));
}

TEST_F(Win32FaceTest, EscAsksWhereverTheFocusIs) {
  for (int id : {layout::kListView1, layout::kButton2, layout::kCheckBox1}) {
    for (bool yes : {true, false}) {
      dialogs.log.clear();
      quits = 0;
      dialogs.confirmAnswers.push_back(yes);
      MSG esc = KeyDown(control(id), VK_ESCAPE);
      EXPECT_TRUE(form.PreTranslate(esc));
      EXPECT_EQ(dialogs.log, Log{"confirm:Завершить работу программы?"}) << id;
      EXPECT_EQ(quits, yes ? 1 : 0) << id;
    }
  }
  // The close box and "Выход": no question.
  dialogs.log.clear();
  quits = 0;
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
  click(layout::kButton3);
  EXPECT_EQ(quits, 2);
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_TRUE(IsWindow(form.Handle()));
}

TEST_F(Win32FaceTest, InPlaceEditChangesTheProposedNameOnly) {
  TempDir dir;
  form.OpenArchive(WriteArchive(dir, ThreeEntries()));
  SetFocus(list);
  HWND editor = ListView_EditLabel(list, 0);
  ASSERT_NE(editor, nullptr);
  SetWindowTextW(editor, L"notes.txt");
  MSG enter = KeyDown(editor, VK_RETURN);
  EXPECT_FALSE(form.PreTranslate(enter));  // the editor takes it and ends the edit
  DispatchMessageW(&enter);
  Pump(form);
  EXPECT_EQ(CellText(list, 0, 0), L"notes.txt");

  // (Esc in the editor, with a question that takes the focus as the real
  // one does: keyboard_test.cpp.)
  TempDir out;
  select({0});
  dialogs.saveAnswers.push_back((out / "notes.txt").string());
  click(layout::kButton2);
  EXPECT_EQ(dialogs.log, (Log{"save:notes.txt"}));
  EXPECT_EQ(lodtest::ReadFile(out / "notes.txt"), "plain text");
  EXPECT_EQ(lod::LODCat[0].Name, "readme.txt");
}

TEST_F(Win32FaceTest, DroppedFileOpens) {
  TempDir dir;
  const std::string path = WriteArchive(dir, ThreeEntries());
  const std::wstring wide = Widen(path);
  const SIZE_T bytes = sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), wide.c_str(), wide.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  SendMessageW(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(ListView_GetItemCount(list), 3);
  EXPECT_EQ(Narrow(TextOf(control(layout::kLabel1))), path);
}

TEST_F(Win32FaceTest, ArchiveOnTheCommandLineOpens) {
  // As Explorer starts the program: both paths quoted, the archive's in a
  // folder whose name is neither ASCII nor in the ANSI code page.
  TempDir dir;
  const std::u8string folderName = u8"Мои архивы";
  const fs::path folder = dir.path() / fs::path(folderName);
  fs::create_directory(folder);
  lodtest::WriteFile(folder / "test.lod", ThreeEntries().Build() + std::string(64, '\0'));
  const std::u8string utf8 = (folder / "test.lod").u8string();
  const std::string path(utf8.begin(), utf8.end());
  const std::wstring line = L"\"C:\\Program Files\\Zorvik\\zorvik.exe\" \"" + Widen(path) + L"\"";
  form.Behaviour().openCommandLine(CommandLineArguments(line.c_str()));
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(ListView_GetItemCount(list), 3);
  EXPECT_EQ(Narrow(TextOf(control(layout::kLabel1))), path);

  // A missing file: the open dialog's message, the archive before stays.
  form.Behaviour().openCommandLine(CommandLineArguments(L"zorvik.exe C:\\no\\such.lod"));
  EXPECT_EQ(dialogs.log, Log{"message:Файл не найден."});
  EXPECT_EQ(ListView_GetItemCount(list), 3);
}

TEST_F(Win32FaceTest, SavesReadAnArchiveNamedOutsideTheAnsiCodePage) {
  // The label shows the path; every save reads the archive at the path the
  // load was given.
  TempDir dir;
  const fs::path folder = dir.path() / fs::path(u8"档案 Ελλάδα");
  fs::create_directory(folder);
  lodtest::WriteFile(folder / "test.lod", ThreeEntries().Build() + std::string(64, '\0'));
  const std::u8string utf8 = (folder / "test.lod").u8string();
  form.OpenArchive(std::string(utf8.begin(), utf8.end()));
  ASSERT_EQ(ListView_GetItemCount(list), 3);
  TempDir out;
  select({1});
  dialogs.saveAnswers.push_back((out / "one.bmp").string());
  click(layout::kButton2);
  EXPECT_EQ(lodtest::ReadFile(out / "one.bmp"), "the inflated picture");
  TempDir all;
  dialogs.dirAnswers.push_back(all.path().string());
  click(layout::kButton4);
  EXPECT_EQ(lodtest::FilesIn(all.path()).size(), 3u);
  EXPECT_EQ(dialogs.log, (Log{"save:sprite.bmp", "dir:Укажите каталог для записи распакованных файлов"}));
}

TEST_F(Win32FaceTest, FailureInTheWindowProcedureShowsTheErrorBox) {
  // A failure outside the behaviour's commands (here the close box's quit)
  // stops at the window procedure: the error box, and the window runs on.
  form.onQuit = [] { throw std::runtime_error("no quit"); };
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(dialogs.log, Log{"error:Зорвик LOD файлов|no quit."});
  EXPECT_TRUE(IsWindow(form.Handle()));
  form.onQuit = [this] { ++quits; };
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(quits, 1);
}

TEST_F(Win32FaceTest, AboutOnADoubleClickOfTheIcon) {
  SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(layout::kImage1, STN_CLICKED),
               reinterpret_cast<LPARAM>(control(layout::kImage1)));
  EXPECT_TRUE(dialogs.log.empty());
  SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(layout::kImage1, STN_DBLCLK),
               reinterpret_cast<LPARAM>(control(layout::kImage1)));
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_EQ(dialogs.log[0].rfind("about:О программе|Зорвик LOD файлов. ", 0), 0u);
}

}  // namespace
