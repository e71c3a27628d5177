/* Waits for the window zorvik.exe opens with an archive, reports it and
 * closes it: the check that the installed file type really opens an archive.
 *
 *   window_probe.exe NAME SECONDS
 *
 * Looks for a top-level window of class TForm1 whose caption is
 * "Зорвик LODов - PATH" with PATH ending in NAME, for up to SECONDS. Prints
 * "caption: …" and "rows: N" (the list's row count), in UTF-8, then asks the
 * window to close. Exit status 0 when such a window was found, 1 when none
 * came (its captions, if any, are printed), 2 on a usage error. */
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static const wchar_t kPrefix[] = L"Зорвик LODов - ";

struct search {
  const wchar_t* name;
  HWND found;
  wchar_t seen[512];
};

static BOOL CALLBACK visit(HWND hwnd, LPARAM param) {
  struct search* s = (struct search*)param;
  wchar_t cls[64], caption[1024];
  if (!GetClassNameW(hwnd, cls, 64) || wcscmp(cls, L"TForm1") != 0) return TRUE;
  GetWindowTextW(hwnd, caption, 1024);
  lstrcpynW(s->seen, caption, 512);
  size_t len = wcslen(caption), prefix = wcslen(kPrefix), name = wcslen(s->name);
  if (len >= prefix + name && wcsncmp(caption, kPrefix, prefix) == 0 &&
      wcscmp(caption + len - name, s->name) == 0) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

static void print_utf8(const char* label, const wchar_t* text) {
  char out[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
  if (n <= 0) out[0] = 0;
  printf("%s: %s\n", label, out);
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: window_probe NAME SECONDS\n");
    return 2;
  }
  struct search s = {argv[1], NULL, L""};
  DWORD deadline = GetTickCount() + 1000u * (DWORD)_wtoi(argv[2]);
  while (!s.found && (LONG)(deadline - GetTickCount()) > 0) {
    EnumWindows(visit, (LPARAM)&s);
    if (!s.found) Sleep(200);
  }
  if (!s.found) {
    print_utf8("no such window; last TForm1 caption", s.seen);
    return 1;
  }
  wchar_t caption[1024];
  GetWindowTextW(s.found, caption, 1024);
  print_utf8("caption", caption);
  HWND list = FindWindowExW(s.found, NULL, WC_LISTVIEWW, NULL);
  printf("rows: %ld\n", list ? (long)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) : -1L);
  fflush(stdout);
  PostMessageW(s.found, WM_CLOSE, 0, 0);
  return 0;
}
