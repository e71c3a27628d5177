// Private folders in the temporary folder that outlive a killed program: a
// hold that marks a folder as in use for as long as its owner runs, and the
// tidying that removes the ones no running program holds. Part of the file
// layer; paths are UTF-8.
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
