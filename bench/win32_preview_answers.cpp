// How the Win32 window answers while a preview's picture decodes, under
// wine: F3 on an 8192 x 8192 PCX, then a key (Down) posted to the preview's
// view every 10 ms until the picture shows; each key's wait from its posting
// to its dispatch by the window's message loop is timed, and so is the
// decode, from F3 to the picture shown.
//
//   win32_preview_answers WORKDIR
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/big_images.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: win32_preview_answers WORKDIR\n");
    return 2;
  }
  OleInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const fs::path work = argv[1];
  fs::create_directories(work);
  const fs::path archive = work / "answers.lod";
  lodtest::WriteFile(archive, lodtest::LodBuilder().Add("big.pcx", lodtest::Packed(lodtest::BigPcx())).Build() +
                                  std::string(64, '\0'));
  FixedDialogs dialogs;
  TForm1 form(GetModuleHandleW(nullptr), dialogs);
  ShowWindow(form.Handle(), SW_SHOW);
  form.OpenArchive(archive.string());
  HWND list = form.Control(layout::kListView1);
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  const Clock::time_point start = Clock::now();
  form.Behaviour().preview();
  const double opened = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  PreviewWindow* view = form.Previews().Current();
  if (view == nullptr || !view->Decoding()) {
    std::fprintf(stderr, "no decode running after F3\n");
    return 1;
  }
  std::vector<Clock::time_point> posted;
  std::vector<double> waits;
  Clock::time_point next = Clock::now();
  while (view->Decoding()) {
    if (Clock::now() >= next) {
      posted.push_back(Clock::now());
      PostMessageW(view->Pane(), WM_KEYDOWN, VK_DOWN, 0);
      next += std::chrono::milliseconds(10);
    }
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
      continue;
    }
    const bool ours = msg.message == WM_KEYDOWN && msg.hwnd == view->Pane();
    if (!form.PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (ours && waits.size() < posted.size())
      waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted[waits.size()]).count());
  }
  const double decoded = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::sort(waits.begin(), waits.end());
  std::printf("F3 to the window shown: %.1f ms; to the picture shown: %.1f ms (%s)\n", opened, decoded,
              view->shown() == PreviewWindow::Shown::kImage ? "image" : "hex");
  if (waits.empty()) return 1;
  std::printf("%zu keys posted during the decode, answered after %.2f ms median, %.2f ms at most\n",
              waits.size(), waits[waits.size() / 2], waits.back());
  OleUninitialize();
  return 0;
}
