// Files dragged out of the window into Explorer or another program: a data
// object that offers them as CF_HDROP, and the drop source that follows the
// mouse. The folders that hold the files are window::DragFolders.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>
#include <vector>

// A data object offering `paths` (full paths) as a CF_HDROP list; its
// reference count starts at one.
IDataObject* MakeFileDropData(const std::vector<std::wstring>& paths);

// Runs the system's drag loop with `data` until the mouse button is let go
// or Esc is pressed; only copies are offered. True when a target took it.
bool RunFileDrag(IDataObject* data);
