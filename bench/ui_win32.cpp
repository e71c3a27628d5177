// The Win32 window under wine, outside the tests:
//
//   ui_win32 bench WORKDIR [N]  times opening a 65535-entry archive (the
//                            list filled and painted), Find's "Далее" and
//                            "Выделить все" on it, and Save all through
//                            the window of an N-entry one (2000)
//   ui_win32 find WORKDIR   the same archive opened, Find's buttons alone
//   ui_win32 show ARCHIVE [find|preview [SCREEN-PNG]]
//                            builds a small archive at ARCHIVE, opens it in
//                            the window with one row selected, and runs the
//                            message loop (for docs/screenshot-windows.png);
//                            with "find" the dialog "Найти" having found
//                            "bmp", with "preview" a look at a picture
#include <windows.h>
#include <commctrl.h>
#include <wincodec.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "bench/screenshot_archive.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "win32/FindDialog.h"
#include "win32/Layout.h"
#include "win32/Unit1.h"
#include "window/Dialogs.h"
#include "window/Find.h"
#include "window/FindForm.h"

namespace fs = std::filesystem;

namespace {

double TimeMs(const std::function<void()>& before, const std::function<void()>& run, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    before();
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// An archive of `count` entries of a few hundred bytes, every other one
// packed. Building one takes long under wine: one left from an earlier run
// is used again.
fs::path ManyEntries(const fs::path& work, int count) {
  const fs::path archive = work / ("many-" + std::to_string(count) + ".lod");
  if (fs::exists(archive)) return archive;
  lodtest::LodBuilder b;
  const std::string text = "grass tile stone wall water bridge tower gate sky cloud torch banner ";
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "entry%05d.dat", i);
    std::string content = text + std::to_string(i) + text;
    b.Add(name, i % 2 ? lodtest::Packed(content) : content);
  }
  lodtest::WriteFile(archive, b.Build() + std::string(64, '\0'));
  return archive;
}

// Find: a click on the dialog's button, the list repainted after it.
void FindTimes(TForm1& form) {
  HWND list = form.Control(layout::kListView1);
  form.find();
  Pump();
  FindDialog& find = *form.findDialog();
  struct FindCase {
    const char* name;
    const wchar_t* text;
    int button;
  };
  const FindCase finds[] = {
      {"find, Далее, plain text      ", L"entry6553", findform::kNext},
      {"find, Далее, pattern         ", L"*655?3.DAT", findform::kNext},
      {"find, Выделить все, plain    ", L"ENTRY", findform::kSelectAll},
      {"find, Выделить все, pattern  ", L"*1.dat", findform::kSelectAll},
      {"find, Выделить все, pattern 2", L"*2.dat", findform::kSelectAll},
  };
  for (const FindCase& f : finds) {
    SetWindowTextW(find.Control(findform::kName), f.text);
    const double ms = TimeMs([] {}, [&] {
      SendMessageW(find.Control(f.button), BM_CLICK, 0, 0);
      UpdateWindow(list);
    }, 3);
    std::printf("%s    %8.1f ms  (%u selected)\n", f.name, ms, ListView_GetSelectedCount(list));
    std::fflush(stdout);
  }
  // The matching alone, over the scripted view's copy of the names.
  ScriptedView names;
  for (const lod::TLODCatRec& rec : lod::LODCat) names.rows.push_back(lod::Cp1251ToUtf8(rec.Name));
  window::Find finder(names);
  const double matching = TimeMs([] {}, [&] { finder.next("entry6553"); }, 3);
  std::printf("find, Далее, matching alone      %8.1f ms\n", matching);
  std::fflush(stdout);
}

// Opens a 65535-entry archive; saves all of a `saveCount`-entry one (writing
// files under wine is slow: about 20 ms a file on the machine measured).
int Bench(const fs::path& work, int saveCount, bool findOnly) {
  fs::create_directories(work);
  const fs::path archive = ManyEntries(work, 65535);
  const fs::path out = work / "out";

  FixedDialogs dialogs;
  dialogs.archive = archive.string();
  dialogs.folder = out.string();
  TForm1 form(GetModuleHandleW(nullptr), dialogs);
  form.onQuit = [] {};
  ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
  Pump();
  HWND list = form.Control(layout::kListView1);
  if (findOnly) {
    form.Behaviour().openFile();
    UpdateWindow(form.Handle());
    Pump();
    FindTimes(form);
    return 0;
  }
  const double alone = TimeMs([] {}, [&] {
    lod::TLODLoadEvents none;
    lod::LoadLOD(archive.string(), none);
  }, 3);
  std::printf("open, catalog only (LoadLOD)   %8.1f ms\n", alone);
  std::fflush(stdout);
  const double countOnly = TimeMs([&] { ListView_SetItemCountEx(list, 0, 0); }, [&] {
    ListView_SetItemCountEx(list, 65535, LVSICF_NOSCROLL);
  }, 3);
  std::printf("list, item count set alone     %8.1f ms\n", countOnly);
  std::fflush(stdout);
  const double noPaint = TimeMs([] {}, [&] { form.Behaviour().openFile(); }, 1);
  std::printf("open, list filled (no paint)   %8.1f ms\n", noPaint);
  std::fflush(stdout);
  const double open = TimeMs([] {}, [&] {
    form.Behaviour().openFile();
    UpdateWindow(form.Handle());
    Pump();
  }, 3);
  std::printf("open, list filled and painted  %8.1f ms  (%d rows)\n", open, ListView_GetItemCount(list));
  std::fflush(stdout);
  FindTimes(form);
  dialogs.archive = ManyEntries(work, saveCount).string();
  form.Behaviour().openFile();
  const double saveAll = TimeMs([&] {
    fs::remove_all(out);
    fs::create_directories(out);
  }, [&] { form.Behaviour().saveAll(); }, 1);
  std::printf("save all, window               %8.1f ms  (%zu files)\n", saveAll,
              static_cast<std::size_t>(std::distance(fs::directory_iterator(out), {})));
  return 0;
}

// The whole screen as a PNG file at `path`, through the system's encoder
// (where no screenshot tool is at hand): the windows as wine's X11 driver
// drew them.
void SaveScreen(const std::wstring& path) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  GdiFlush();
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  const bool written =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
      SUCCEEDED(frame->SetSize(w, h)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
      SUCCEEDED(frame->WritePixels(h, w * 4, w * h * 4, static_cast<BYTE*>(bits))) &&
      SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  for (IUnknown* held : std::initializer_list<IUnknown*>{frame, encoder, stream, factory})
    if (held != nullptr) held->Release();
  SelectObject(copy, old);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  std::fprintf(stderr, written ? "wrote the screen\n" : "could not write the screen\n");
}

std::wstring screenPath;

int Show(const std::string& path, const std::string& extra) {
  lodtest::WriteFile(path, bench::ScreenshotArchive());

  FixedDialogs dialogs;
  TForm1 form(GetModuleHandleW(nullptr), dialogs);
  ShowWindow(form.Handle(), SW_SHOW);
  form.OpenArchive(path);
  HWND list = form.Control(layout::kListView1);
  const int row = extra == "preview" ? bench::kPictureRow : 6;
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetFocus(list);
  if (extra == "preview") {
    form.Behaviour().preview();
  } else if (extra == "find") {
    form.Behaviour().find();
    if (FindDialog* find = form.findDialog()) {
      SetWindowTextW(find->Control(findform::kName), L"bmp");
      for (int i = 0; i < 2; ++i)
        SendMessageW(find->Control(findform::kNext), BM_CLICK, 0, 0);
    }
  }
  if (!screenPath.empty()) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      SaveScreen(screenPath);
    });
  }
  return RunMessageLoop(form);
}

}  // namespace

int main(int argc, char** argv) {
  SetProcessDPIAware();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "bench") return Bench(argv[2], argc > 3 ? std::atoi(argv[3]) : 2000, false);
  if (mode == "find") return Bench(argv[2], 0, true);
  if (mode == "show") {
    if (argc > 4) screenPath.assign(argv[4], argv[4] + std::strlen(argv[4]));
    return Show(argv[2], argc > 3 ? argv[3] : "");
  }
  std::fprintf(stderr,
               "usage: ui_win32 bench WORKDIR [N] | find WORKDIR | show ARCHIVE [find|preview [SCREEN-PNG]]\n");
  return 2;
}
