// Faults while writing, names and links that could lead outside the
// destination folder, hostile streams, and the inputs the fuzzer found.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive/inflate/inflater.h"
#include "archive/io/output_file.h"
#include "archive/io/process.h"
#include "tests/archive/extract_fixture.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/zlib_reference.h"

namespace fs = std::filesystem;
using lod::LODCat;
using lodtest::Deflate;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;
using lodtest::TempDir;
using lodtest::WriteFile;

namespace {

// Incompressible bytes, so that a packed entry is as large as its content.
std::string Noise(std::size_t n, unsigned seed = 1) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

using lodtest::Failure;
using lodtest::FilesIn;

class FaultsTest : public lodtest::ExtractTest {};

// Runs `f` in a child process and returns the message of the exception it
// ended with ("" for none), so that limits and identities set there leave
// the test process as it was.
std::string InChild(const std::function<void()>& f) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const std::string message = Failure(f);
    if (::write(pipeFds[1], message.data(), message.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buf[256];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buf, sizeof buf)) > 0) message.append(buf, static_cast<std::size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return message;
}

// Runs `f` in a child set up as the programs are, whose files may grow to
// `limit` bytes. Left alone, a write past the limit would kill the child.
std::string WithFileSizeLimit(rlim_t limit, const std::function<void()>& f) {
  return InChild([&] {
    lod::io::InstallSignalHandling();
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) throw lod::Exception("setrlimit failed");
    f();
  });
}

TEST_F(FaultsTest, WriteThatFailsPartWayLeavesNothingAndKeepsTheOldFile) {
  // Both entries come out at 1 MiB; the file-size limit stops them at 256 KiB,
  // after several writes have gone through.
  const std::string content = Noise(1 << 20);
  Open(LodBuilder().Add("raw.bin", content).Add("packed.bin", Packed(content)).Build());
  const std::string old = "the old content";
  for (const bool existing : {false, true}) {
    for (const std::size_t i : {0u, 1u}) {
      SCOPED_TRACE(LODCat[i].Name + (existing ? " over an existing file" : ""));
      const fs::path target = out / LODCat[i].Name;
      if (existing) WriteFile(target, old);
      EXPECT_EQ(WithFileSizeLimit(256 * 1024, [&] { lod::SaveLODEntry(LODCat[i], out.folder(), archive, true); }),
                "Disk full");
      if (existing) {
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{LODCat[i].Name});
        fs::remove(target);
      } else {
        EXPECT_TRUE(FilesIn(out.path()).empty());
      }
    }
  }
  // The same calls without the limit succeed: the limit was the only fault.
  EXPECT_EQ(WithFileSizeLimit(RLIM_INFINITY, [&] { lod::SaveLODEntry(LODCat[1], out.folder(), archive, true); }),
            "");
  EXPECT_EQ(ReadFile(out / "packed.bin"), content);
}

// Runs `f` in a child process and returns its wait status.
int ChildStatus(const std::function<void()>& f) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    f();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// The named temporary file is the one that could be left behind: a signal in
// the middle of a write removes it, and the process still ends by the signal.
TEST_F(FaultsTest, SignalsDuringAWriteRemoveTheNamedTemporaryFile) {
  // 64 MiB of zeros packs into 64 KiB and takes a while to write; the signal
  // comes as soon as the first bytes reach the temporary file.
  Open(LodBuilder().Add("zeros.bin", Packed(std::string(64 << 20, '\0'))).Build());
  WriteFile(out / "zeros.bin", "old");
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const int status = ChildStatus([&] {
      lod::io::ForceNamedTemporaryFiles(true);
      lod::io::InstallSignalHandling();
      const int watch = ::inotify_init1(IN_CLOEXEC);
      if (watch < 0 || ::inotify_add_watch(watch, out.path().c_str(), IN_MODIFY) < 0) ::_exit(3);
      std::thread signaller([&] {
        alignas(inotify_event) char buf[4096];
        if (::read(watch, buf, sizeof buf) > 0) ::kill(::getpid(), sig);
      });
      signaller.detach();
      lod::SaveLODEntry(LODCat[0], out.folder(), archive, true);
      ::_exit(4);  // the write outran the signal
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"zeros.bin"});
    EXPECT_EQ(ReadFile(out / "zeros.bin"), "old");
  }
}

// A signal that was ignored before (as under nohup) stays ignored.
TEST_F(FaultsTest, SignalsIgnoredBeforeStayIgnored) {
  Open(LodBuilder().Add("a.txt", Packed(lodtest::kText)).Build());
  const int status = ChildStatus([&] {
    ::signal(SIGHUP, SIG_IGN);
    lod::io::InstallSignalHandling();
    ::raise(SIGHUP);
    lod::SaveLODEntry(LODCat[0], out.folder(), archive, true);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadFile(out / "a.txt"), lodtest::kText);
}

// Temporary files left behind (by a process killed outright, or a power cut)
// are removed when a later run writes into the folder: only regular files of
// exactly our naming, of this user, that no live process holds locked, as
// every writer holds its own for its whole life. Which process a name
// mentions says nothing: it may live in another PID namespace or on another
// machine sharing the folder.
TEST_F(FaultsTest, SweepRemovesOnlyAbandonedTemporaryFilesOfOurNaming) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string g = std::to_string(gone);
  const std::string self = std::to_string(::getpid());
  enum Kind { kFile, kLocked, kFifo, kLink, kFolder, kOtherUser };
  struct Planted {
    std::string name;
    Kind kind;
    bool removed;
  };
  std::vector<Planted> planted = {
      {".zorvik-" + g + "-0.tmp", kFile, true},
      {".zorvik-" + g + "-17.tmp", kFile, true},
      {".zorvik-" + self + "-3.tmp", kFile, true},  // a live PID, but nobody writes it
      {".zorvik-" + g + "-1.tmp", kLocked, false},   // a live writer in another namespace
      {".zorvik-" + g + "-2.tmp", kFifo, false},
      {".zorvik-" + g + "-3.tmp", kLink, false},
      {".zorvik-" + g + "-4.tmp", kFolder, false},
      {".zorvik-+999990-1.tmp", kFile, false},
      {".zorvik- " + g + "-1.tmp", kFile, false},
      {".zorvik-0" + g + "-1.tmp", kFile, false},
      {".zorvik-" + g + "-01.tmp", kFile, false},
      {".zorvik-" + g + "--4.tmp", kFile, false},
      {".zorvik-" + g + "-+4.tmp", kFile, false},
      {".zorvik-" + g + "- 4.tmp", kFile, false},
      {".zorvik-0-1.tmp", kFile, false},
      {".zorvik-" + g + "-.tmp", kFile, false},
      {".zorvik--1.tmp", kFile, false},
      {".zorvik-" + g + "-1-2.tmp", kFile, false},
      {".zorvik-" + g + "-x.tmp", kFile, false},
      {".zorvik-" + g + "-0.tmp.bak", kFile, false},
      {".zorvik-" + g + "-0.tmp ", kFile, false},
      {"zorvik-" + g + "-0.tmp", kFile, false},
      {"other.tmp", kFile, false},
  };
  if (::geteuid() == 0) planted.push_back({".zorvik-" + g + "-5.tmp", kOtherUser, false});
  TempDir outside;
  WriteFile(outside / "victim", "precious");
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  pid_t locker = -1;
  for (const Planted& p : planted) {
    const fs::path path = out / p.name;
    switch (p.kind) {
      case kFile: WriteFile(path, "partial"); break;
      case kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case kLink: fs::create_symlink(outside / "victim", path); break;
      case kFolder: fs::create_directory(path); break;
      case kOtherUser:
        WriteFile(path, "partial");
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        break;
      case kLocked:
        WriteFile(path, "partial");
        locker = ::fork();
        if (locker == 0) {
          const int fd = ::open(path.c_str(), O_RDWR);
          if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(1);
          char c;
          ::close(hold[1]);
          while (::read(hold[0], &c, 1) > 0) {}
          ::_exit(0);
        }
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        break;
    }
  }
  Open(LodBuilder().Add("a.txt", Packed(lodtest::kText)).Build());
  lod::SaveLODEntry(LODCat[0], out.folder(), archive, true);
  ::close(hold[1]);
  ::waitpid(locker, nullptr, 0);
  for (int fd : {ready[0], ready[1], hold[0]}) ::close(fd);

  for (const Planted& p : planted)
    EXPECT_EQ(fs::exists(fs::symlink_status(out / p.name)), !p.removed) << "'" << p.name << "'";
  EXPECT_EQ(ReadFile(outside / "victim"), "precious");
  EXPECT_EQ(ReadFile(out / "a.txt"), lodtest::kText);
}

// A name taken while the entry was written, after every check: with
// CommitIfFree nothing there is ever replaced; Commit replaces only a file
// or a link, never a pipe or a folder.
TEST_F(FaultsTest, ANameTakenWhileTheEntryWasWritten) {
  Open(LodBuilder().Add("a.txt", Packed("new")).Build());
  TempDir outside;
  WriteFile(outside / "victim", "precious");
  const fs::path target = out / "a.txt";
  struct Case {
    const char* what;
    std::function<void()> take;
    bool replaceable;
  };
  const std::vector<Case> cases = {
      {"a file", [&] { WriteFile(target, "old"); }, true},
      {"a link", [&] { fs::create_symlink(outside / "victim", target); }, true},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0); }, false},
      {"a folder", [&] { fs::create_directory(target); }, false},
  };
  for (const Case& c : cases) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (replace ? ", replacing" : ", keeping"));
      const fs::file_type before = [&] {
        const lod::ArchiveReader reader(archive);
        std::optional<lod::PreparedEntry> entry = lod::PrepareLODEntry(reader, LODCat[0], out.folder(), true);
        c.take();
        const fs::file_type type = fs::symlink_status(target).type();
        if (!replace) {
          EXPECT_FALSE(entry->CommitIfFree());
        } else if (c.replaceable) {
          entry->Commit();
        } else {
          EXPECT_EQ(Failure([&] { entry->Commit(); }), "File access denied");
        }
        return type;
      }();
      if (replace && c.replaceable) {
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(ReadFile(target), "new");
      } else {
        EXPECT_EQ(fs::symlink_status(target).type(), before);
        if (before == fs::file_type::regular) {
          EXPECT_EQ(ReadFile(target), "old");
        }
      }
      EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"a.txt"});  // no temporary file left
      EXPECT_EQ(ReadFile(outside / "victim"), "precious");
      fs::remove_all(target);
    }
  }
  // A free name is taken as usual.
  const lod::ArchiveReader reader(archive);
  std::optional<lod::PreparedEntry> entry = lod::PrepareLODEntry(reader, LODCat[0], out.folder(), true);
  EXPECT_TRUE(entry->CommitIfFree());
  EXPECT_EQ(ReadFile(target), "new");
}

TEST_F(FaultsTest, OutputFolderThatVanishesWhileWriting) {
  // 64 MiB of zeros packs into 64 KiB and takes a while to write; the folder
  // is removed as soon as the first bytes reach the temporary output file
  // (named or not, its writes are reported on the folder).
  const std::string zeros(64 << 20, '\0');
  Open(LodBuilder().Add("zeros.bin", Packed(zeros)).Build());
  const fs::path dest = out / "dest";
  fs::create_directory(dest);

  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dest.c_str(), IN_CREATE | IN_MODIFY), 0);
  std::thread remover([&] {
    alignas(inotify_event) char buf[4096];
    if (::read(watch, buf, sizeof buf) > 0) fs::remove_all(dest);
  });
  const std::string message = Failure([&] { lod::SaveLODEntry(LODCat[0], (dest / "").string(), archive, true); });
  remover.join();
  ::close(watch);

  EXPECT_EQ(message, "Invalid filename");
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_TRUE(FilesIn(out.path()).empty());
  // A folder already gone before the call fails the same way.
  EXPECT_EQ(Failure([&] { lod::SaveLODEntry(LODCat[0], (dest / "").string(), archive, false); }),
            "Invalid filename");
  EXPECT_FALSE(fs::exists(dest));
}

// Save opens the archive anew for each entry; an archive rewritten in place
// while the entry is written (same size, only bytes of another entry) fails
// the save, and nothing takes the entry's name.
TEST_F(FaultsTest, AnArchiveRewrittenWhileASaveReadsItFailsTheSave) {
  // 64 MiB of zeros packs into 64 KiB and takes a while to write; the other
  // entry is rewritten as soon as the first bytes reach the output. On a
  // busy machine the save may still finish first: that attempt shows
  // nothing, and the next one tries again.
  const std::string zeros(64 << 20, '\0');
  const std::string other(100, 'o');
  const std::string bytes = LodBuilder().Add("zeros.bin", Packed(zeros)).Add("other.txt", other).Build();
  const auto otherAt = static_cast<off_t>(bytes.rfind(other));
  bool seen = false;
  for (int attempt = 0; attempt < 8 && !seen; ++attempt) {
    Open(bytes);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.path().c_str(), IN_CREATE | IN_MODIFY), 0);
    std::thread writer([&] {
      alignas(inotify_event) char buf[4096];
      if (::read(watch, buf, sizeof buf) <= 0) return;
      const int fd = ::open(archive.c_str(), O_WRONLY);
      const std::string rewritten(other.size(), 'r');
      const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
      EXPECT_EQ(::pwrite(fd, rewritten.data(), rewritten.size(), otherAt), static_cast<ssize_t>(rewritten.size()));
      EXPECT_EQ(::futimens(fd, later), 0);
      ::close(fd);
    });
    const std::string message = Failure([&] { lod::SaveLODEntry(LODCat[0], out.folder(), archive, true); });
    writer.join();
    ::close(watch);
    if (message.empty()) {
      // The save was done before the rewrite: the entry is whole.
      ASSERT_EQ(FilesIn(out.path()), std::vector<std::string>{"zeros.bin"});
      ASSERT_EQ(fs::file_size(out / "zeros.bin"), zeros.size());
      fs::remove(out / "zeros.bin");
      continue;
    }
    seen = true;
    EXPECT_EQ(message, "Archive changed while it was read");
    EXPECT_TRUE(FilesIn(out.path()).empty());
    // Opened anew, the archive as it now is saves as usual.
    lod::SaveLODEntry(LODCat[1], out.folder(), archive, true);
    EXPECT_EQ(ReadFile(out / "other.txt"), std::string(other.size(), 'r'));
  }
  EXPECT_TRUE(seen) << "every save finished before the archive was rewritten";
}

// The files the process may still open under its limit: the limit less the
// descriptors open now and the few the program keeps for itself, whatever
// the limit, and one fewer for each file opened meanwhile.
TEST(OpenFileBudget, IsTheLimitLessWhatIsOpen) {
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  std::size_t open = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++open;
  }
  --open;  // the listing's own
  const auto limitTo = [&](rlim_t soft) {
    const rlimit rl{soft, old.rlim_max};
    return ::setrlimit(RLIMIT_NOFILE, &rl) == 0;
  };
  for (const rlim_t spare : {40u, 20000u}) {
    SCOPED_TRACE(spare);
    if (open + spare > old.rlim_max || !limitTo(open + spare)) continue;
    EXPECT_EQ(lod::io::OpenFileBudget(), spare - 8);
    std::vector<int> opened;
    for (int i = 0; i < 5; ++i) opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(lod::io::OpenFileBudget(), spare - 8 - 5);
    for (const int fd : opened) ::close(fd);
  }
  // At the limit: none left, and no descriptor to list them with.
  ASSERT_TRUE(limitTo(open));
  EXPECT_EQ(lod::io::OpenFileBudget(), 0u);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
}

TEST_F(FaultsTest, ReadOnlyFileSystemAsDestination) {
  lodtest::SmallTmpfs media;
  if (!media.available()) GTEST_SKIP() << "cannot mount here";
  WriteFile(media.path() / "kept.bin", "old bytes");
  ASSERT_TRUE(media.MakeReadOnly());
  Open(LodBuilder().Add("kept.bin", Packed("new bytes")).Add("new.bin", std::string(60, 'n')).Build());
  for (const bool unpack : {false, true}) {
    for (const auto& rec : LODCat) {
      SCOPED_TRACE(rec.Name + (unpack ? " unpacked" : " raw"));
      EXPECT_EQ(Failure([&] { lod::SaveLODEntry(rec, media.folder(), archive, unpack); }),
                "File access denied");
    }
  }
  EXPECT_EQ(ReadFile(media.path() / "kept.bin"), "old bytes");
  EXPECT_EQ(FilesIn(media.path()), std::vector<std::string>{"kept.bin"});
}

TEST_F(FaultsTest, NamesThatOnlyLookOddStayInside) {
  const std::vector<std::string> names = {"...", "....", ".hidden", "..x", "x..", " ", "-rf"};
  LodBuilder b;
  for (const std::string& name : names) b.Add(name, std::string(60, 'o'));
  Open(b.Build());
  for (const auto& rec : LODCat) lod::SaveLODEntry(rec, out.folder(), archive, false);
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(out.path()), expected);
}

TEST_F(FaultsTest, SymbolicLinksPlantedInTheFolderAreNeverFollowed) {
  TempDir outside;
  const fs::path victimFile = outside / "victim.txt";
  const fs::path victimDir = outside / "dir";
  WriteFile(victimFile, "precious");
  fs::create_directory(victimDir);
  fs::create_symlink(victimFile, out / "to_file");
  fs::create_symlink(victimDir, out / "to_dir");
  fs::create_symlink(outside / "not_yet", out / "dangling");
  Open(LodBuilder()
           .Add("to_file", std::string(60, 'f'))
           .Add("to_dir", Packed("into the folder"))
           .Add("dangling", std::string(60, 'd'))
           .Build());
  for (const auto& rec : LODCat) {
    SCOPED_TRACE(rec.Name);
    lod::SaveLODEntry(rec, out.folder(), archive, true);
    EXPECT_FALSE(fs::is_symlink(out / rec.Name));
  }
  EXPECT_EQ(ReadFile(out / "to_file"), std::string(60, 'f'));
  EXPECT_EQ(ReadFile(out / "to_dir"), "into the folder");
  EXPECT_EQ(ReadFile(out / "dangling"), std::string(60, 'd'));
  EXPECT_EQ(ReadFile(victimFile), "precious");
  EXPECT_TRUE(fs::is_empty(victimDir));
  EXPECT_FALSE(fs::exists(outside / "not_yet"));
}

TEST_F(FaultsTest, LinksPlantedAtTheTemporaryNamesAreNotFollowed) {
  // The temporary output file's name is predictable; links planted at every
  // name this process could pick are skipped, not written through.
  TempDir outside;
  std::vector<fs::path> planted;
  for (int k = 0; k < 256; ++k) {
    const fs::path link = out / (".zorvik-" + std::to_string(::getpid()) + "-" + std::to_string(k) + ".tmp");
    fs::create_symlink(outside / std::to_string(k), link);
    planted.push_back(link);
  }
  Open(LodBuilder().Add("a.txt", std::string(60, 'a')).Add("b.txt", Packed("bee")).Build());
  for (const auto& rec : LODCat) lod::SaveLODEntry(rec, out.folder(), archive, true);
  EXPECT_EQ(ReadFile(out / "a.txt"), std::string(60, 'a'));
  EXPECT_EQ(ReadFile(out / "b.txt"), "bee");
  EXPECT_TRUE(fs::is_empty(outside.path()));
  for (const fs::path& link : planted) EXPECT_TRUE(fs::is_symlink(link)) << link;
}

TEST_F(FaultsTest, ExtractsTheSameWithoutPrivileges) {
  // Naming an unnamed output file by its descriptor needs a privilege on
  // some systems, and ordinary users then take another way. Run as root,
  // this test gives root up in a child; run as a user, every test does.
  if (::geteuid() != 0) GTEST_SKIP() << "not root: every other test runs unprivileged";
  Open(LodBuilder().Add("new.txt", std::string(60, 'n')).Add("old.txt", Packed("replaced")).Build());
  WriteFile(out / "old.txt", "old");
  fs::permissions(out.path(), fs::perms::all);
  fs::permissions(out / "old.txt", fs::perms::all);
  constexpr uid_t kNobody = 65534;
  EXPECT_EQ(InChild([&] {
              if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) throw lod::Exception("setuid failed");
              for (const auto& rec : LODCat) lod::SaveLODEntry(rec, out.folder(), archive, true);
            }),
            "");
  EXPECT_EQ(ReadFile(out / "new.txt"), std::string(60, 'n'));
  EXPECT_EQ(ReadFile(out / "old.txt"), "replaced");
  struct stat st {};
  ASSERT_EQ(::stat((out / "new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(FaultsTest, OutputFilesGetTheUsualPermissionsNewOrReplaced) {
  // Output files are made unnamed first and named when complete; they must
  // still come out as any new file would: 0666 less the umask.
  const mode_t mask = ::umask(022);
  Open(LodBuilder().Add("new.txt", std::string(60, 'n')).Add("old.txt", Packed("replaced")).Build());
  WriteFile(out / "old.txt", "old");
  fs::permissions(out / "old.txt", fs::perms::owner_read | fs::perms::owner_write);
  for (const auto& rec : LODCat) lod::SaveLODEntry(rec, out.folder(), archive, true);
  ::umask(mask);
  for (const char* name : {"new.txt", "old.txt"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::stat((out / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_nlink, 1u);
  }
  EXPECT_EQ(ReadFile(out / "old.txt"), "replaced");
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(FaultsTest, CatalogsBuiltToExhaustMemoryStayBounded) {
  // 65535 records without a single zero byte, then 8 MiB more of them: every
  // name would run on for megabytes; each is cut at the name limit and the
  // numbers still come from the record's own fields.
  LodBuilder runOn;
  for (int i = 0; i < 65535; ++i)
    runOn.Add(LodBuilder::Record{"NNNNNNNNNNNNNNNN", "", 0x01010101u + static_cast<std::uint32_t>(i % 200),
                                 0xFFFFFFFFu, "TTTTTTTT"});
  Open(runOn.Build() + std::string(8 << 20, 'Z'));
  ASSERT_EQ(LODCat.size(), 65535u);
  std::size_t nameBytes = 0;
  for (const auto& rec : LODCat) nameBytes += rec.Name.size();
  EXPECT_EQ(nameBytes, 65535u * 1024u);
  EXPECT_EQ(LODCat[65534].Name.substr(0, 16), "NNNNNNNNNNNNNNNN");
  EXPECT_EQ(LODCat[65534].Name.substr(32, 4), "ZZZZ");  // past its own record
  EXPECT_EQ(LODCat[65534].Position, 0x01010101u + 65534u % 200 + 288u);
  EXPECT_EQ(LODCat[65534].Size, 0xFFFFFFFFu);
}

// Found by the fuzzer: an entry may bear a name like the temporary files'.
TEST_F(FaultsTest, EntryNamedLikeATemporaryFileIsWrittenUnderItsName) {
  Open(LodBuilder().Add(".zorvik-", std::string(60, '1')).Add(".zorvik-1-0.tmp", Packed("two")).Build());
  for (const auto& rec : LODCat) lod::SaveLODEntry(rec, out.folder(), archive, true);
  EXPECT_EQ(ReadFile(out / ".zorvik-"), std::string(60, '1'));
  EXPECT_EQ(ReadFile(out / ".zorvik-1-0.tmp"), "two");
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{".zorvik-", ".zorvik-1-0.tmp"}));
}

TEST(InflaterTest, AgreesWithZlibOnDamagedStreams) {
  // Streams of every block type, each cut short at many points and with
  // single bits flipped all along it: the same bytes or the same error text.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the text\n";
  const std::vector<std::string> streams = {
      Deflate(text, 6), Deflate(text, 1), Deflate(text, 9), Deflate(Noise(20000), 0),
      Deflate(Noise(3000) + text, 6), Deflate("", 6), Deflate("x", 6)};
  int failures = 0;
  int checked = 0;
  std::mt19937 gen(7);
  for (const std::string& good : streams) {
    std::vector<std::string> damaged;
    for (std::size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 97) damaged.push_back(good.substr(0, cut));
    for (int flip = 0; flip < 300; ++flip) {
      std::string bad = good;
      const std::size_t at = 2 + gen() % (bad.size() - 2);  // keep the 78 9C header
      bad[at] = static_cast<char>(bad[at] ^ (1 << (gen() % 8)));
      damaged.push_back(bad);
    }
    damaged.push_back(good + "trailing bytes are ignored");
    for (const std::string& s : damaged) {
      const auto expected = lodtest::ZlibVerdict(s);
      // Whole, and in pieces small enough to cut every field somewhere.
      for (const std::size_t piece : {lod::kInflateInPiece, std::size_t{1}, std::size_t{7}}) {
        const auto got = lodtest::OurVerdict(s, piece);
        ++checked;
        if (got != expected && ++failures <= 5)
          ADD_FAILURE() << "stream of " << s.size() << " bytes in pieces of " << piece << ": zlib \""
                        << expected.error << "\" " << expected.out.size() << " bytes, ours \"" << got.error
                        << "\" " << got.out.size();
      }
    }
  }
  EXPECT_EQ(failures, 0) << "of " << checked;
}

}  // namespace
