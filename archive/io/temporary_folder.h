// The user's temporary folder: where scratch files and the window's drag
// folders go, and the one wording of its failures. Part of the file layer;
// paths are UTF-8.
#pragma once

#include <string>

#include "archive/errors.h"

namespace lod::io {

// The temporary folder's path, without a separator at its end: TMPDIR,
// else /tmp; on Windows the user's temporary folder as the system names
// it. Whether it exists is found out by whoever makes something in it.
// Throws EInOutError when the system names none (Windows).
std::string TemporaryFolder();

// A new private folder in `folder`, the temporary folder as TemporaryFolder()
// names it (MakeUniqueFolder in folders.h), named `prefix` and
// kUniqueSuffixLength letters or digits; its path without a separator at
// the end. A failure is the temporary folder's (TemporaryFolderError).
std::string MakeTemporaryFolder(const std::string& folder, const std::string& prefix);

// The failure of the temporary folder `folder` with I/O code `code`:
// "Temporary folder FOLDER not found" with code 2 when `missing`, else
// "Temporary folder FOLDER: " and the code's message ("... /tmp: Disk full").
EInOutError TemporaryFolderError(const std::string& folder, int code, bool missing);

}  // namespace lod::io
