#include "win32/Arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "archive/utf8.h"

using lod::io::Narrow;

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
