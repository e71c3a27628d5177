// Opening the preview (F3) of a 10 MiB entry in the Win32 window under wine:
// the entry read (and inflated when packed), classified, the window made and
// its first screen painted. Stored and packed, as text, as hex and as a
// picture (a 24-bit BMP read by WIC). Prints the median of five runs each.
//
//   win32_preview WORKDIR
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"
#include "window/preview/Preview.h"

namespace fs = std::filesystem;

namespace {

// Runs the thread's messages until the picture `view` shows has come back
// from its worker.
void AwaitDecode(TForm1& form, const PreviewWindow& view) {
  while (view.Decoding()) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } else if (!form.PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

constexpr std::size_t kSize = 10u * 1024 * 1024;

std::string Text() {
  std::string s;
  s.reserve(kSize);
  for (int i = 0; s.size() < kSize; ++i)
    s += "line " + std::to_string(i) + ": grass tile stone wall water bridge tower gate\n";
  s.resize(kSize);
  return s;
}

std::string Binary() {
  std::mt19937 random(7);
  std::string s(kSize, '\0');
  // Half noise, half runs: a packed copy still inflates a little.
  for (std::size_t i = 0; i < kSize; ++i) s[i] = static_cast<char>(i % 4096 < 2048 ? random() : i / 4096);
  return s;
}

// A 24-bit BMP of about 10 MiB: 1870 by 1870 pixels.
std::string Bitmap() {
  const std::uint32_t side = 1870, row = side * 3 + (4 - side * 3 % 4) % 4;
  std::string s(54, '\0');
  const auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  s[0] = 'B';
  s[1] = 'M';
  put(2, 54 + row * side, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, side, 4);
  put(22, side, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, row * side, 4);
  s.resize(54 + static_cast<std::size_t>(row) * side);
  for (std::size_t i = 54; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 / 5);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: win32_preview WORKDIR\n");
    return 2;
  }
  SetProcessDPIAware();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  OleInitialize(nullptr);
  const fs::path work = argv[1];
  fs::create_directories(work);
  const std::string text = Text(), binary = Binary(), bitmap = Bitmap();
  lodtest::LodBuilder b;
  b.Add("text.txt", text).Add("text-packed.txt", lodtest::Packed(text));
  b.Add("data.bin", binary).Add("data-packed.bin", lodtest::Packed(binary));
  b.Add("picture.bmp", bitmap).Add("pic-packed.bmp", lodtest::Packed(bitmap));
  const fs::path archive = work / "preview.lod";
  lodtest::WriteFile(archive, b.Build() + std::string(64, '\0'));

  FixedDialogs dialogs;
  TForm1 form(GetModuleHandleW(nullptr), dialogs);
  ShowWindow(form.Handle(), SW_SHOW);
  form.OpenArchive(archive.string());
  HWND list = form.Control(layout::kListView1);
  for (int row = 0; row < ListView_GetItemCount(list); ++row) {
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
      ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
      ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
      const auto start = std::chrono::steady_clock::now();
      form.Behaviour().preview();
      PreviewWindow* view = form.Previews().Find(GetForegroundWindow());
      if (view == nullptr) {
        std::fprintf(stderr, "row %d: no preview opened\n", row);
        return 1;
      }
      AwaitDecode(form, *view);
      UpdateWindow(view->Pane());
      times.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      DestroyWindow(view->Handle());
      MSG idle{};
      form.PreTranslate(idle);  // lets the closed window's object go
    }
    std::sort(times.begin(), times.end());
    // The share of the core: the entry read, inflated and classified.
    std::vector<double> core;
    for (int run = 0; run < 5; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const window::Preview p = window::MakePreview(lod::LODCat[row], "x", archive.string(), nullptr);
      core.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(core.begin(), core.end());
    wchar_t name[64] = {};
    ListView_GetItemText(list, row, 0, name, 64);
    std::printf("%-16ls %9s bytes stored  open %6.1f ms (median of 5; %.1f to %.1f), of which "
                "read and classified %6.1f ms\n",
                name, std::to_string(lod::LODCat[row].Size).c_str(), times[2], times.front(),
                times.back(), core[2]);
  }
  OleUninitialize();
  return 0;
}
