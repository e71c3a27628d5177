// The Win32 preview window (F3) through the program's own message loop:
// keys typed into the system's input queue, dialogs that are real modal
// windows. What the view shows, its keys, its closing, and how it stands
// beside the main window's modal dialogs and Save all; the one window
// stepping through the rows, the decode on a worker (held at a gate), and
// the program ending while WIC decodes (a child process).
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/io/utf8.h"
#include "tests/support/big_images.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/zlib_bomb.h"
#include "tests/win32/driver.h"
#include "win32/Layout.h"
#include "win32/PreviewImage.h"
#include "win32/PreviewWindow.h"
#include "win32/Unit1.h"
#include "window/Form.h"
#include "window/preview/DecodeWorkers.h"
#include "window/preview/PreviewKind.h"
#include "window/preview/PreviewRows.h"

using lodtest::LodBuilder;
using lodtest::TempDir;
using Log = std::vector<std::string>;
using Shown = PreviewWindow::Shown;
using win32test::Key;
using win32test::ModalDialogs;
using win32test::Pump;

namespace {

const std::string kQuestion = "confirm:Завершить работу программы?";
const std::string kSelectOne = std::string("message:") + form::kSelectOne;

std::wstring TextOf(HWND h) {
  wchar_t text[512] = {};
  GetWindowTextW(h, text, 512);
  return text;
}

// A key pressed with Ctrl held.
void CtrlKey(WORD vk) { win32test::KeyWith(VK_CONTROL, vk); }

std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}
std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A 24-bit BMP of 2 by 2 pixels: red, green on the top row; blue, white below.
std::string Bmp2x2() {
  const std::string rows = std::string("\xff\x00\x00\xff\xff\xff\x00\x00", 8) +  // blue, white
                           std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);   // red, green
  return "BM" + Le(54 + 16, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(2, 4) + Le(2, 4) +
         Le(1, 2) + Le(24, 2) + Le(0, 4) + Le(16, 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) +
         Le(0, 4) + rows;
}

// A 24-bit BMP of `width` by `height` pixels of a grey ramp.
std::string Bmp(int width, int height) {
  const int stride = (width * 3 + 3) / 4 * 4;
  std::string rows;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rows += std::string(3, static_cast<char>(x % 256));
    rows += std::string(static_cast<std::size_t>(stride - width * 3), '\0');
  }
  return "BM" + Le(54 + static_cast<std::uint32_t>(rows.size()), 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) +
         Le(static_cast<std::uint32_t>(width), 4) + Le(static_cast<std::uint32_t>(height), 4) + Le(1, 2) +
         Le(24, 2) + Le(0, 4) + Le(static_cast<std::uint32_t>(rows.size()), 4) + Le(2835, 4) + Le(2835, 4) +
         Le(0, 4) + Le(0, 4) + rows;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(static_cast<std::uint32_t>(crc));
}

// A PNG of one pixel of colour and alpha `rgba`.
std::string Png1x1(const std::string& rgba) {
  const std::string raw = std::string(1, '\0') + rgba;  // filter 0, then the pixel
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf n = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(n);
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", Be32(1) + Be32(1) + std::string("\x08\x06\x00\x00\x00", 5)) +
         PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

// An 8-bit PCX of 2 by 1 pixels, colours 1 (red) and 2 (blue) of its palette.
std::string Pcx2x1() {
  std::string s(128, '\0');
  s[0] = 0x0a;
  s[1] = 5;
  s[2] = 1;
  s[3] = 8;
  s.replace(8, 4, Le(1, 2) + Le(0, 2));  // the last column and row
  s[65] = 1;
  s.replace(66, 2, Le(2, 2));
  s += "\x01\x02\x0c";
  std::string palette(768, '\0');
  palette[3] = '\xff';      // 1: red
  palette[2 * 3 + 2] = '\xff';  // 2: blue
  return s + palette;
}

// The pixels of a decoded picture, 0xAARRGGBB, top row first.
std::vector<std::uint32_t> PixelsOf(const PreviewImage& image) {
  DIBSECTION dib{};
  if (GetObjectW(image.bitmap(), sizeof dib, &dib) != sizeof dib) return {};
  const auto* bits = static_cast<const std::uint32_t*>(dib.dsBm.bmBits);
  return {bits, bits + image.width() * image.height()};
}

window::Preview PreviewOf(const std::string& bytes) {
  window::Preview p;
  p.content.bytes.assign(bytes.begin(), bytes.end());
  p.kind = window::Classify(p.content.bytes);
  return p;
}

class PreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win32test::InitControls();
    // WIC is a COM component; the program has COM on its thread from the
    // start.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  PreviewTest() {
    list = form.Control(layout::kListView1);
    win32test::Start(form, dialogs, quits);
  }
  ~PreviewTest() override { lod::LODCat.clear(); }

  void load(const LodBuilder& b) {
    form.OpenArchive(windowtest::WriteArchive(dir, b));
    ASSERT_GT(ListView_GetItemCount(list), 0);
  }
  void select(std::initializer_list<int> rows) {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // F3 typed in the list with `rows` selected; the preview it showed, its
  // picture decoded, if any.
  PreviewWindow* f3(std::initializer_list<int> rows) {
    SetForegroundWindow(form.Handle());
    SetFocus(list);
    select(rows);
    Key(VK_F3);
    Pump(form);
    PreviewWindow* shown = form.Previews().Find(GetForegroundWindow());
    return shown != nullptr && decoded(shown) ? shown : nullptr;
  }
  // Pumps until the picture `view` shows is decoded.
  bool decoded(PreviewWindow* view) {
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (view->Decoding() && GetTickCount64() < deadline) Pump(form, 10);
    return !view->Decoding();
  }
  // The list's selected rows, and its focused row.
  std::vector<int> selectedRows() const {
    std::vector<int> rows;
    for (int i = -1; (i = ListView_GetNextItem(list, i, LVNI_SELECTED)) >= 0;) rows.push_back(i);
    return rows;
  }
  int focusedRow() const { return ListView_GetNextItem(list, -1, LVNI_FOCUSED); }

  TempDir dir, out;
  ModalDialogs dialogs;
  TForm1 form{GetModuleHandleW(nullptr), dialogs};
  HWND list;
  int quits = 0;
};

TEST_F(PreviewTest, F3ShowsTheSelectedEntry) {
  std::string binary;
  for (int i = 0; i < 300; ++i) binary += static_cast<char>(i % 7);
  LodBuilder b;
  b.Add("readme.txt", "first line\r\nвторая строка\n")
      .Add("data.bin", binary)
      .Add("picture.bmp", lodtest::Packed(Bmp2x2()))
      .Add("alpha.png", Png1x1(std::string("\x10\x20\x30\x00", 4)))
      .Add("tile.pcx", Pcx2x1())
      .Add("\xca\xe0\xf0\xf2\xe0.txt", lodtest::Packed("Карта\n"));
  load(b);
  const struct {
    int row;
    const wchar_t* title;
    Shown shown;
    std::size_t rows;
    const wchar_t* status;  // a part of the status line
  } cases[] = {
      {0, L"Просмотр - readme.txt", Shown::kText, 2, L"Не упакован: 38 байт."},
      {1, L"Просмотр - data.bin", Shown::kHex, 19, L"Не упакован: 300 байт."},
      {2, L"Просмотр - picture.bmp", Shown::kImage, 0, L"распакован: 70 байт."},
      {3, L"Просмотр - alpha.png", Shown::kImage, 0, L"Не упакован"},
      {4, L"Просмотр - tile.pcx", Shown::kImage, 0, L"Не упакован: 899 байт."},
      {5, L"Просмотр - Карта.txt", Shown::kText, 1, L"распакован: 11 байт."},
  };
  HWND first = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    PreviewWindow* view = f3({c.row});
    ASSERT_NE(view, nullptr);
    // One window shows each in turn.
    if (first == nullptr) first = view->Handle();
    EXPECT_EQ(view->Handle(), first);
    EXPECT_EQ(TextOf(view->Handle()), c.title);
    EXPECT_EQ(view->shown(), c.shown);
    EXPECT_EQ(view->rowCount(), c.rows);
    EXPECT_NE(TextOf(view->StatusLine()).find(c.status), std::wstring::npos) << TextOf(view->StatusLine());
    EXPECT_EQ(GetFocus(), view->Pane());
    EXPECT_TRUE(IsWindowEnabled(view->Handle()));
  }
  EXPECT_EQ(form.Previews().size(), 1u);
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(PreviewTest, TheCaptionTypedOverARowIsTheTitle) {
  load(LodBuilder().Add("old.txt", "text"));
  select({0});
  SetFocus(list);
  Key(VK_F2);
  Pump(form);
  HWND editor = ListView_GetEditControl(list);
  ASSERT_NE(editor, nullptr);
  // F3 in the editor is the editor's: nothing opens, the edit goes on.
  Key(VK_F3);
  Pump(form);
  EXPECT_EQ(form.Previews().size(), 0u);
  EXPECT_EQ(ListView_GetEditControl(list), editor);
  SendMessageW(editor, EM_SETSEL, 0, -1);
  win32test::Type(L"новое.txt");
  Key(VK_RETURN);
  Pump(form);
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TextOf(view->Handle()), L"Просмотр - новое.txt");
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(PreviewTest, NeedsExactlyOneRow) {
  load(LodBuilder().Add("a.txt", "a").Add("b.txt", "b"));
  for (const auto& rows : {std::initializer_list<int>{}, std::initializer_list<int>{0, 1}}) {
    dialogs.log.clear();
    dialogs.keys = {VK_RETURN};
    EXPECT_EQ(f3(rows), nullptr);
    EXPECT_EQ(dialogs.log, Log{kSelectOne});
    EXPECT_EQ(form.Previews().size(), 0u);
  }
}

// Esc and the close box close the view; neither reaches the main window's
// question, which asks again once the focus is back there.
TEST_F(PreviewTest, EscAndTheCloseBoxCloseTheViewWithoutTheQuestion) {
  load(LodBuilder().Add("a.txt", "a"));
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Esc");
    PreviewWindow* view = f3({0});
    ASSERT_NE(view, nullptr);
    if (closeBox)
      PostMessageW(view->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    else
      Key(VK_ESCAPE);
    Pump(form);
    EXPECT_EQ(form.Previews().size(), 0u);
    EXPECT_TRUE(dialogs.log.empty());
    EXPECT_EQ(quits, 0);
  }
  // Esc with a modifier is no key of the preview's (as on Linux).
  PreviewWindow* kept = f3({0});
  ASSERT_NE(kept, nullptr);
  win32test::KeyWith(VK_SHIFT, VK_ESCAPE);
  Pump(form);
  EXPECT_EQ(form.Previews().size(), 1u);
  EXPECT_TRUE(dialogs.log.empty());
  DestroyWindow(kept->Handle());
  Pump(form);
  // From the status line too.
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  Key(VK_TAB);
  Pump(form);
  EXPECT_EQ(GetFocus(), view->StatusLine());
  Key(VK_ESCAPE);
  Pump(form);
  EXPECT_EQ(form.Previews().size(), 0u);
  EXPECT_TRUE(dialogs.log.empty());
  ASSERT_TRUE(IsChild(form.Handle(), GetFocus()));
  dialogs.keys = {VK_ESCAPE};
  Key(VK_ESCAPE);
  Pump(form);
  EXPECT_EQ(dialogs.log, Log{kQuestion});
}

// The view's keys stay in it: Tab moves between the view and the status
// line, Enter saves nothing, Up and Down move the current row, the pages,
// Home, End and the other arrows scroll.
TEST_F(PreviewTest, KeysScrollTheViewAndNeverReachTheMainWindow) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "line " + std::to_string(i) + std::string(200, 'x') + "\n";
  load(LodBuilder().Add("long.txt", lines));
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->rowCount(), 1000u);
  const struct {
    const char* name;
    WORD key;
    bool ctrl;
    bool moved;  // down or right of where it was
    bool back;   // back at the top or the left edge
  } keys[] = {
      {"PgDn", VK_NEXT, false, true, false},     {"PgUp", VK_PRIOR, false, false, true},
      {"Ctrl+End", VK_END, true, true, false},   {"Ctrl+Home", VK_HOME, true, false, true},
      {"End", VK_END, false, true, false},       {"Home", VK_HOME, false, false, true},
      {"Right", VK_RIGHT, false, true, false},   {"Left", VK_LEFT, false, false, true},
  };
  Key(VK_DOWN);
  Pump(form);
  EXPECT_EQ(view->currentRow(), 1u);
  EXPECT_EQ(view->top(), 0);
  Key(VK_UP);
  Pump(form);
  EXPECT_EQ(view->currentRow(), 0u);
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    const long long top = view->top(), left = view->left();
    if (k.ctrl)
      CtrlKey(k.key);
    else
      Key(k.key);
    Pump(form);
    const bool horizontal = k.key == VK_LEFT || k.key == VK_RIGHT || ((k.key == VK_HOME || k.key == VK_END) && !k.ctrl);
    const long long now = horizontal ? view->left() : view->top();
    const long long was = horizontal ? left : top;
    if (k.moved) {
      EXPECT_GT(now, was);
    }
    if (k.back) {
      EXPECT_EQ(now, 0);
    }
  }
  CtrlKey(VK_END);
  Pump(form);
  EXPECT_GT(view->top(), 900);
  EXPECT_LT(view->top(), 1000);
  // The wheel, turned towards the user, goes down.
  const long long top = view->top();
  SendMessageW(view->Pane(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_LT(view->top(), top);
  Key(VK_TAB);
  Pump(form);
  EXPECT_EQ(GetFocus(), view->StatusLine());
  Key(VK_TAB);
  Pump(form);
  EXPECT_EQ(GetFocus(), view->Pane());
  Key(VK_RETURN);
  Pump(form);
  EXPECT_TRUE(dialogs.log.empty()) << dialogs.log[0];
  EXPECT_EQ(form.Previews().size(), 1u);
}

TEST_F(PreviewTest, CtrlPlusMinusAndTheWheelZoomAPicture) {
  load(LodBuilder().Add("picture.bmp", Bmp2x2()).Add("text.txt", "text"));
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->shown(), Shown::kImage);
  EXPECT_EQ(view->zoom(), 100);
  CtrlKey(VK_OEM_PLUS);
  Pump(form);
  EXPECT_EQ(view->zoom(), 150);
  CtrlKey(VK_SUBTRACT);
  CtrlKey(VK_OEM_MINUS);
  Pump(form);
  EXPECT_EQ(view->zoom(), 75);
  SendMessageW(view->Pane(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
  EXPECT_EQ(view->zoom(), 100);
  SendMessageW(view->Pane(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
  EXPECT_EQ(view->zoom(), 50);
  // Text has no zoom.
  PreviewWindow* text = f3({1});
  ASSERT_NE(text, nullptr);
  CtrlKey(VK_OEM_PLUS);
  Pump(form);
  EXPECT_EQ(text->zoom(), 100);
}

// A picture larger than the window opens fitted, centred, its factor in the
// status line; Ctrl+0 shows it at 1:1 and Ctrl+9 fits it again, the status
// line following; a resize refits it.
TEST_F(PreviewTest, ALargePictureOpensFittedWithItsFactorShown) {
  load(LodBuilder().Add("wide.bmp", lodtest::Packed(Bmp(1600, 100))).Add("small.bmp", Bmp2x2()));
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->shown(), Shown::kImage);
  const window::PreviewPane& place = view->place();
  RECT inside{};
  GetClientRect(view->Pane(), &inside);
  EXPECT_TRUE(place.fitted());
  EXPECT_EQ(place.contentWidth(), inside.right);
  EXPECT_LT(view->zoom(), 100);
  EXPECT_GT(place.origin().y, 0);  // centred down
  const std::wstring percent = L" · " + std::to_wstring(view->zoom()) + L" %";
  const std::wstring status = TextOf(view->StatusLine());
  EXPECT_EQ(status.substr(status.size() - percent.size()), percent) << status;
  CtrlKey('0');
  Pump(form);
  EXPECT_EQ(view->zoom(), 100);
  EXPECT_FALSE(place.fitted());
  EXPECT_NE(TextOf(view->StatusLine()).find(L" · 100 %"), std::wstring::npos);
  CtrlKey('9');
  Pump(form);
  EXPECT_TRUE(place.fitted());
  RECT frame{};
  GetWindowRect(view->Handle(), &frame);
  const int fitted = view->zoom();
  SetWindowPos(view->Handle(), nullptr, 0, 0, (frame.right - frame.left) / 2, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
  Pump(form);
  EXPECT_LT(view->zoom(), fitted);
  EXPECT_NE(TextOf(view->StatusLine()).find(L" · " + std::to_wstring(view->zoom()) + L" %"), std::wstring::npos);
  UpdateWindow(view->Pane());  // drawn fitted
  // A small picture opens at 1:1, centred both ways.
  PreviewWindow* small = f3({1});
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->zoom(), 100);
  GetClientRect(small->Pane(), &inside);
  EXPECT_EQ(small->place().origin().x, (inside.right - 2) / 2);
  EXPECT_EQ(small->place().origin().y, (inside.bottom - 2) / 2);
}

// Ctrl+C in text copies the current row, or the rows selected by Shift+Down
// or a drag of the mouse, with CR LF line ends; in a picture the picture at
// 1:1 with its alpha.
TEST_F(PreviewTest, CtrlCCopiesRowsAndPictures) {
  load(LodBuilder()
           .Add("lines.txt", "first\tone\nвторая\r\nthird, the longest line of them\n")
           .Add("alpha.png", Png1x1(std::string("\x10\x20\x30\x80", 4))));
  PreviewWindow* text = f3({0});
  ASSERT_NE(text, nullptr);
  const auto clipboardText = [&] {
    std::wstring got;
    if (!OpenClipboard(nullptr)) return got;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT); h != nullptr) {
      got = static_cast<const wchar_t*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return got;
  };
  CtrlKey('C');
  Pump(form);
  EXPECT_EQ(clipboardText(), L"first\tone");
  win32test::KeyWith(VK_SHIFT, VK_DOWN);
  Pump(form);
  CtrlKey('C');
  Pump(form);
  EXPECT_EQ(clipboardText(), L"first\tone\r\nвторая");
  CtrlKey('A');
  CtrlKey('C');
  Pump(form);
  EXPECT_EQ(clipboardText(), L"first\tone\r\nвторая\r\nthird, the longest line of them");
  // A click chooses a row, a drag selects down to the row under the mouse.
  TEXTMETRICW tm{};
  HDC dc = GetDC(text->Pane());
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text->Pane(), WM_GETFONT, 0, 0)));
  GetTextMetricsW(dc, &tm);
  ReleaseDC(text->Pane(), dc);
  const int rowHeight = tm.tmHeight + tm.tmExternalLeading;
  PostMessageW(text->Pane(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, rowHeight + 2));
  PostMessageW(text->Pane(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 2 * rowHeight + 2));
  PostMessageW(text->Pane(), WM_LBUTTONUP, 0, MAKELPARAM(20, 2 * rowHeight + 2));
  Pump(form);
  EXPECT_EQ(text->currentRow(), 2u);
  EXPECT_EQ(text->place().selectionFirst(), 1u);
  CtrlKey('C');
  Pump(form);
  EXPECT_EQ(clipboardText(), L"вторая\r\nthird, the longest line of them");
  // "Переносить строки": rows wrapped at the pane's width, drawn so.
  text->SetWrapped(true);
  EXPECT_TRUE(text->place().wrapped());
  EXPECT_EQ(text->rowCount(), 3u);
  SetWindowPos(text->Handle(), nullptr, 0, 0, 220, 300, SWP_NOMOVE | SWP_NOZORDER);
  Pump(form);
  UpdateWindow(text->Pane());
  EXPECT_GT(text->rowCount(), 3u);
  EXPECT_EQ(text->rowsWidth(), text->place().contentWidth());
  EXPECT_LE(text->place().contentWidth(), text->place().pageWidth());
  text->SetWrapped(false);
  EXPECT_EQ(text->rowCount(), 3u);

  PreviewWindow* picture = f3({1});
  ASSERT_NE(picture, nullptr);
  CtrlKey('C');
  Pump(form);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE v5 = GetClipboardData(CF_DIBV5);
  ASSERT_NE(v5, nullptr);
  const auto* header = static_cast<const BITMAPV5HEADER*>(GlobalLock(v5));
  EXPECT_EQ(header->bV5Width, 1);
  EXPECT_EQ(header->bV5Height, 1);
  EXPECT_EQ(header->bV5BitCount, 32);
  EXPECT_EQ(header->bV5AlphaMask, 0xff000000u);
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, reinterpret_cast<const unsigned char*>(header) + header->bV5Size, 4);
  GlobalUnlock(v5);
  // The pixel as the file has it, alpha and all (give or take the rounding
  // of its premultiplied form).
  EXPECT_EQ(pixel >> 24, 0x80u);
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xff), 0x10, 1);
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xff), 0x20, 1);
  EXPECT_NEAR(static_cast<int>(pixel & 0xff), 0x30, 1);
  HANDLE dib = GetClipboardData(CF_DIB);
  EXPECT_NE(dib, nullptr);
  CloseClipboard();
  EXPECT_TRUE(dialogs.log.empty());
}

// The pixels as WIC and our PCX decoder give them, premultiplied by alpha.
TEST(PreviewImageTest, DecodesThePixels) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const struct {
    const char* name;
    std::string file;
    int width, height;
    std::vector<std::uint32_t> pixels;
  } cases[] = {
      {"bmp", Bmp2x2(), 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
      {"png, transparent", Png1x1(std::string("\x10\x20\x30\x00", 4)), 1, 1, {0x00000000}},
      {"png, half transparent", Png1x1(std::string("\x10\x20\x30\x80", 4)), 1, 1, {0x80081018}},
      {"png, opaque", Png1x1("\x10\x20\x30\xff"), 1, 1, {0xFF102030}},
      {"pcx", Pcx2x1(), 2, 1, {0xFFFF0000, 0xFF0000FF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PreviewImage image = PreviewImage::Decode(PreviewOf(c.file));
    ASSERT_TRUE(image);
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(PixelsOf(image), c.pixels);
  }
}

// Images from strangers: a size past the limit is never decoded, data that
// the decoder refuses shows as hex; nothing crashes.
TEST_F(PreviewTest, HostileImagesOpenAsHex) {
  std::string hugeBmp = Bmp2x2();
  hugeBmp.replace(18, 8, Le(100000, 4) + Le(100000, 4));
  std::string cutBmp = Bmp2x2().substr(0, 60);
  std::string hugePng = Png1x1("\x10\x20\x30\xff");
  hugePng.replace(16, 8, Be32(1 << 30) + Be32(1 << 30));
  std::string badPng = Png1x1("\x10\x20\x30\xff");
  badPng[45] ^= 0x55;  // inside the compressed pixels
  const std::string cutPcx = Pcx2x1().substr(0, 129);
  LodBuilder b;
  b.Add("huge.bmp", hugeBmp).Add("cut.bmp", cutBmp).Add("huge.png", hugePng).Add("bad.png", badPng)
      .Add("cut.pcx", cutPcx);
  load(b);
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    PreviewWindow* view = f3({row});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shown(), Shown::kHex);
    UpdateWindow(view->Pane());
  }
  EXPECT_TRUE(dialogs.log.empty());
}

// Pictures of 8192 x 8192, a few hundred bytes packed each: WIC would hold
// each frame at its own depth besides the 32-bit bitmap, more than the bound
// in all, so each opens as hex without WIC being asked. Our PCX decoder
// writes straight into the bitmap, which is within it.
TEST_F(PreviewTest, BigPicturesPastTheirDecodeBoundOpenAsHex) {
  const std::string deepPng = lodtest::DeepPng();
  const struct {
    const char* name;
    std::string file;
    Shown shown;
  } cases[] = {
      {"png of 16 bits a channel", deepPng, Shown::kHex},
      {"icon holding it", lodtest::IconHolding(deepPng), Shown::kHex},
      {"rle8 bmp", lodtest::Rle8Bmp(), Shown::kHex},
      {"baseline jpeg", lodtest::BigJpeg(false), Shown::kHex},
      {"progressive jpeg", lodtest::BigJpeg(true), Shown::kHex},
      {"pcx", lodtest::BigPcx(), Shown::kImage},
  };
  LodBuilder b;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    b.Add(std::to_string(i) + ".bin", lodtest::Packed(cases[i].file));
  load(b);
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    SCOPED_TRACE(cases[row].name);
    PreviewWindow* view = f3({row});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shown(), cases[row].shown);
    if (cases[row].shown == Shown::kHex) {
      EXPECT_EQ(view->rowCount(), (cases[row].file.size() + 15) / 16);
    }
    UpdateWindow(view->Pane());
    PostMessageW(view->Handle(), WM_CLOSE, 0, 0);
    Pump(form);
  }
  EXPECT_TRUE(dialogs.log.empty());
}

// A packed entry that inflates to far more than it is kept: 64 MiB shown,
// and the status line says that the rest was not read.
TEST_F(PreviewTest, ADecompressionBombIsCutAtSixtyFourMebibytes) {
  load(LodBuilder().Add("bomb.bin", std::string(48, 'H') + lodtest::ZerosBomb(80)));
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->shown(), Shown::kHex);
  EXPECT_EQ(view->rowCount(), 64u * 1024 * 1024 / 16);
  const std::wstring status = TextOf(view->StatusLine());
  EXPECT_NE(status.find(L"распакован: больше 67108864 байт"), std::wstring::npos) << status;
  EXPECT_NE(status.find(L"показаны первые 64 МиБ, остальное не прочитано и не проверено"),
            std::wstring::npos)
      << status;
  CtrlKey(VK_END);
  Pump(form);
  EXPECT_GT(view->top(), 4000000);
}

// The width `text` takes in the font of `control`.
int DrawnWidth(HWND control, const std::wstring& text) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

int LineHeight(HWND control) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return tm.tmHeight;
}

// The status line's whole text shows in the space it is given: as many lines
// as its width needs, each within it, none scrolled away; the number of
// lines.
int StatusShowsWhole(HWND status) {
  const std::wstring text = TextOf(status);
  RECT given{};
  GetClientRect(status, &given);
  const int lines = static_cast<int>(SendMessageW(status, EM_GETLINECOUNT, 0, 0));
  const int height = LineHeight(status);
  EXPECT_GE(lines * given.right, DrawnWidth(status, text)) << "needs more lines than it has";
  EXPECT_LE(lines * height, given.bottom) << lines << " lines of " << height;
  EXPECT_EQ(SendMessageW(status, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  const LRESULT last = SendMessageW(status, EM_POSFROMCHAR, text.size() - 1, 0);
  const int x = static_cast<short>(LOWORD(last)), y = static_cast<short>(HIWORD(last));
  EXPECT_GE(x, 0);
  EXPECT_LE(x + DrawnWidth(status, text.substr(text.size() - 1)), given.right);
  EXPECT_LE(y + height, given.bottom);
  return lines;
}

// Under wine's fonts (Windows' own differ): the status line of a cut stream
// wraps and shows whole, however narrow the window; a hex dump opens wide
// enough that its rows, CP1251 column included, show whole, and the view
// then has nothing to scroll across.
TEST_F(PreviewTest, TheStatusLineAndTheHexRowsShowWhole) {
  load(LodBuilder().Add("bomb.bin", std::string(48, 'H') + lodtest::ZerosBomb(80)));
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->shown(), Shown::kHex);
  Pump(form);
  const HWND status = view->StatusLine();
  ASSERT_NE(TextOf(status).find(L"остальное не прочитано и не проверено"), std::wstring::npos);
  const int wideLines = StatusShowsWhole(status);

  const std::string bytes(16, 'H');
  const window::HexRows hex(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  const std::wstring row = lod::io::Widen(hex.row(0));
  ASSERT_NE(row.find(L"HHHHHHHHHHHHHHHH"), std::wstring::npos);
  RECT inside{};
  GetClientRect(view->Pane(), &inside);
  // The rows as drawn, their margins included, fit inside the view.
  EXPECT_GT(view->rowsWidth(), DrawnWidth(view->Pane(), row));
  EXPECT_LE(view->rowsWidth(), inside.right);
  Key(VK_END);
  Pump(form);
  EXPECT_EQ(view->left(), 0);

  // Narrower: the status line takes more lines, and still shows whole.
  SetWindowPos(view->Handle(), nullptr, 0, 0, 300, 400, SWP_NOMOVE | SWP_NOZORDER);
  Pump(form);
  EXPECT_GT(StatusShowsWhole(status), wideLines);
  // The rows now scroll across, End reaching a row's end.
  Key(VK_END);
  Pump(form);
  GetClientRect(view->Pane(), &inside);
  EXPECT_EQ(view->left(), view->rowsWidth() - inside.right);
}

// Notes whether the window `watched` is destroyed while `walker` saves all.
bool closedWhileWalking = false;
TForm1* walker = nullptr;
HWND watched = nullptr;
LRESULT CALLBACK WatchDestroy(int code, WPARAM wp, LPARAM lp) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && m->message == WM_DESTROY && m->hwnd == watched)
    closedWhileWalking = walker->isSavingAll();
  return CallNextHookEx(nullptr, code, wp, lp);
}

// While a modal dialog of the main window is open, the previews take no
// input either; during Save all they work, and their Esc is theirs.
TEST_F(PreviewTest, ModalDialogsDisableThePreviewsAndSaveAllDoesNot) {
  LodBuilder b;
  for (int i = 0; i < 60; ++i) b.Add("e" + std::to_string(i) + ".txt", lodtest::Packed("entry"));
  load(b);
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  HWND preview = view->Handle();
  bool enabledInDialog = true;
  dialogs.whileOpen = [&](const std::string&, HWND) { enabledInDialog = IsWindowEnabled(preview) != FALSE; };
  dialogs.keys = {VK_RETURN};
  f3({});  // the box that asks for one row
  EXPECT_EQ(dialogs.log, Log{kSelectOne});
  EXPECT_FALSE(enabledInDialog);
  EXPECT_TRUE(IsWindowEnabled(preview));

  // Save all: once the folder is chosen, Esc is typed into the preview; it
  // closes the preview during the walk and asks nothing.
  dialogs.log.clear();
  dialogs.whileOpen = nullptr;
  dialogs.folder = out.path().string();
  dialogs.keys = {VK_RETURN};
  dialogs.afterClose = [&](const std::string& what) {
    if (what != "dir") return;
    SetForegroundWindow(preview);
    SetFocus(view->Pane());
    Key(VK_ESCAPE);
  };
  closedWhileWalking = false;
  walker = &form;
  watched = preview;
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchDestroy, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  SetForegroundWindow(form.Handle());
  SetFocus(form.Control(layout::kButton4));
  win32test::Click(form.Control(layout::kButton4));
  Pump(form);
  UnhookWindowsHookEx(hook);
  dialogs.afterClose = nullptr;
  EXPECT_EQ(dialogs.log, Log{"dir"});
  EXPECT_TRUE(closedWhileWalking);
  EXPECT_EQ(form.Previews().size(), 0u);
  EXPECT_EQ(lodtest::FilesIn(out.path()).size(), 60u);
  EXPECT_EQ(quits, 0);
}

// Ctrl+Page Down and Ctrl+Page Up step the one preview through the rows,
// stopping at the ends; the row shown is the list's only selected and
// focused one; the window keeps its place, its size and a picture's zoom.
TEST_F(PreviewTest, CtrlPageKeysStepThroughTheRows) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\n";
  load(LodBuilder()
           .Add("a.txt", lines)
           .Add("one.bmp", Bmp2x2())
           .Add("b.bin", std::string("\x01\x02", 2))
           .Add("two.pcx", Pcx2x1()));
  PreviewWindow* view = f3({0});
  ASSERT_NE(view, nullptr);
  const HWND window = view->Handle();
  RECT placed{};
  GetWindowRect(window, &placed);
  // Page Down alone scrolls the text.
  Key(VK_NEXT);
  Pump(form);
  EXPECT_GT(view->top(), 0);
  EXPECT_EQ(TextOf(window), L"Просмотр - a.txt");
  const struct {
    WORD key;
    int row;
    const wchar_t* title;
    Shown shown;
  } steps[] = {
      {VK_NEXT, 1, L"Просмотр - one.bmp", Shown::kImage},  {VK_NEXT, 2, L"Просмотр - b.bin", Shown::kHex},
      {VK_NEXT, 3, L"Просмотр - two.pcx", Shown::kImage},  {VK_NEXT, 3, L"Просмотр - two.pcx", Shown::kImage},
      {VK_PRIOR, 2, L"Просмотр - b.bin", Shown::kHex},     {VK_PRIOR, 1, L"Просмотр - one.bmp", Shown::kImage},
      {VK_PRIOR, 0, L"Просмотр - a.txt", Shown::kText},    {VK_PRIOR, 0, L"Просмотр - a.txt", Shown::kText},
  };
  bool zoomed = false;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.row);
    CtrlKey(s.key);
    Pump(form);
    ASSERT_TRUE(decoded(view));
    EXPECT_EQ(form.Previews().Current(), view);
    EXPECT_EQ(view->Handle(), window);
    EXPECT_EQ(TextOf(window), s.title);
    EXPECT_EQ(view->shown(), s.shown);
    EXPECT_EQ(selectedRows(), std::vector<int>{s.row});
    EXPECT_EQ(focusedRow(), s.row);
    EXPECT_EQ(GetForegroundWindow(), window);
    if (s.shown != Shown::kImage) continue;
    // The zoom set at the first picture holds at the next.
    EXPECT_EQ(view->zoom(), zoomed ? 200 : 100);
    if (!zoomed) {
      CtrlKey(VK_OEM_PLUS);
      CtrlKey(VK_OEM_PLUS);
      Pump(form);
      EXPECT_EQ(view->zoom(), 200);
      zoomed = true;
    }
  }
  RECT now{};
  GetWindowRect(window, &now);
  EXPECT_TRUE(EqualRect(&now, &placed));
  EXPECT_TRUE(dialogs.log.empty());
}

// Holds every preview's decode until released, as a slow decoder would.
class DecodeGate {
 public:
  DecodeGate() {
    window::SetDecodeGate([this](const std::atomic<bool>& stop) {
      std::unique_lock lock(mutex_);
      ++arrived_;
      stop_ = &stop;
      opened_.wait(lock, [&] { return open_; });
    });
  }
  ~DecodeGate() {
    release();
    window::WorkersEnded(std::chrono::seconds(30));
    window::SetDecodeGate(nullptr);
  }
  int arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stop_ != nullptr && stop_->load();
  }
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int arrived_ = 0;
  const std::atomic<bool>* stop_ = nullptr;
};

// Pumps until `done` or ten seconds have gone.
template <class Done>
bool PumpUntil(TForm1& form, Done done) {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!done() && GetTickCount64() < deadline) Pump(form, 10);
  return done();
}

// The window shows "Чтение..." at once and answers keys while the picture
// decodes; a picture decoded for a look left behind is never shown.
TEST_F(PreviewTest, AnswersKeysWhileAPictureDecodes) {
  load(LodBuilder().Add("slow.pcx", Pcx2x1()).Add("note.txt", "text"));
  DecodeGate gate;
  SetForegroundWindow(form.Handle());
  SetFocus(list);
  select({0});
  Key(VK_F3);
  Pump(form);
  PreviewWindow* view = form.Previews().Current();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TextOf(view->Handle()), L"Просмотр - slow.pcx");
  EXPECT_EQ(TextOf(view->StatusLine()), L"Чтение...");
  ASSERT_TRUE(PumpUntil(form, [&] { return gate.arrived() == 1; }));
  EXPECT_TRUE(view->Decoding());
  EXPECT_EQ(GetForegroundWindow(), view->Handle());
  CtrlKey(VK_NEXT);
  Pump(form);
  EXPECT_EQ(TextOf(view->Handle()), L"Просмотр - note.txt");
  EXPECT_EQ(view->shown(), Shown::kText);
  EXPECT_EQ(TextOf(view->StatusLine()), L"Не упакован: 4 байт.");
  EXPECT_FALSE(view->Decoding());  // the text waits for nothing, the old decode runs on
  EXPECT_TRUE(gate.stopped());
  gate.release();
  ASSERT_TRUE(window::WorkersEnded(std::chrono::seconds(10)));
  Pump(form);
  EXPECT_EQ(view->shown(), Shown::kText);
  EXPECT_FALSE(view->Decoding());
  // Back to it: decoded again, and shown.
  CtrlKey(VK_PRIOR);
  Pump(form);
  ASSERT_TRUE(decoded(view));
  EXPECT_EQ(view->shown(), Shown::kImage);
  EXPECT_TRUE(dialogs.log.empty());
}

// Esc, the close box or another archive loaded while a decode runs: the
// window goes at once, and the picture that comes back later with it.
TEST_F(PreviewTest, ClosingOrALoadDropsTheDecode) {
  for (const char* how : {"Esc", "close box", "load"}) {
    SCOPED_TRACE(how);
    load(LodBuilder().Add("slow.pcx", Pcx2x1()));
    DecodeGate gate;
    SetForegroundWindow(form.Handle());
    SetFocus(list);
    select({0});
    Key(VK_F3);
    Pump(form);
    PreviewWindow* view = form.Previews().Current();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil(form, [&] { return gate.arrived() == 1; }));
    if (std::string(how) == "Esc")
      Key(VK_ESCAPE);
    else if (std::string(how) == "close box")
      PostMessageW(view->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    else
      load(LodBuilder().Add("other.txt", "x"));
    Pump(form);
    EXPECT_EQ(form.Previews().size(), 0u);
    EXPECT_TRUE(gate.stopped());
    gate.release();
    ASSERT_TRUE(window::WorkersEnded(std::chrono::seconds(10)));
    Pump(form);
    EXPECT_EQ(form.Previews().size(), 0u);
    EXPECT_TRUE(dialogs.log.empty());
    EXPECT_EQ(quits, 0);
  }
}

constexpr wchar_t kEndArchive[] = L"ZORVIK_TEST_END_ARCHIVE";
constexpr wchar_t kEndNote[] = L"ZORVIK_TEST_END_NOTE";

// Not a test of its own: EndsPromptlyWhileWicDecodes runs it in a process of
// its own. Shows the archive's first entry, a JPEG that WIC takes a while
// over, closes the main window once the decode is inside WIC, and ends as
// the program does (win32/main.cpp). Notes whether the worker was still
// decoding, and when the window was closed.
TEST(Win32PreviewEnd, ChildEndsWhileDecoding) {
  wchar_t archive[MAX_PATH + 1] = {}, note[MAX_PATH + 1] = {};
  if (GetEnvironmentVariableW(kEndArchive, archive, MAX_PATH + 1) == 0 ||
      GetEnvironmentVariableW(kEndNote, note, MAX_PATH + 1) == 0)
    GTEST_SKIP() << "started by EndsPromptlyWhileWicDecodes only";
  win32test::InitControls();
  OleInitialize(nullptr);
  ScriptedDialogs dialogs;
  FILETIME closed{};
  static std::atomic<bool> enter{false};
  window::SetDecodeGate([](const std::atomic<bool>&) {
    while (!enter) Sleep(1);
  });
  int status = 0;
  {
    TForm1 form(GetModuleHandleW(nullptr), dialogs);
    ShowWindow(form.Handle(), SW_SHOW);
    form.OpenArchive(lod::io::Narrow(archive));
    HWND list = form.Control(layout::kListView1);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PostMessageW(list, WM_KEYDOWN, VK_F3, 0);
    bool closing = false, quit = false;
    while (!quit) {
      MSG msg;
      while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          quit = true;
          status = static_cast<int>(msg.wParam);
        } else if (!form.PreTranslate(msg)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
      if (!quit && !closing && form.Previews().Current() != nullptr) {
        closing = true;
        enter = true;
        // Well inside WIC by now: a JPEG of 5632 x 5632 takes a while.
        Sleep(100);
        GetSystemTimeAsFileTime(&closed);
        PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
      }
      if (!quit) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  const bool decoding = !window::WorkersEnded(std::chrono::milliseconds(0));
  lodtest::WriteFile(std::filesystem::path(note),
                     std::string(decoding ? "decoding" : "ended") + " " +
                         std::to_string((std::uint64_t{closed.dwHighDateTime} << 32) | closed.dwLowDateTime));
  std::exit(window::EndWithWorkers(status));
}

// The program, its main window closed while WIC decodes a preview's
// picture, ends at once and cleanly: the worker inside WIC is abandoned.
TEST(Win32PreviewEnd, EndsPromptlyWhileWicDecodes) {
  TempDir temp;
  const std::filesystem::path archive = temp / "big.lod";
  lodtest::WriteFile(archive, LodBuilder().Add("big.jpg", lodtest::Packed(lodtest::BigJpeg(false, 5632))).Build() +
                                  std::string(64, '\0'));
  const std::filesystem::path note = temp / "note.txt";
  SetEnvironmentVariableW(kEndArchive, archive.c_str());
  SetEnvironmentVariableW(kEndNote, note.c_str());
  wchar_t self[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_filter=Win32PreviewEnd.ChildEndsWhileDecoding";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  SetEnvironmentVariableW(kEndArchive, nullptr);
  SetEnvironmentVariableW(kEndNote, nullptr);
  ASSERT_TRUE(started);
  const DWORD waited = WaitForSingleObject(child.hProcess, 60000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(child.hProcess, &created, &exited, &kernel, &user);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(status, 0u);
  const std::string said = lodtest::ReadFile(note);
  ASSERT_EQ(said.rfind("decoding ", 0), 0u) << said;
  const std::uint64_t closedAt = std::stoull(said.substr(9));
  const std::uint64_t endedAt = (std::uint64_t{exited.dwHighDateTime} << 32) | exited.dwLowDateTime;
  // For the record, not a bound: timing belongs to the benchmarks.
  RecordProperty("closeToEndMs", std::to_string((endedAt - closedAt) / 10000));
  std::printf("ended %llu ms after the main window closed\n",
              static_cast<unsigned long long>((endedAt - closedAt) / 10000));
}

}  // namespace
