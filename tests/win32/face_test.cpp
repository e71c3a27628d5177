// The Win32 face, created for real in the test process and read back: the
// window and its controls, the virtual list over a loaded archive, the key
// preview, the in-place editor, a dropped file, and saves that write the
// right bytes. Runs headless under wine's null display driver.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/io/utf8.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"
#include "window/CommandLine.h"
#include "window/Form.h"

using lod::io::Narrow;
using lod::io::Widen;

namespace fs = std::filesystem;
using lodtest::LodBuilder;
using lodtest::TempDir;
using Log = std::vector<std::string>;

namespace {

// Opens what `line`, a whole command line, names, as the program's start
// does.
void OpenCommandLine(TForm1& form, const std::wstring& line) {
  const window::CommandLine parsed = window::ParseCommandLine(lod::io::CommandLineArguments(line.c_str()));
  if (parsed.archive) form.OpenArchive(*parsed.archive);
}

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
  RECT frame{};
  GetWindowRect(w, &frame);
  EXPECT_EQ(frame.left, layout::Scale(form::kLeft, dpi));
  EXPECT_EQ(frame.top, layout::Scale(form::kTop, dpi));
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, layout::Scale(form::kClientWidth, dpi));
  EXPECT_EQ(client.bottom, layout::Scale(form::kClientHeight, dpi));
  EXPECT_NE(SendMessageW(w, WM_GETICON, ICON_BIG, 0), 0);

  // Every control of the form's table, read back from the real window.
  auto classOf = [](form::Kind kind) {
    switch (kind) {
      case form::Kind::kList:
        return L"SysListView32";
      case form::Kind::kButton:
      case form::Kind::kCheckBox:
        return L"Button";
      case form::Kind::kProgressBar:
        return L"msctls_progress32";
      case form::Kind::kLabel:
      case form::Kind::kIcon:
        break;
    }
    return L"Static";
  };
  auto weight = [](HWND h) {
    LOGFONTW f{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof f, &f);
    return f.lfWeight;
  };
  for (const form::Control& c : form::kControls) {
    HWND h = control(layout::IdOf(c.id));
    ASSERT_NE(h, nullptr) << c.name;
    EXPECT_EQ(_wcsicmp(ClassOf(h).c_str(), classOf(c.kind)), 0) << c.name;
    EXPECT_EQ(TextOf(h), Widen(c.text)) << c.name;
    const RECT r = PlaceOf(h);
    EXPECT_EQ(r.left, layout::Scale(c.left, dpi)) << c.name;
    EXPECT_EQ(r.top, layout::Scale(c.top, dpi)) << c.name;
    EXPECT_EQ(r.bottom, layout::Scale(c.top + c.height, dpi)) << c.name;
    if (c.id == form::kLabel1 || c.id == form::kLabel4)
      EXPECT_GT(r.right, r.left) << c.name;  // shows a value: fits its text
    else
      EXPECT_EQ(r.right, layout::Scale(c.left + c.width, dpi)) << c.name;
    // The window itself is not shown yet: the control's own style says.
    EXPECT_EQ((GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0, c.visible) << c.name;
    EXPECT_EQ(weight(h) >= FW_BOLD, c.bold) << c.name;
  }
  EXPECT_NE(SendMessageW(control(layout::kImage1), STM_GETICON, 0, 0), 0);

  // Start state.
  EXPECT_EQ(SendMessageW(control(layout::kProgressBar1), PBM_GETRANGE, FALSE, 0),
            form::kProgressMaximum);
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
  for (int i = 0; i < static_cast<int>(std::size(form::kColumns)); ++i) {
    wchar_t text[64] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.pszText = text;
    c.cchTextMax = 64;
    ASSERT_TRUE(ListView_GetColumn(list, i, &c));
    EXPECT_EQ(std::wstring(text), Widen(form::kColumns[i].caption));
    EXPECT_EQ(c.cx, layout::Scale(form::kColumns[i].width, dpi));
    EXPECT_EQ(c.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
  // Tab walks the tab stops in the table's order, from the list round to it.
  std::vector<int> order;
  for (const form::Control& c : form::kControls)
    if (c.tabStop && c.id != form::kListView1) order.push_back(layout::IdOf(c.id));
  order.push_back(layout::kListView1);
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

// Drops `path` on the window as the shell does.
void DropFile(HWND window, const std::wstring& path) {
  const SIZE_T bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

TEST_F(Win32FaceTest, DroppedFileOpens) {
  TempDir dir;
  const std::string path = WriteArchive(dir, ThreeEntries());
  DropFile(form.Handle(), Widen(path));
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(ListView_GetItemCount(list), 3);
  EXPECT_EQ(Narrow(TextOf(control(layout::kLabel1))), path);

  // A name with half a surrogate pair has no UTF-8 form: the error box, and
  // the archive open before stays.
  DropFile(form.Handle(), L"C:\\games\\\xD800.lod");
  EXPECT_EQ(dialogs.log, Log{"error:Зорвик LOD файлов|Invalid filename."});
  EXPECT_EQ(ListView_GetItemCount(list), 3);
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
  OpenCommandLine(form, line);
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(ListView_GetItemCount(list), 3);
  EXPECT_EQ(Narrow(TextOf(control(layout::kLabel1))), path);

  // A missing file: the open dialog's message, the archive before stays.
  OpenCommandLine(form, L"zorvik.exe C:\\no\\such.lod");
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

namespace {

// Where a test points the temporary folder (TMP and TEMP) while it lives;
// child processes started meanwhile inherit it.
class TemporaryFolderAt {
 public:
  explicit TemporaryFolderAt(const fs::path& folder) {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
      wchar_t old[MAX_PATH + 1] = {};
      GetEnvironmentVariableW(name, old, MAX_PATH + 1);
      old_.emplace_back(name, old);
      SetEnvironmentVariableW(name, folder.c_str());
    }
  }
  ~TemporaryFolderAt() {
    for (const auto& [name, value] : old_) SetEnvironmentVariableW(name, value.c_str());
  }

 private:
  std::vector<std::pair<const wchar_t*, std::wstring>> old_;
};

// Makes `folder` look last written `minutes` ago.
void AgeFolder(const fs::path& folder, int minutes) {
  const HANDLE h = CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= static_cast<ULONGLONG>(minutes) * 60 * 10'000'000u;
  const FILETIME then{t.LowPart, t.HighPart};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
  CloseHandle(h);
}

constexpr wchar_t kHolderNote[] = L"ZORVIK_TEST_DRAG_HOLDER";

// Not a test of its own: the window that AKilledWindowsDragFolderGoesAtTheNextStart
// starts in a process of its own and kills. It makes a drag folder as a
// drag would, names it in the note file, and waits to be killed.
TEST(Win32DragFolders, HolderOfADragFolder) {
  wchar_t note[MAX_PATH + 1] = {};
  if (GetEnvironmentVariableW(kHolderNote, note, MAX_PATH + 1) == 0)
    GTEST_SKIP() << "started by AKilledWindowsDragFolderGoesAtTheNextStart only";
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  window::DragFolders folders;
  const std::string made = folders.Make(Narrow(temp));
  lodtest::WriteFile(fs::path(Widen(made)) / "a.txt", "one");
  const fs::path written = fs::path(note).concat(L".part");
  lodtest::WriteFile(written, made);
  fs::rename(written, note);
  Sleep(INFINITE);
}

// A window that is killed cannot remove its drag folder; the system lets go
// of its hold, and the next window to start removes the folder once it is
// older than the time its files are kept. While the window runs, its folder
// stays however old.
TEST(Win32DragFolders, AKilledWindowsDragFolderGoesAtTheNextStart) {
  TempDir temp;
  const TemporaryFolderAt at(temp.path());
  const fs::path note = temp / "made.txt";
  SetEnvironmentVariableW(kHolderNote, note.c_str());
  wchar_t self[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_filter=Win32DragFolders.HolderOfADragFolder";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  SetEnvironmentVariableW(kHolderNote, nullptr);
  ASSERT_TRUE(started);
  for (int i = 0; i < 600 && !fs::exists(note); ++i) Sleep(50);
  ASSERT_TRUE(fs::exists(note)) << "the holder made no folder";
  const fs::path folder = fs::path(Widen(lodtest::ReadFile(note))).parent_path();
  ASSERT_TRUE(fs::exists(folder / "a.txt"));
  AgeFolder(folder, 11);
  {
    ScriptedDialogs dialogs;
    TForm1 second(GetModuleHandleW(nullptr), dialogs);
  }
  EXPECT_TRUE(fs::exists(folder / "a.txt")) << "a running window's folder went";

  TerminateProcess(child.hProcess, 1);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  AgeFolder(folder, 11);
  {
    ScriptedDialogs dialogs;
    TForm1 next(GetModuleHandleW(nullptr), dialogs);
  }
  EXPECT_FALSE(fs::exists(folder)) << "the killed window's folder stayed";
}

}  // namespace
