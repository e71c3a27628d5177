// The syntax of paths on this system: the separator the program appends to
// a folder, and where a path's folder ends. Part of the file layer; paths
// are UTF-8.
#pragma once

#include <string>
#include <utility>

namespace lod::io {

// The separator appended to a chosen folder.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// Splits `path` after its last separator (on Windows also '/' and a drive's
// ':'): {folder with its separator, file name}. A path without one is all
// file name.
std::pair<std::string, std::string> SplitPath(const std::string& path);

}  // namespace lod::io
