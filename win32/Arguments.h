// The program's arguments on Windows: the command line split as the system's
// own programs split it, in UTF-8 for the shared code.
#pragma once

#include <string>
#include <vector>

// The arguments of `commandLine` after the program's own name, UTF-8.
std::vector<std::string> CommandLineArguments(const wchar_t* commandLine);
