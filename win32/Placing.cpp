/*
 * Places a secondary window next to the main one. Beside collects what the choice depends on (the
 * monitor's work area, the main window's frame and another owned window to keep clear of) and
 * leaves the geometry to window::PlaceBeside. PlacePreview first works out how large a preview
 * should be, then goes through Beside.
 */
#include "win32/Placing.h"

#include "win32/PreviewWindow.h"

namespace placing {

namespace {

window::ScreenRect RectOf(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
          static_cast<int>(r.bottom - r.top)};
}

// Passed by pointer through LPARAM; it can live on Beside's stack because EnumThreadWindows
// returns only after the last callback.
struct Search {
  HWND main, except, found;
};

// The topmost shown window of the thread that `main` owns, other than
// `except`: the windows come topmost first.
BOOL CALLBACK Other(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<Search*>(lp);
  if (hwnd == search->except || !IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER) != search->main)
    return TRUE;
  // Returning FALSE ends the enumeration, so the first match stays; with no match `found` remains
  // null.
  search->found = hwnd;
  return FALSE;
}

}  // namespace

void Beside(HWND window, HWND main, window::ScreenSize wanted, window::ScreenSize smallest) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // Without the monitor's bounds the window keeps its place and size.
  if (!GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  RECT owner{};
  GetWindowRect(main, &owner);
  Search search{main, window, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), Other, reinterpret_cast<LPARAM>(&search));
  std::optional<window::ScreenRect> avoid;
  if (search.found != nullptr) {
    RECT other{};
    GetWindowRect(search.found, &other);
    avoid = RectOf(other);
  }
  const window::ScreenRect placed =
      window::PlaceBeside(RectOf(owner), wanted, smallest, RectOf(monitor.rcWork), avoid);
  SetWindowPos(window, nullptr, placed.left, placed.top, placed.width, placed.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlacePreview(const PreviewWindow& preview, HWND main, std::optional<window::ScreenSize> picture, int dpi) {
  RECT frame{}, inside{};
  GetWindowRect(preview.Handle(), &frame);
  // A client rectangle starts at 0,0, so its right and bottom are the pane's size: a 660 pixel
  // frame around a 640 pixel pane gives a chrome width of 20.
  GetClientRect(preview.Pane(), &inside);
  const window::ScreenSize opened{static_cast<int>(frame.right - frame.left),
                                  static_cast<int>(frame.bottom - frame.top)};
  // Everything around the picture: frame, the view's border, the status line.
  const window::ScreenSize chrome{opened.width - static_cast<int>(inside.right),
                                  opened.height - static_cast<int>(inside.bottom)};
  // A picture still decoding shows no rows.
  const int wholeRows = !picture && preview.shown() == window::Shown::kHex ? opened.width : 0;
  Beside(preview.Handle(), main, window::PreviewWanted(opened, picture, chrome, dpi),
         window::PreviewSmallest(dpi, wholeRows));
}

}  // namespace placing
