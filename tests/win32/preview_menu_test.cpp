// A Win32 preview's menu and its save as PNG through the program's own
// message loop: the menu opened by Shift+F10, the Menu key and a right click,
// read as the system shows it and answered by typed keys; Ctrl+S and the
// menu's item writing the decoded picture at 1:1; and the real save dialog,
// owned by the preview, with every window of the program disabled while it
// is open.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/win32/driver.h"
#include "win32/Layout.h"
#include "win32/PngWriter.h"
#include "win32/PreviewImage.h"
#include "win32/PreviewWindow.h"
#include "win32/Unit1.h"
#include "win32/Win32Dialogs.h"
#include "window/Form.h"
#include "window/preview/PreviewKind.h"

using lodtest::LodBuilder;
using lodtest::TempDir;
using Log = std::vector<std::string>;
using win32test::Key;
using win32test::KeyWith;
using win32test::ModalDialogs;
using win32test::Pump;

namespace {

std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// A 24-bit BMP of 3 by 2 pixels, each of another colour.
std::string Bmp3x2() {
  const std::string bottom = std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9) + std::string(3, '\0');
  const std::string top = std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9) + std::string(3, '\0');
  const std::string rows = bottom + top;
  return "BM" + Le(54 + 24, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(3, 4) + Le(2, 4) + Le(1, 2) +
         Le(24, 2) + Le(0, 4) + Le(24, 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) + Le(0, 4) + rows;
}

window::Preview PreviewOf(const std::string& bytes) {
  window::Preview p;
  p.content.bytes.assign(bytes.begin(), bytes.end());
  p.kind = window::Classify(p.content.bytes);
  return p;
}

// The pixels of a decoded picture, 0xAARRGGBB, top row first.
std::vector<std::uint32_t> PixelsOf(const PreviewImage& image) {
  DIBSECTION dib{};
  if (GetObjectW(image.bitmap(), sizeof dib, &dib) != sizeof dib) return {};
  const auto* bits = static_cast<const std::uint32_t*>(dib.dsBm.bmBits);
  return {bits, bits + image.width() * image.height()};
}

std::vector<std::uint32_t> Decoded(const std::string& file) { return PixelsOf(PreviewImage::Decode(PreviewOf(file))); }

// The items of every popup menu the thread shows, as "text\tkey", a '-'
// before a greyed one, "--" for a separator.
std::vector<std::vector<std::wstring>> menus;
LRESULT CALLBACK WatchMenus(int code, WPARAM wp, LPARAM lp) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && m->message == WM_INITMENUPOPUP) {
    HMENU menu = reinterpret_cast<HMENU>(m->wParam);
    std::vector<std::wstring> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      if (state & MF_SEPARATOR) {
        items.push_back(L"--");
        continue;
      }
      wchar_t text[128] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      items.push_back(std::wstring((state & MF_GRAYED) ? L"-" : L"") + text);
    }
    menus.push_back(items);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

const std::vector<std::wstring> kPictureMenu{
    L"Следующий файл\tCtrl+PgDown", L"Предыдущий файл\tCtrl+PgUp", L"--", L"По размеру окна\tCtrl+9",
    L"Масштаб 1:1\tCtrl+0", L"Увеличить\tCtrl++", L"Уменьшить\tCtrl+-", L"--", L"Копировать\tCtrl+C",
    L"-Выделить все\tCtrl+A", L"-Переносить строки", L"--", L"Сохранить как PNG...\tCtrl+S", L"--",
    L"Закрыть\tEsc"};
// Items of the picture's menu, by their place among the items (separators
// not counted), for Choose().
constexpr int kZoomInItem = 4, kSaveItem = 9, kCloseItem = 10;

// Picks item `index` (separators not counted) of the menu the keys before
// open.
void Choose(int index) {
  for (int i = 0; i <= index; ++i) Key(VK_DOWN);
  Key(VK_RETURN);
}

enum class Opener { kShiftF10, kMenuKey, kRightClick };

class PreviewMenuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win32test::InitControls();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  PreviewMenuTest() {
    list = form.Control(layout::kListView1);
    win32test::Start(form, dialogs, quits);
    form.OpenArchive(windowtest::WriteArchive(
        dir, LodBuilder().Add("dir\\picture.bmp", Bmp3x2()).Add("notes.txt", "some text\r\n")));
    menus.clear();
    hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMenus, nullptr, GetCurrentThreadId());
  }
  ~PreviewMenuTest() override {
    UnhookWindowsHookEx(hook);
    lod::LODCat.clear();
  }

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

  // Opens the menu of `view` the way `how` says; the keys typed next answer
  // it.
  static void open(PreviewWindow* view, Opener how) {
    switch (how) {
      case Opener::kShiftF10:
        KeyWith(VK_SHIFT, VK_F10);
        break;
      case Opener::kMenuKey:
        Key(VK_APPS);
        break;
      case Opener::kRightClick:
        PostMessageW(view->Pane(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
        PostMessageW(view->Pane(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        break;
    }
  }

  TempDir dir, out;
  ModalDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list;
  HHOOK hook = nullptr;
  int quits = 0;
};

TEST_F(PreviewMenuTest, EachWayOpensTheMenuAndItsItemsRun) {
  for (const Opener how : {Opener::kShiftF10, Opener::kMenuKey, Opener::kRightClick}) {
    SCOPED_TRACE(static_cast<int>(how));
    menus.clear();
    PreviewWindow* view = f3(0);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->shown(), PreviewWindow::Shown::kImage);
    HWND window = view->Handle();
    open(view, how);
    Choose(kZoomInItem);
    Pump(form);
    ASSERT_EQ(menus.size(), 1u) << "one menu for one key";
    EXPECT_EQ(menus[0], kPictureMenu);
    EXPECT_EQ(view->zoom(), 150);
    // Esc closes the menu, and the window stays.
    open(view, how);
    Key(VK_ESCAPE);
    Pump(form);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(GetFocus(), view->Pane());
    // "Закрыть" closes it.
    open(view, how);
    Choose(kCloseItem);
    Pump(form);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(menus.size(), 3u);
  }
  EXPECT_EQ(dialogs.log, Log{});
}

TEST_F(PreviewMenuTest, ATextsMenuGreysThePictureCommandsAndCtrlSDoesNothing) {
  PreviewWindow* view = f3(1);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->shown(), PreviewWindow::Shown::kText);
  KeyWith(VK_SHIFT, VK_F10);
  Key(VK_ESCAPE);
  Pump(form);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], (std::vector<std::wstring>{
                          L"Следующий файл\tCtrl+PgDown", L"Предыдущий файл\tCtrl+PgUp", L"--",
                          L"-По размеру окна\tCtrl+9", L"-Масштаб 1:1\tCtrl+0", L"-Увеличить\tCtrl++",
                          L"-Уменьшить\tCtrl+-", L"--", L"Копировать\tCtrl+C", L"Выделить все\tCtrl+A",
                          L"Переносить строки", L"--", L"-Сохранить как PNG...\tCtrl+S", L"--",
                          L"Закрыть\tEsc"}));
  KeyWith(VK_CONTROL, 'S');
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{});
  EXPECT_TRUE(IsWindow(view->Handle()));
}

TEST(PngWriterTest, APicturesAlphaIsKept) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Premultiplied pixels, as a decoded picture holds them: transparent,
  // opaque, half transparent.
  const std::uint32_t pixels[] = {0x00000000u, 0xff2040c0u, 0x80102040u};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  std::memcpy(bits, pixels, sizeof pixels);
  const std::vector<unsigned char> png = EncodePng(dib, GUID_WICPixelFormat32bppPBGRA);
  DeleteObject(dib);
  const std::vector<std::uint32_t> back = Decoded(std::string(png.begin(), png.end()));
  ASSERT_EQ(back.size(), 3u);
  for (int i = 0; i < 3; ++i)
    for (int shift : {0, 8, 16, 24}) {
      const int want = static_cast<int>(pixels[i] >> shift & 0xff), got = static_cast<int>(back[i] >> shift & 0xff);
      EXPECT_LE(std::abs(want - got), 1) << "pixel " << i << " shift " << shift;
    }
}

TEST_F(PreviewMenuTest, SavesTheDecodedPictureAtOneToOne) {
  const std::vector<std::uint32_t> source = Decoded(Bmp3x2());
  ASSERT_EQ(source.size(), 6u);
  for (const bool byMenu : {false, true}) {
    SCOPED_TRACE(byMenu ? "menu" : "Ctrl+S");
    PreviewWindow* view = f3(0);
    ASSERT_NE(view, nullptr);
    // Zoomed (the one window keeps its zoom from the last look): the file
    // is at 1:1 still.
    KeyWith(VK_CONTROL, '0');
    KeyWith(VK_CONTROL, VK_OEM_PLUS);
    Pump(form);
    ASSERT_EQ(view->zoom(), 150);
    const std::filesystem::path target = out / (byMenu ? "menu.png" : "keys.png");
    dialogs.picturePath = target.string();
    dialogs.log.clear();
    dialogs.keys = {VK_RETURN};
    if (byMenu) {
      open(view, Opener::kMenuKey);
      Choose(kSaveItem);
    } else {
      KeyWith(VK_CONTROL, 'S');
    }
    Pump(form);
    EXPECT_EQ(dialogs.log, Log{"png:picture.png"});
    const std::string file = lodtest::ReadFile(target);
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(Decoded(file), source);
    EXPECT_TRUE(IsWindowEnabled(view->Handle()));
  }
}

TEST_F(PreviewMenuTest, AFailedSaveShowsTheSystemsReason) {
  PreviewWindow* view = f3(0);
  ASSERT_NE(view, nullptr);
  dialogs.picturePath = (out / "missing" / "x.png").string();
  dialogs.log.clear();
  dialogs.keys = {VK_RETURN, VK_RETURN};
  KeyWith(VK_CONTROL, 'S');
  Pump(form);
  ASSERT_EQ(dialogs.log.size(), 2u);
  EXPECT_EQ(dialogs.log[0], "png:picture.png");
  EXPECT_EQ(dialogs.log[1].rfind("error:", 0), 0u) << dialogs.log[1];
  EXPECT_TRUE(lodtest::FilesIn(out.path()).empty());
}

// The real dialogs, each found by its title once it shows and answered in
// turn: what it is, who owns it and which windows take input are looked at
// while it is open, then `answer` types into it.
struct RealDialogs {
  struct Step {
    std::wstring title;
    std::function<void(HWND)> answer;
    HWND owner = nullptr;
    bool mainEnabled = true, findEnabled = true, pictureEnabled = true;
  };
  static inline RealDialogs* self = nullptr;
  HWND main = nullptr, find = nullptr, picture = nullptr;
  std::vector<Step> steps;
  std::size_t done = 0;   // steps answered
  bool stuck = false;     // one stayed open long after it was answered
  int ticks = 0;

  // The timer's messages would keep the message loop busy: it stops once
  // the last dialog has come and gone, or one never came.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    RealDialogs* d = self;
    if (d == nullptr) return;
    ++d->ticks;
    HWND answered = d->done > 0 ? FindWindowW(nullptr, d->steps[d->done - 1].title.c_str()) : nullptr;
    if (answered != nullptr && d->ticks > 200) {
      // Never left open, whatever went wrong: the test fails, it does not
      // hang.
      d->stuck = true;
      PostMessageW(answered, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (answered != nullptr) return;
    if (d->done == d->steps.size() || d->ticks > 300) {
      KillTimer(nullptr, timer);
      return;
    }
    Step& step = d->steps[d->done];
    HWND shown = FindWindowW(nullptr, step.title.c_str());
    if (shown == nullptr || !IsWindowVisible(shown) || GetForegroundWindow() != shown) return;
    step.owner = GetWindow(shown, GW_OWNER);
    step.mainEnabled = IsWindowEnabled(d->main) != FALSE;
    step.findEnabled = IsWindowEnabled(d->find) != FALSE;
    step.pictureEnabled = IsWindowEnabled(d->picture) != FALSE;
    ++d->done;
    d->ticks = 0;
    step.answer(shown);
  }
};

// The name box of the save dialog (a combo box with an edit, cmb13) takes
// `name`, and Enter confirms it.
void TypeName(HWND dialog, const std::string& name) {
  SetFocus(GetDlgItem(dialog, 0x47c));
  win32test::Type(lod::io::Widen(name));
  Key(VK_RETURN);
}

TEST(Win32PictureDialog, OwnedByThePreviewWithEveryWindowDisabled) {
  win32test::InitControls();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Win32Dialogs real;
  TForm1 form{GetModuleHandleW(nullptr), real};
  real.setOwner(form.Handle());
  lod::LODCat.clear();
  ShowWindow(form.Handle(), SW_SHOW);
  SetForegroundWindow(form.Handle());
  TempDir dir, out;
  form.OpenArchive(windowtest::WriteArchive(dir, LodBuilder().Add("picture.bmp", Bmp3x2()).Add("b.txt", "b")));
  Pump(form);
  HWND list = form.Control(layout::kListView1);
  const auto open = [&](int row) -> HWND {
    SetForegroundWindow(form.Handle());
    SetFocus(list);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Key(VK_F3);
    Pump(form);
    // A picture is decoded off the window's thread.
    for (int i = 0; form.Previews().Current() != nullptr && form.Previews().Current()->Decoding() && i < 500; ++i) {
      Sleep(10);
      Pump(form);
    }
    return GetForegroundWindow();
  };
  RealDialogs dialogs;
  dialogs.main = form.Handle();
  // Every window of the program: the main window, the find dialog and the
  // preview.
  SetForegroundWindow(form.Handle());
  SetFocus(list);
  KeyWith(VK_CONTROL, 'F');
  Pump(form);
  dialogs.find = GetForegroundWindow();
  dialogs.picture = open(0);
  ASSERT_NE(form.Previews().Find(dialogs.picture), nullptr);
  ASSERT_NE(dialogs.find, form.Handle());
  ASSERT_NE(dialogs.find, dialogs.picture);
  RealDialogs::self = &dialogs;
  const auto save = [&](std::vector<RealDialogs::Step> steps) {
    dialogs.steps = std::move(steps);
    dialogs.done = 0;
    dialogs.ticks = 0;
    SetTimer(nullptr, 0, 30, RealDialogs::Tick);
    KeyWith(VK_CONTROL, 'S');
    Pump(form, 300);
  };
  const auto expectModal = [&](const RealDialogs::Step& step) {
    SCOPED_TRACE(lod::io::Narrow(step.title));
    EXPECT_EQ(step.owner, dialogs.picture);
    EXPECT_FALSE(step.mainEnabled);
    EXPECT_FALSE(step.findEnabled);
    EXPECT_FALSE(step.pictureEnabled);
  };
  const auto expectInputAgain = [&] {
    EXPECT_TRUE(IsWindowEnabled(form.Handle()));
    EXPECT_TRUE(IsWindowEnabled(dialogs.find));
    EXPECT_TRUE(IsWindowEnabled(dialogs.picture));
    EXPECT_EQ(GetActiveWindow(), dialogs.picture);
  };

  // A name typed without an extension gets ".png".
  save({{L"Сохранить как PNG", [&](HWND d) { TypeName(d, (out / "typed").string()); }}});
  ASSERT_EQ(dialogs.done, 1u);
  EXPECT_FALSE(dialogs.stuck);
  expectModal(dialogs.steps[0]);
  expectInputAgain();
  EXPECT_EQ(Decoded(lodtest::ReadFile(out / "typed.png")), Decoded(Bmp3x2()));

  // Into a folder that is not there: the error box, over the preview.
  save({{L"Сохранить как PNG", [&](HWND d) { TypeName(d, (out / "missing" / "x.png").string()); }},
        {lod::io::Widen(form::kAppTitle), [](HWND) { Key(VK_RETURN); }}});
  ASSERT_EQ(dialogs.done, 2u);
  EXPECT_FALSE(dialogs.stuck);
  expectModal(dialogs.steps[1]);
  expectInputAgain();
  EXPECT_EQ(lodtest::FilesIn(out.path()), std::vector<std::string>{"typed.png"});
  RealDialogs::self = nullptr;
  lod::LODCat.clear();
}

}  // namespace
