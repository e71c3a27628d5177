// Start-up of the Windows program: the command line's answers that need no
// window (--help, --version, a usage error), DPI awareness, the common
// controls, the window, the archive named on the command line (`zorvik
// ARCHIVE`, as Explorer's "Open with" calls it), the message loop, and the
// shutdown that destroys the window and empties the catalog.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "archive/catalog.h"
#include "archive/errors.h"
#include "archive/io/utf8.h"
#include "win32/Unit1.h"
#include "win32/Win32Dialogs.h"
#include "window/CommandLine.h"
#include "window/preview/DecodeWorkers.h"

namespace {

// Writes `text` where a program without a console of its own can be heard:
// the handle its caller redirected (a pipe, a file), else the console of the
// shell that started it, else, with no console at all, a message box.
void Say(DWORD stream, const std::string& text, UINT boxIcon) {
  if (text.empty()) return;
  HANDLE handle = GetStdHandle(stream);
  DWORD mode = 0, written = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && !GetConsoleMode(handle, &mode)) {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const std::wstring wide = lod::io::Widen(text);
  if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
    // ERROR_ACCESS_DENIED: attached already.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      CloseHandle(console);
      return;
    }
  }
  MessageBoxW(nullptr, wide.c_str(), L"zorvik", MB_OK | boxIcon);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  std::vector<std::string> args;
  try {
    args = lod::io::CommandLineArguments(GetCommandLineW());
  } catch (const lod::EInOutError&) {
    // A name that is not valid UTF-16 names no file; nothing would open it.
    Say(STD_ERROR_HANDLE, "zorvik: an argument is not valid Unicode\n", MB_ICONERROR);
    return window::kUsageError;
  }
  const window::CommandLine line = window::ParseCommandLine(args);
  Say(STD_OUTPUT_HANDLE, line.out, MB_ICONINFORMATION);
  Say(STD_ERROR_HANDLE, line.err,
      line.action == window::CommandLine::Action::kOpen ? MB_ICONWARNING : MB_ICONERROR);
  if (line.action != window::CommandLine::Action::kOpen) return line.status;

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
    if (line.archive) form.OpenArchive(*line.archive);
    status = RunMessageLoop(form);
  }
  // A preview's worker may still be inside WIC: the program then ends
  // without running its static destructors and COM's teardown under it.
  status = window::EndWithWorkers(status);
  lod::LODCat.clear();
  lod::LODCount = 0;
  OleUninitialize();
  return status;
}
