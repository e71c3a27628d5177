// The tidying at start of the drag folders that a killed window left in the
// temporary folder: only the window's own names, only this user's, only
// those older than the time promised and held by no running window, and
// never through a symbolic link.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/errors.h"
#include "archive/io/folders.h"
#include "archive/io/paths.h"
#include "window/DragFolders.h"
#include "window/MainWindow.h"
#include "tests/support/lod_builder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using lodtest::TempDir;

namespace {

const auto kStale = window::kDragFilesKept + std::chrono::minutes(1);
const auto kFresh = window::kDragFilesKept - std::chrono::minutes(1);

// Makes `folder` look last changed `ago`. The C++ library on Windows sets
// no times on folders; the system's call does.
void Age(const fs::path& folder, std::chrono::file_clock::duration ago) {
#ifdef _WIN32
  const HANDLE h = ::CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::seconds>(ago).count()) * 10'000'000u;
  const FILETIME then{t.LowPart, t.HighPart};
  EXPECT_TRUE(::SetFileTime(h, nullptr, nullptr, &then));
  ::CloseHandle(h);
#else
  fs::last_write_time(folder, fs::file_time_type::clock::now() - ago);
#endif
}

// A drag folder as a window leaves it: two files, last changed `ago`.
fs::path MakeFolder(const fs::path& in, const std::string& name,
                    std::chrono::file_clock::duration ago) {
  const fs::path folder = in / name;
  fs::create_directory(folder);
  lodtest::WriteFile(folder / "a.txt", "one");
  lodtest::WriteFile(folder / "b.bmp", "two");
  Age(folder, ago);
  return folder;
}

TEST(DragFoldersTest, KnowsOnlyItsOwnNames) {
  struct Case {
    std::string name;
    bool ours;
  };
  const Case cases[] = {
      {"zorvik-drag-aB3xY9", true},  {"zorvik-drag-000000", true},
      {"zorvik-drag-abcde", false},  {"zorvik-drag-abcdefg", false},
      {"zorvik-drag-abc.de", false}, {"zorvik-drag-abc-de", false},
      {"zorvik-drag-", false},       {"Zorvik-drag-abcdef", false},
      {"xzorvik-drag-abcdef", false}, {"zorvik-drag-абв", false},
      {"zorvik-wincmp.abcdef", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window::IsDragFolderName(c.name), c.ours);
  }
}

TEST(DragFoldersTest, RemovesOnlyStaleUnheldFoldersOfItsOwnName) {
  TempDir temp;
  const fs::path stale = MakeFolder(temp.path(), "zorvik-drag-Stale1", kStale);
  fs::create_directory(stale / "deeper");
  lodtest::WriteFile(stale / "deeper" / "c", "three");
  Age(stale, kStale);
  const fs::path fresh = MakeFolder(temp.path(), "zorvik-drag-Fresh1", kFresh);
  const fs::path held = MakeFolder(temp.path(), "zorvik-drag-Held01", kStale);
  const fs::path other = MakeFolder(temp.path(), "zorvik-drag-other", kStale);
  const fs::path foreign = MakeFolder(temp.path(), "somebody-elses", kStale);
  lodtest::WriteFile(temp / "zorvik-drag-File01", "a file, not a folder");

  {
    const lod::io::FolderHold hold(held.string());
    ASSERT_TRUE(hold.held());
    EXPECT_EQ(window::RemoveStaleDragFolders(temp.path().string()), 1u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held / "a.txt"));
  }
  for (const fs::path& kept : {fresh, other, foreign}) {
    SCOPED_TRACE(kept.string());
    EXPECT_EQ(lodtest::FilesIn(kept), (std::vector<std::string>{"a.txt", "b.bmp"}));
  }
  EXPECT_TRUE(fs::is_regular_file(temp / "zorvik-drag-File01"));

  // Once its owner has let go, the held folder is stale like any other.
  Age(held, kStale);
  EXPECT_EQ(window::RemoveStaleDragFolders(temp.path().string()), 1u);
  EXPECT_FALSE(fs::exists(held));
  EXPECT_EQ(window::RemoveStaleDragFolders(temp.path().string()), 0u);
}

TEST(DragFoldersTest, MissingTemporaryFolderRemovesNothing) {
  TempDir temp;
  EXPECT_EQ(window::RemoveStaleDragFolders((temp / "missing").string()), 0u);
  EXPECT_EQ(window::RemoveStaleDragFolders(""), 0u);
}

// A window's own folders: made with the shared name, empty, held against
// other windows' tidying, and gone when removed, when they expire, or with
// the window; links inside are removed, never followed.
TEST(DragFoldersTest, AWindowsFoldersAreMadeHeldAndRemoved) {
  TempDir temp, outside;
  lodtest::WriteFile(outside / "precious.txt", "keep me");
  const auto start = window::DragFolders::Clock::now();
  std::string first, second;
  {
    window::DragFolders folders;
    first = folders.Make(temp.path().string());
    second = folders.Make(temp.folder());  // a separator at the end makes no difference
    EXPECT_EQ(folders.size(), 2u);
    for (const std::string& made : {first, second}) {
      SCOPED_TRACE(made);
      ASSERT_FALSE(made.empty());
      EXPECT_EQ(made.back(), lod::io::kSeparator);
      const fs::path folder = fs::path(made).parent_path();
      EXPECT_EQ(folder.parent_path(), temp.path());
      EXPECT_TRUE(window::IsDragFolderName(folder.filename().string()));
      EXPECT_TRUE(fs::is_directory(folder));
      EXPECT_TRUE(lodtest::FilesIn(folder).empty());
#ifndef _WIN32
      EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
      // Held: another window's tidying leaves it, however old it looks.
      Age(folder, kStale);
    }
    EXPECT_EQ(window::RemoveStaleDragFolders(temp.path().string()), 0u);
    EXPECT_NE(first, second);

    lodtest::WriteFile(fs::path(first) / "a.txt", "one");
#ifndef _WIN32
    fs::create_directory_symlink(outside.path(), fs::path(first) / "to-folder");
#endif
    folders.Remove(first);
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(first).parent_path())));
    EXPECT_EQ(lodtest::ReadFile(outside / "precious.txt"), "keep me");
    EXPECT_EQ(folders.size(), 1u);
    folders.Remove(first);  // once only
    EXPECT_EQ(folders.size(), 1u);

    // Kept for kDragFilesKept from when it was made, then gone.
    const std::optional<std::chrono::milliseconds> due = folders.RemoveExpired(start + std::chrono::minutes(1));
    ASSERT_TRUE(due.has_value());
    EXPECT_GT(*due, std::chrono::minutes(8));
    EXPECT_LE(*due, window::kDragFilesKept);
    EXPECT_TRUE(fs::is_directory(fs::path(second)));
    EXPECT_EQ(folders.RemoveExpired(window::DragFolders::Clock::now() + window::kDragFilesKept), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::path(second).parent_path()));
    second = folders.Make(temp.path().string());
    lodtest::WriteFile(fs::path(second) / "b.bmp", "two");
  }
  // The window has gone: so has its last folder.
  EXPECT_FALSE(fs::exists(fs::path(second).parent_path()));
  EXPECT_TRUE(lodtest::FilesIn(temp.path()).empty());
}

TEST(DragFoldersTest, AFolderThatCannotBeMadeIsTheSystemsError) {
  TempDir temp;
  window::DragFolders folders;
  try {
    folders.Make((temp / "missing").string());
    ADD_FAILURE() << "no exception";
  } catch (const lod::EInOutError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  EXPECT_EQ(folders.size(), 0u);
  EXPECT_TRUE(lodtest::FilesIn(temp.path()).empty());
}

#ifndef _WIN32
// A window that is killed leaves its folder behind; the system drops its
// hold, and the next window tidies the folder away. A running window keeps
// it.
TEST(DragFoldersTest, HoldOfAKilledWindowEndsWithIt) {
  TempDir temp;
  const fs::path folder = MakeFolder(temp.path(), "zorvik-drag-Killed", kStale);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const lod::io::FolderHold hold(folder.string());
    const char held = hold.held() ? 'y' : 'n';
    if (::write(ready[1], &held, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  EXPECT_EQ(window::RemoveStaleDragFolders(temp.path().string()), 0u);
  EXPECT_TRUE(fs::exists(folder / "a.txt"));

  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(window::RemoveStaleDragFolders(temp.path().string()), 1u);
  EXPECT_FALSE(fs::exists(folder));
}

// Links are never followed: a link with a drag folder's name stays and so
// does what it points at; a link inside a stale folder goes, its target
// stays.
TEST(DragFoldersTest, SymbolicLinksAreNotFollowed) {
  TempDir temp, outside;
  const fs::path target = MakeFolder(outside.path(), "zorvik-drag-Target", kStale);
  lodtest::WriteFile(outside / "precious.txt", "keep me");
  fs::create_directory_symlink(target, temp / "zorvik-drag-Link01");
  const fs::path stale = MakeFolder(temp.path(), "zorvik-drag-Stale2", kStale);
  fs::create_directory_symlink(outside.path(), stale / "to-folder");
  fs::create_symlink(outside / "precious.txt", stale / "to-file");
  Age(stale, kStale);

  EXPECT_EQ(window::RemoveStaleDragFolders(temp.path().string()), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
  EXPECT_TRUE(fs::is_symlink(temp / "zorvik-drag-Link01"));
  EXPECT_EQ(lodtest::FilesIn(target), (std::vector<std::string>{"a.txt", "b.bmp"}));
  EXPECT_EQ(lodtest::ReadFile(outside / "precious.txt"), "keep me");
}

// Another user's folder of the same name stays, whatever its age.
TEST(DragFoldersTest, AnotherUsersFolderStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  TempDir temp;
  const fs::path folder = MakeFolder(temp.path(), "zorvik-drag-Other1", kStale);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  Age(folder, kStale);
  EXPECT_EQ(window::RemoveStaleDragFolders(temp.path().string()), 0u);
  EXPECT_EQ(lodtest::FilesIn(folder), (std::vector<std::string>{"a.txt", "b.bmp"}));
}
#endif

}  // namespace
