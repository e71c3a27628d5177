// UTF-8 at the border with the shared code, UTF-16 for the wide Win32 API:
// the one place where texts are converted.
#pragma once

#include <string>

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
