// UTF-8 and the wide API's UTF-16, strictly: text that cannot be converted
// both ways unchanged is refused.
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "archive/errors.h"
#include "archive/io/utf8.h"

namespace lod::io {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) throw EInOutError(kInvalidFilename);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) throw EInOutError(kInvalidFilename);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                        utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::vector<std::string> CommandLineArguments(const wchar_t* commandLine) {
  std::vector<std::string> args;
  // An empty command line would make CommandLineToArgvW report the
  // program's path, which is not an argument.
  if (commandLine == nullptr || *commandLine == L'\0') return args;
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(commandLine, &count),
                                                           &LocalFree);
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(argv.get()[i]));
  return args;
}

}  // namespace lod::io
