/*
 * Turns the item list picked in the shell's folder browser into a UTF-8 path.
 */
#include "win32/SelDir.h"

#include <shlobj.h>

#include "archive/io/utf8.h"

using lod::io::Narrow;
using lod::io::Widen;

std::string SelectDir(const std::string& prompt, HWND owner) {
  wchar_t displayName[MAX_PATH] = {};
  const std::wstring title = Widen(prompt);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return {};
  wchar_t path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(chosen, path);
  // The caller owns the list, so it is freed before either outcome returns; a failed conversion
  // gives the empty text too.
  CoTaskMemFree(chosen);
  return ok ? Narrow(path) : std::string();
}
