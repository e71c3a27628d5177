// extract: entries written as files, in catalog order, by several threads.
//
// Worker threads prepare entries (read, inflate, write a hidden temporary
// file); the main thread takes the results strictly in catalog order, writes
// every message and commits each file under its name. So the files, the
// messages and where a failure stops the run are those of a serial run
// whatever the number of threads. Workers stay a few entries per thread ahead
// of the commits, which bounds the temporary files open at once and the
// memory held.
//
// Limits must not make a difference either. A thread the system refuses
// leaves the work to those that started (or to the main thread alone); the
// entries held ahead never outnumber the files the process may still open;
// and an entry that fails for want of descriptors or of disk space, which
// the entries held ahead may have taken, is prepared again once nothing is
// held ahead, so that it fails only where a serial run fails.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <filesystem>
#include <map>
#include <new>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "archive/process.h"
#include "archive/utf8.h"
#include "cli/commands.h"
#include "cli/selection.h"

namespace zorvik::cli {
namespace {

// How far the workers may run ahead of the commits: kAheadPerJob entries per
// thread, but never more than kMaxAhead (each holds an open file), nor more
// than the files the process may still open.
constexpr std::size_t kAheadPerJob = 4;
constexpr std::size_t kMaxAhead = 64;

// The progress line: rewritten in place on a terminal, at most ten times a
// second so that small entries do not wait for the screen.
class Progress {
 public:
  Progress(std::ostream& err, bool enabled, std::size_t total)
      : err_(err), enabled_(enabled), total_(total) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(std::size_t done, const std::string& label) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    err_ << "\r\033[K[" << done + 1 << '/' << total_ << "] " << Shorten(label, 60) << std::flush;
    shown_ = true;
  }
  // Before any other text on the same stream, and at the end.
  void Clear() {
    if (!shown_) return;
    err_ << "\r\033[K" << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  bool enabled_;
  std::size_t total_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// True when something (a file, a folder, a dangling link) has that path.
bool Occupied(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(lod::io::PathFromUtf8(path), ec).type() !=
         std::filesystem::file_type::not_found;
}

// What preparing one entry came to.
struct Outcome {
  enum class Kind { kPrepared, kRefused, kExists, kFailed };
  Kind kind = Kind::kFailed;
  std::optional<lod::PreparedEntry> prepared;
  std::exception_ptr error;
};

// The work on one entry that may run on any thread.
Outcome Prepare(const lod::ArchiveReader& reader, const lod::TLODCatRec& rec,
                const std::string& folder, const ExtractArgs& args) {
  Outcome o;
  try {
    if (lod::IsRefusedName(rec.Name)) {
      o.kind = Outcome::Kind::kRefused;
      return o;
    }
    // Looked at again when committing; here it only saves the work.
    if (args.keepOld && !rec.Name.empty() && Occupied(folder + lod::Cp1251ToUtf8(rec.Name))) {
      o.kind = Outcome::Kind::kExists;
      return o;
    }
    o.prepared = lod::PrepareLODEntry(reader, rec, folder, !args.raw);
    o.kind = o.prepared ? Outcome::Kind::kPrepared : Outcome::Kind::kRefused;
  } catch (...) {
    o.error = std::current_exception();
  }
  return o;
}

// True for a failure for want of memory: in the archive code, or in ours.
bool OutOfMemory(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const lod::EOutOfMemory&) {
    return true;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

// True for a failure that the entries held ahead, or the workers, may have
// caused: no file descriptor left, no disk space, or no memory.
bool ForWantOfRoom(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const lod::EInOutError& e) {
    return e.ErrorCode == lod::kTooManyOpenFiles || e.ErrorCode == lod::kDiskFull;
  } catch (...) {
    return OutOfMemory(error);
  }
}

// Entries prepared by worker threads, handed out in catalog order.
class Workers {
 public:
  // Starts up to `jobs` threads, which prepare at most `ahead` entries beyond
  // the last one taken; fewer threads when the system refuses more.
  Workers(unsigned jobs, std::size_t ahead, std::size_t total,
          std::function<Outcome(std::size_t)> prepare)
      : prepare_(std::move(prepare)), total_(total), ahead_(ahead), slots_(ahead_) {
    lod::io::StartWithSignalsHeldBack([&] {
      try {
        threads_.reserve(jobs);
        for (unsigned t = 0; t < jobs; ++t) threads_.emplace_back([this] { Run(); });
      } catch (const std::system_error&) {
        // No more threads (address space, a process limit): go on with those.
      } catch (const std::bad_alloc&) {
      }
    });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // False when not a single thread started.
  bool Running() const { return !threads_.empty(); }

  // Waits for entry k (taken in increasing order) and hands it over.
  Outcome Take(std::size_t k) {
    std::unique_lock lock(mutex_);
    std::optional<Outcome>& slot = slots_[k % ahead_];
    done_.wait(lock, [&] { return slot.has_value(); });
    Outcome o = std::move(*slot);
    slot.reset();
    taken_ = k + 1;
    lock.unlock();
    wake_.notify_all();
    return o;
  }

  // Stops the workers and drops every entry prepared beyond the last one
  // taken, with its temporary file: nothing is held ahead until Resume(),
  // which prepares those entries again.
  void Pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    done_.wait(lock, [&] { return busy_ == 0; });
    for (std::optional<Outcome>& slot : slots_) slot.reset();
    next_ = taken_;
  }
  void Resume() {
    {
      std::lock_guard lock(mutex_);
      paused_ = false;
    }
    wake_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (!paused_ && next_ < total_ && next_ < taken_ + ahead_); });
      if (stop_) return;
      const std::size_t k = next_++;
      ++busy_;
      lock.unlock();
      Outcome o = prepare_(k);
      lock.lock();
      slots_[k % ahead_] = std::move(o);
      --busy_;
      done_.notify_all();
    }
  }

  std::function<Outcome(std::size_t)> prepare_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::size_t total_;
  const std::size_t ahead_;
  // Entry k waits in slot k % ahead_: no worker is ever a whole ring ahead.
  std::vector<std::optional<Outcome>> slots_;
  std::size_t next_ = 0, taken_ = 0;
  std::size_t busy_ = 0;  // entries being prepared right now
  bool paused_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

// Which of the chosen entries share their name with another chosen entry:
// only those are remembered while writing, so that a large catalog of
// distinct names costs no more memory than a flag per entry. Equal stored
// bytes are equal decoded names, since every byte decodes to a character of
// its own.
std::vector<bool> SharedNames(const std::vector<std::size_t>& chosen) {
  std::vector<std::size_t> order(chosen);
  const auto byName = [](std::size_t a, std::size_t b) {
    return lod::LODCat.Name(a) < lod::LODCat.Name(b);
  };
  std::sort(order.begin(), order.end(), byName);
  std::vector<bool> shared(lod::LODCat.size(), false);
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (lod::LODCat.Name(order[k - 1]) != lod::LODCat.Name(order[k])) continue;
    shared[order[k - 1]] = true;
    shared[order[k]] = true;
  }
  return shared;
}

}  // namespace

int RunExtract(const ExtractArgs& args, Output& io) {
  const std::unique_ptr<lod::ArchiveReader> archive = LoadArchive(args.archive, io.err);
  if (!archive) return kFailure;
  const lod::ArchiveReader& reader = *archive;
  std::vector<std::size_t> chosen;
  if (!ChooseEntries(args.names, io.err, chosen)) return kFailure;

  const std::string dir = args.folder.empty() ? "." : args.folder;
  std::error_code ec;
  std::filesystem::create_directories(lod::io::PathFromUtf8(dir), ec);
  if (ec) {
    WriteError(io.err, "cannot create folder '" + Printable(dir) + "': " + ec.message());
    return kFailure;
  }
  const std::string folder = dir.back() == '/' ? dir : dir + '/';

  const std::size_t wanted = std::min<std::size_t>(args.jobs == 0 ? DefaultJobs() : args.jobs,
                                                   std::max<std::size_t>(chosen.size(), 1));
  const std::size_t ahead =
      std::min({wanted * kAheadPerJob, kMaxAhead, lod::io::OpenFileBudget()});
  const auto jobs = static_cast<unsigned>(std::min(wanted, ahead));
  const auto prepare = [&](std::size_t k) {
    return Prepare(reader, lod::LODCat[chosen[k]], folder, args);
  };
  // Made before the workers start: under an address-space limit their stacks
  // take what is left, and a serial run would have had this memory.
  const std::vector<bool> shared = SharedNames(chosen);
  // One job prepares on the main thread, right before each commit; so do
  // several when no thread can start.
  std::optional<Workers> workers;
  if (jobs > 1) {
    workers.emplace(jobs, ahead, chosen.size(), prepare);
    if (!workers->Running()) workers.reset();
  }

  std::size_t failures = 0;
  std::map<std::string, std::size_t> written;  // shared name -> first entry written to it
  std::set<std::string> warned;
  Progress progress(io.err, io.progress, chosen.size());
  const auto say = [&](const std::string& message) {
    progress.Clear();
    WriteError(io.err, message);
  };
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const std::size_t index = chosen[k];
    const std::string name = lod::Cp1251ToUtf8(lod::LODCat.Name(index));
    if (io.progress) progress.Show(k, EntryLabel(index, name));  // the label only when shown
    // Commits a prepared entry; what is left is its outcome. An entry read
    // ahead by a worker is checked against a change of the archive once
    // more, right before its commit, so that a change that overtook it fails
    // it (prepared or failed for another reason) as a serial run, which would
    // have read it only now, fails it.
    const auto commit = [&](Outcome o, bool readAhead) {
      // An earlier entry of this run may have taken the name since.
      // (An empty name would find the folder itself: it fails as it always does.)
      if (args.keepOld && o.kind != Outcome::Kind::kRefused && !name.empty() && Occupied(folder + name))
        o.kind = Outcome::Kind::kExists;
      if (readAhead && o.kind != Outcome::Kind::kRefused && o.kind != Outcome::Kind::kExists) {
        try {
          reader.File().CheckUnchanged();
        } catch (...) {
          o.kind = Outcome::Kind::kFailed;
          o.prepared.reset();
          o.error = std::current_exception();
        }
      }
      if (o.kind != Outcome::Kind::kPrepared) return o;
      try {
        // With -k, nothing that appeared at the name since is replaced either.
        // An empty name is the folder itself, which the commit refuses.
        if (!args.keepOld || name.empty()) o.prepared->Commit();
        else if (!o.prepared->CommitIfFree()) o.kind = Outcome::Kind::kExists;
      } catch (...) {
        o.error = std::current_exception();
      }
      o.prepared.reset();  // an uncommitted file goes now
      return o;
    };
    Outcome o = workers ? commit(workers->Take(k), true) : commit(prepare(k), false);
    if (o.error && o.kind != Outcome::Kind::kExists && workers && ForWantOfRoom(o.error)) {
      // Once more with nothing held ahead, as a serial run would do it. Short
      // of memory, the workers end for good (their stacks and buffers go)
      // and the rest is done serially.
      const bool outOfMemory = OutOfMemory(o.error);
      o = Outcome{};
      if (outOfMemory) workers.reset();
      else workers->Pause();
      o = commit(prepare(k), false);
      if (workers) workers->Resume();
    }
    switch (o.kind) {
      case Outcome::Kind::kRefused:
        say("warning: " + QuotedEntry(index, name) + " skipped: the name could leave the folder");
        continue;
      case Outcome::Kind::kExists:
        say("warning: " + QuotedEntry(index, name) + " skipped: a file of that name exists");
        continue;
      case Outcome::Kind::kPrepared:
      case Outcome::Kind::kFailed:
        break;
    }
    if (o.error) {
      say(EntryLabel(index, name) + ": " + ErrorText(o.error));
      ++failures;
      if (!args.keepGoing) return kFailure;
      continue;
    }
    if (!shared[index]) continue;
    const auto [first, isNew] = written.emplace(name, index);
    if (!isNew && warned.insert(name).second)
      say("warning: " + QuotedEntry(index, name) + " (entry " + std::to_string(index) +
          ") replaces entry " + std::to_string(first->second) + " of the same name");
  }
  progress.Clear();
  if (failures == 0) return kSuccess;
  WriteError(io.err, std::to_string(failures) + " of " + Entries(chosen.size()) + " failed");
  return kFailure;
}

}  // namespace zorvik::cli
