// The folder chooser: the shell's folder browser.
#pragma once

#include <windows.h>

#include <string>

// Shows the shell's modal folder browser owned by `owner`, with `prompt`
// above the tree, accepting only folders of the file system. Gives back the
// chosen folder's path (UTF-8) as the shell writes it, or the empty text
// when the user cancels.
std::string SelectDir(const std::string& prompt, HWND owner);
