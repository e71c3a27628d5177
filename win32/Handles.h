// What the Win32 face's windows share about handles: owners for GDI objects
// and icons, the screen's pixels per inch, a window's text, and the
// registration of a window class.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

// Owners that give a GDI object or an icon back to the system.
struct GdiDeleter {
  void operator()(void* h) const { DeleteObject(static_cast<HGDIOBJ>(h)); }
};
struct IconDeleter {
  void operator()(HICON h) const { DestroyIcon(h); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiDeleter>;
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiDeleter>;

// The pixels per inch of the screen, as the process sees it (it declares
// itself DPI-aware, so this is the real figure); 96 when the system says
// none.
inline int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// The text of window `h`: its caption, or what a control shows.
inline std::wstring WindowText(HWND h) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Registers the window class `name` of `instance`, with the arrow cursor.
// Registering it again, when a window of it was made before, fails
// harmlessly.
inline void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HBRUSH background,
                                UINT style = 0, HICON icon = nullptr, HICON smallIcon = nullptr) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}
