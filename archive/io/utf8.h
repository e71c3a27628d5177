// Text at the border of the file layer: every path the program handles is
// UTF-8, and is converted here, and only here, to what the system and the
// standard library take.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lod::io {

// A UTF-8 path as the standard library takes it, and back. A path made from a
// plain string would be read in the ANSI code page on Windows.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-8 to UTF-16 for the wide API, and back. Text that is not valid UTF-8,
// or UTF-16 with an unpaired surrogate, names no file: both refuse it with
// EInOutError "Invalid filename" rather than name another file.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// The arguments of a program's wide command line after the program's own
// name, in UTF-8, split as the system's own programs split it (quotes and
// backslashes as CommandLineToArgvW reads them). Both programs take their
// arguments this way. An argument that is not valid UTF-16 is refused as
// Narrow refuses it.
std::vector<std::string> CommandLineArguments(const wchar_t* commandLine);
#endif

}  // namespace lod::io
