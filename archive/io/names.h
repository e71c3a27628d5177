// The rules a file name must meet before the file layer tries to make a file
// of it: the length its folder's file system allows, and the names Windows
// cannot make. Names are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lod::io {

// Raises the error the system gives for a file name too long for its folder's
// file system (POSIX: "I/O error 36"), without creating anything. The limit
// is asked of the system once per folder and kept, so an ordinary name costs
// no system call. On Windows a name the system cannot create as a file (see
// IsReservedOnWindows) fails here too, with kReservedNameMessage.
void CheckOutputName(const std::string& path);

// True for a file name (UTF-8, no folder) that Windows takes for a device or
// trims, so that no file of that name can be made: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (also with the superscript
// digits 1 to 3), in any case, alone or before an extension ("nul.txt",
// "Com1 .tar.gz"); and every name that ends in a dot or a space. Elsewhere
// these are ordinary names; this only tells what Windows would do.
bool IsReservedOnWindows(std::string_view name);
inline constexpr char kReservedNameMessage[] = "File name is reserved on Windows";

}  // namespace lod::io
