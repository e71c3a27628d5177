// Private folders in the temporary folder that outlive a killed program:
// making one, a hold that marks a folder as in use for as long as its owner
// runs, removing one, and the tidying that removes the ones no running
// program holds. Nothing here follows a link. Part of the file layer; paths
// are UTF-8.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lod::io {

// Marks the folder at `path` as in use while this object lives. The system
// lets go of it when the process ends in any way, a crash or a kill
// included. Never throws: held() says whether the system took the hold (a
// file system may refuse it, and then the folder is never tidied away).
class FolderHold {
 public:
  explicit FolderHold(const std::string& path);
  ~FolderHold();
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

  bool held() const;

 private:
  std::intptr_t handle_;
};

// How many letters or digits follow the prefix of a MakeUniqueFolder name.
inline constexpr int kUniqueSuffixLength = 6;

// Makes a new folder in `parent` named `prefix` and kUniqueSuffixLength
// letters or digits (a to z, A to Z, 0 to 9),
// one that did not exist before, readable by this user alone (POSIX: mode
// 0700; on Windows the user's temporary folder is private already). Returns
// its path, without a separator at the end. Throws EInOutError with the
// system's code when it cannot be made.
std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix);

// Removes the folder at `path` with everything in it. A link inside is
// removed, never followed; a link at `path` itself, or anything that is no
// folder, removes nothing. True when the folder went. Never throws.
bool RemoveFolder(const std::string& path);

// Removes, with everything in it, each folder directly in `parent` whose
// name `matches` accepts, that is a folder and no symbolic link, belongs to
// this user, was last changed at least `age` ago, and has no FolderHold on
// it in any process. Symbolic links inside are removed, never followed.
// (On Windows the temporary folder is the user's own and the owner is not
// checked.)
// Returns how many folders went. Never throws: a folder that cannot be
// removed stays, and `parent` missing or unreadable removes nothing.
std::size_t RemoveStaleFolders(const std::string& parent,
                               const std::function<bool(const std::string&)>& matches,
                               std::chrono::seconds age);

}  // namespace lod::io
