// How much a preview (F3) of a big picture grows the Win32 window's peak
// working set under wine: from just before F3 to the preview shown and
// painted, for one picture of bench/preview_peak.h a run (the peak cannot be
// reset within a process), read with GetProcessMemoryInfo.
//
//   win32_preview_peak WORKDIR INDEX     (INDEX 0 to 5; bench/run.sh runs all)
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/catalog.h"
#include "bench/preview_peak.h"
#include "tests/support/scripted.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"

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

PROCESS_MEMORY_COUNTERS Counters() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: win32_preview_peak WORKDIR INDEX\n");
    return 2;
  }
  SetProcessDPIAware();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  OleInitialize(nullptr);
  const fs::path work = argv[1];
  const std::size_t index = std::strtoul(argv[2], nullptr, 10);
  fs::create_directories(work);
  std::vector<bench::PeakPicture> pictures = bench::PeakPictures();
  if (index >= pictures.size()) return 2;
  const fs::path archive = work / "peak.lod";
  lodtest::WriteFile(archive, bench::PeakArchive(pictures));
  const bench::PeakPicture picture{pictures[index].name, pictures[index].content};
  pictures.clear();
  pictures.shrink_to_fit();

  FixedDialogs dialogs;
  TForm1 form(GetModuleHandleW(nullptr), dialogs);
  ShowWindow(form.Handle(), SW_SHOW);
  form.OpenArchive(archive.string());
  HWND list = form.Control(layout::kListView1);
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
  ListView_SetItemState(list, static_cast<int>(index), LVIS_SELECTED, LVIS_SELECTED);
  // The fixtures were built before; the peak so far is theirs. The growth
  // is measured against what the process holds now, and counts only if the
  // peak after F3 passes the one before.
  const PROCESS_MEMORY_COUNTERS before = Counters();
  form.Behaviour().preview();
  PreviewWindow* view = form.Previews().Find(GetForegroundWindow());
  if (view == nullptr) {
    std::fprintf(stderr, "%s: no preview opened\n", picture.name);
    return 1;
  }
  AwaitDecode(form, *view);
  UpdateWindow(view->Pane());
  const PROCESS_MEMORY_COUNTERS after = Counters();
  const double mib = 1024.0 * 1024.0;
  const double growth =
      (static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize)) / mib;
  const double margin = bench::MarginMiB(picture);
  std::printf("%-18s %8zu bytes packed  shown as %-5s  peak grew %7.1f MiB (margin %.1f; peak before "
              "F3 %.1f MiB above the working set)%s\n",
              picture.name, static_cast<std::size_t>(lod::LODCat[index].Size),
              view->shown() == PreviewWindow::Shown::kImage ? "image" : "hex", growth, margin,
              (static_cast<double>(before.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize)) / mib,
              growth <= margin ? "" : "  OVER");
  OleUninitialize();
  return growth <= margin ? 0 : 1;
}
