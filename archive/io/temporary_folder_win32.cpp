/*
 * Asks Windows for the temporary folder and returns it in UTF-8 without trailing backslashes; a
 * failed call becomes a TemporaryFolderError.
 */
#include <windows.h>

#include "archive/io/internal/system_win32.h"
#include "archive/io/temporary_folder.h"
#include "archive/io/utf8.h"

namespace lod::io {

std::string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) {
    const DWORD err = ::GetLastError();
    throw TemporaryFolderError("", CodeFor(err), err == ERROR_PATH_NOT_FOUND || err == ERROR_FILE_NOT_FOUND);
  }
  // On success n leaves out the closing NUL.
  std::wstring folder(buffer, n);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return Narrow(folder);
}

}  // namespace lod::io
