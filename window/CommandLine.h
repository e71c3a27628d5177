// The program's command line: `zorvik [--] [ARCHIVE]`, as a file manager
// calls it to open an archive (Exec=zorvik %f).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace window {

// The archive named by `args` (the arguments after the program's own name,
// UTF-8), made absolute as the open dialog would give it; nothing when no
// archive is named. A leading "--" only ends the options, so a file whose
// name starts with '-' can be named; a file manager hands over one file, and
// any after the first are ignored.
std::optional<std::string> CommandLineArchive(const std::vector<std::string>& args);

// `path` (UTF-8) joined to the current folder when it is relative, with its
// "." parts left out. Returned unchanged when the current folder cannot be
// read. ".." parts stay: through a symbolic link they do not undo the part
// before them.
std::string AbsolutePath(const std::string& path);

}  // namespace window
