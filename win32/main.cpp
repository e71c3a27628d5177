// Start-up of the Windows program: DPI awareness, the common controls, the
// window, the archive named on the command line (`zorvik ARCHIVE`, as
// Explorer's "Open with" calls it), the message loop, and the shutdown that destroys the window and
// empties the catalog.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "archive/catalog.h"
#include "win32/Arguments.h"
#include "win32/Unit1.h"
#include "win32/Win32Dialogs.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // The manifest declares the program DPI-aware per monitor; this covers
  // systems that ignore that part of it (and fails harmlessly where the
  // manifest has already decided).
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  HMODULE user = GetModuleHandleW(L"user32.dll");
  const auto setContext = user != nullptr ? reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
                                                GetProcAddress(user, "SetProcessDpiAwarenessContext")))
                                          : nullptr;
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, by value: older headers lack it.
  if (setContext != nullptr)
    setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
  else
    SetProcessDPIAware();  // before Windows 10: aware of the system's DPI
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // The shell's folder browser needs COM on this thread.
  OleInitialize(nullptr);

  int status = 0;
  {
    Win32Dialogs dialogs;
    TForm1 form(instance, dialogs);
    dialogs.setOwner(form.Handle());
    ShowWindow(form.Handle(), show);
    UpdateWindow(form.Handle());
    form.Behaviour().openCommandLine(CommandLineArguments(GetCommandLineW()));
    status = RunMessageLoop(form);
  }
  lod::LODCat.clear();
  lod::LODCount = 0;
  OleUninitialize();
  return status;
}
