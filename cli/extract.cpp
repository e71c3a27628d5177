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
#include "archive/io/process.h"
#include "archive/io/utf8.h"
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

// What a failure lacked. The entries held ahead, or the workers, may have
// taken the file descriptors or the disk space (kRoom) or the memory
// (kMemory) that an entry failed for want of.
enum class Shortage { kNone, kRoom, kMemory };

constexpr std::size_t kNoRun = SIZE_MAX;

// What preparing and committing one entry came to.
struct Outcome {
  enum class Kind { kPrepared, kRefused, kExists, kFailed };
  Kind kind = Kind::kFailed;
  std::optional<lod::PreparedEntry> prepared;
  std::exception_ptr error;
  Shortage shortage = Shortage::kNone;  // what `error` lacked
  // The run (Runs) whose bytes the entry was prepared from, if any.
  std::size_t run = kNoRun;

  // Keeps the failure being handled, with what it lacked: call it only in a
  // catch block.
  void Fail();
};

void Outcome::Fail() {
  error = std::current_exception();
  try {
    throw;
  } catch (const lod::EOutOfMemory&) {
    shortage = Shortage::kMemory;
  } catch (const std::bad_alloc&) {
    shortage = Shortage::kMemory;
  } catch (const lod::EInOutError& e) {
    const bool room = e.ErrorCode == lod::kTooManyOpenFiles || e.ErrorCode == lod::kDiskFull;
    shortage = room ? Shortage::kRoom : Shortage::kNone;
  } catch (...) {
    shortage = Shortage::kNone;
  }
}

// Runs of small chosen entries that lie one after another in the archive,
// each read with one call (lod::EntryRun) by whichever thread needs it first
// and kept while the entries after it are prepared. Where the runs begin and
// end follows from the catalog alone, so they are the same whatever the
// number of threads.
class Runs {
 public:
  // Keeps the bytes of up to `keep` runs at once (at most 256 KiB each).
  Runs(const lod::ArchiveReader& reader, const std::vector<std::size_t>& chosen, std::size_t keep)
      : reader_(reader), keep_(std::max<std::size_t>(keep, 1)), of_(chosen.size(), kNone) {
    for (std::size_t k = 0; k < chosen.size();) {
      std::size_t end = k + 1;
      while (end < chosen.size() && lod::EntryRun::Joins(reader, lod::LODCat[chosen[k]].Position,
                                                         lod::LODCat[chosen[end - 1]],
                                                         lod::LODCat[chosen[end]]))
        ++end;
      if (end - k > 1) {
        const lod::TLODCatRec& last = lod::LODCat[chosen[end - 1]];
        spans_.push_back({lod::LODCat[chosen[k]].Position, lod::EntryRun::SmallSpan(reader, last)->to});
        std::fill(of_.begin() + static_cast<std::ptrdiff_t>(k), of_.begin() + static_cast<std::ptrdiff_t>(end),
                  static_cast<std::uint32_t>(spans_.size() - 1));
      }
      k = end;
    }
  }
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;

  // The run of the k-th chosen entry; kNoRun for an entry read on its own.
  std::size_t Of(std::size_t k) const { return of_[k] == kNone ? kNoRun : of_[k]; }

  // The bytes of run `run`, read now unless they are at hand or another
  // thread is reading them; null when the read failed, and then each entry
  // of the run is read on its own, to fail or not as it would alone.
  std::shared_ptr<const lod::EntryRun> Get(std::size_t run) {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot* slot = Find(run);
      if (slot == nullptr) break;
      if (!slot->reading) return slot->bytes;
      read_.wait(lock);
    }
    if (slots_.size() >= keep_) {
      // The oldest run not being read goes; workers move forward through
      // the runs, and one needed again is simply read again.
      auto oldest = slots_.end();
      for (auto it = slots_.begin(); it != slots_.end(); ++it)
        if (!it->reading && (oldest == slots_.end() || it->run < oldest->run)) oldest = it;
      if (oldest != slots_.end()) slots_.erase(oldest);
    }
    slots_.push_back({run, nullptr, true});
    lock.unlock();
    std::shared_ptr<const lod::EntryRun> bytes;
    try {
      bytes = std::make_shared<const lod::EntryRun>(reader_, spans_[run]);
    } catch (...) {
    }
    lock.lock();
    Slot* slot = Find(run);
    slot->bytes = bytes;
    slot->reading = false;
    read_.notify_all();
    return bytes;
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Slot {
    std::size_t run;
    std::shared_ptr<const lod::EntryRun> bytes;
    bool reading;
  };
  Slot* Find(std::size_t run) {
    for (Slot& s : slots_)
      if (s.run == run) return &s;
    return nullptr;
  }

  const lod::ArchiveReader& reader_;
  const std::size_t keep_;
  std::vector<std::uint32_t> of_;  // each chosen entry's run, or kNone
  std::vector<lod::EntryRun::Span> spans_;
  std::mutex mutex_;
  std::condition_variable read_;
  std::vector<Slot> slots_;
};

// The work on one entry that may run on any thread.
Outcome PrepareEntry(const lod::ArchiveReader& reader, const lod::TLODCatRec& rec,
                     const std::string& folder, const ExtractArgs& args, Runs& runs, std::size_t k) {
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
    std::shared_ptr<const lod::EntryRun> bytes;
    if (const std::size_t run = runs.Of(k); run != kNoRun && (bytes = runs.Get(run))) o.run = run;
    o.prepared = lod::PrepareLODEntry(reader, rec, folder, !args.raw, {}, bytes.get());
    o.kind = o.prepared ? Outcome::Kind::kPrepared : Outcome::Kind::kRefused;
  } catch (...) {
    o.Fail();
  }
  return o;
}

// Commits prepared entry `o` as `name` in `folder`; what is left is its
// outcome. An entry read ahead by a worker is checked against a change of
// the archive once more, right before its commit, so that a change that
// overtook it fails it (prepared or failed for another reason) as a serial
// run, which would have read it only now, fails it. The entries of a run are
// checked where a serial run reads the run: at the first of them to be
// committed; the rest of the run then fares as that one did (`check`).
struct RunCheck {
  std::size_t run = kNoRun;  // the run of the last entry checked
  std::exception_ptr changed;  // what its check found
};
Outcome CommitEntry(Outcome o, const lod::ArchiveReader& reader, const std::string& folder,
                    const std::string& name, bool keepOld, bool readAhead, RunCheck& check) {
  // An earlier entry of this run may have taken the name since.
  // (An empty name would find the folder itself: it fails as it always does.)
  if (keepOld && o.kind != Outcome::Kind::kRefused && !name.empty() && Occupied(folder + name))
    o.kind = Outcome::Kind::kExists;
  if (readAhead && o.kind != Outcome::Kind::kRefused && o.kind != Outcome::Kind::kExists) {
    try {
      if (o.run == kNoRun || o.run != check.run) {
        check = {o.run, nullptr};
        try {
          reader.File().CheckUnchanged();
        } catch (...) {
          check.changed = std::current_exception();
          throw;
        }
      } else if (check.changed) {
        std::rethrow_exception(check.changed);
      }
    } catch (...) {
      o.kind = Outcome::Kind::kFailed;
      o.prepared.reset();
      o.Fail();
    }
  }
  if (o.kind != Outcome::Kind::kPrepared) return o;
  try {
    // With -k, nothing that appeared at the name since is replaced either.
    // An empty name is the folder itself, which the commit refuses.
    if (!keepOld || name.empty()) o.prepared->Commit();
    else if (!o.prepared->CommitIfFree()) o.kind = Outcome::Kind::kExists;
  } catch (...) {
    o.Fail();
  }
  o.prepared.reset();  // an uncommitted file goes now
  return o;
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
    taking_ = true;
    done_.wait(lock, [&] { return slot.has_value(); });
    taking_ = false;
    Outcome o = std::move(*slot);
    slot.reset();
    taken_ = k + 1;
    // Idle workers are woken once half the ring is free again, not for each
    // entry taken: on tiny entries the wake-ups would cost more than the
    // work. Until then the entries handed out are ready or being prepared.
    const bool wake = idle_ > 0 && taken_ + ahead_ - next_ >= (ahead_ + 1) / 2;
    lock.unlock();
    if (wake) wake_.notify_all();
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
      while (!stop_ && (paused_ || next_ >= total_ || next_ >= taken_ + ahead_)) {
        ++idle_;
        wake_.wait(lock);
        --idle_;
      }
      if (stop_) return;
      const std::size_t k = next_++;
      ++busy_;
      lock.unlock();
      Outcome o = prepare_(k);
      lock.lock();
      slots_[k % ahead_] = std::move(o);
      --busy_;
      if (taking_ || (paused_ && busy_ == 0)) done_.notify_all();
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
  std::size_t idle_ = 0;  // workers waiting for room
  bool taking_ = false;   // the main thread waits for an entry
  bool paused_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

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

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

// Where the files go and how the work is shared.
struct Plan {
  std::string folder;  // ends in '/'
  std::size_t ahead;   // entries the workers may hold beyond the last commit
  unsigned jobs;       // threads that prepare; one: the main thread alone
};

// Makes the folder if it is missing and shares the work on `count` entries;
// nothing, after its message, when the folder cannot be made.
std::optional<Plan> MakePlan(const ExtractArgs& args, std::size_t count, std::ostream& err) {
  const std::string dir = args.folder.empty() ? "." : args.folder;
  std::error_code ec;
  std::filesystem::create_directories(lod::io::PathFromUtf8(dir), ec);
  if (ec) {
    WriteError(err, "cannot create folder '" + Printable(dir) + "': " + ec.message());
    return std::nullopt;
  }
  const std::size_t wanted = std::min<std::size_t>(args.jobs == 0 ? DefaultJobs() : args.jobs,
                                                   std::max<std::size_t>(count, 1));
  const std::size_t ahead =
      std::min({wanted * kAheadPerJob, kMaxAhead, lod::io::OpenFileBudget()});
  return Plan{dir.back() == '/' ? dir : dir + '/', ahead,
              static_cast<unsigned>(std::min(wanted, ahead))};
}

// The chosen entries, each prepared (by the workers, or here right before
// its commit) and committed, in catalog order. An entry that failed for want
// of room while entries were held ahead is prepared again with nothing held
// ahead, as a serial run would prepare it, so that it fails only where a
// serial run fails.
class Committer {
 public:
  Committer(const lod::ArchiveReader& reader, const std::vector<std::size_t>& chosen,
            const ExtractArgs& args, const Plan& plan)
      : reader_(reader), chosen_(chosen), args_(args), folder_(plan.folder), runs_(reader, chosen, plan.jobs + 2) {
    // One job prepares on the main thread; so do several when no thread can
    // start.
    if (plan.jobs <= 1) return;
    workers_.emplace(plan.jobs, plan.ahead, chosen.size(),
                     [this](std::size_t k) { return Prepare(k); });
    if (!workers_->Running()) workers_.reset();
  }
  Committer(const Committer&) = delete;
  Committer& operator=(const Committer&) = delete;

  // Commits the k-th chosen entry, named `name`; taken in increasing order.
  Outcome Next(std::size_t k, const std::string& name) {
    Outcome o = workers_ ? Commit(workers_->Take(k), name, true) : Commit(Prepare(k), name, false);
    if (!workers_ || !o.error || o.kind == Outcome::Kind::kExists || o.shortage == Shortage::kNone)
      return o;
    // Once more with nothing held ahead. Short of memory, the workers end
    // for good (their stacks and buffers go) and the rest is done serially.
    const bool outOfMemory = o.shortage == Shortage::kMemory;
    o = Outcome{};
    if (outOfMemory) workers_.reset();
    else workers_->Pause();
    o = Commit(Prepare(k), name, false);
    if (workers_) workers_->Resume();
    return o;
  }

 private:
  Outcome Prepare(std::size_t k) {
    return PrepareEntry(reader_, lod::LODCat[chosen_[k]], folder_, args_, runs_, k);
  }
  Outcome Commit(Outcome o, const std::string& name, bool readAhead) {
    return CommitEntry(std::move(o), reader_, folder_, name, args_.keepOld, readAhead, check_);
  }

  const lod::ArchiveReader& reader_;
  const std::vector<std::size_t>& chosen_;
  const ExtractArgs& args_;
  const std::string folder_;
  Runs runs_;
  RunCheck check_;  // the last check before a commit
  std::optional<Workers> workers_;  // last: its threads call Prepare
};

// What the user is told: the progress line, a warning for each entry
// skipped or written over, a line for each failure, and at the end how many
// failed.
class Report {
 public:
  Report(Output& io, std::size_t total, std::vector<bool> shared)
      : io_(io), total_(total), progress_(io.err, io.progress, total), shared_(std::move(shared)) {}

  // Entry `index`, the k-th chosen, is next.
  void Next(std::size_t k, std::size_t index, const std::string& name) {
    if (io_.progress) progress_.Show(k, EntryLabel(index, name));  // the label only when shown
  }

  // Tells what the entry came to; false for a failure.
  bool Tell(std::size_t index, const std::string& name, const Outcome& o) {
    switch (o.kind) {
      case Outcome::Kind::kRefused:
        Say("warning: " + QuotedEntry(index, name) + " skipped: the name could leave the folder");
        return true;
      case Outcome::Kind::kExists:
        Say("warning: " + QuotedEntry(index, name) + " skipped: a file of that name exists");
        return true;
      case Outcome::Kind::kPrepared:
      case Outcome::Kind::kFailed:
        break;
    }
    if (o.error) {
      Say(EntryLabel(index, name) + ": " + ErrorText(o.error));
      ++failures_;
      return false;
    }
    if (!shared_[index]) return true;
    const auto [first, isNew] = written_.emplace(name, index);
    if (!isNew && warned_.insert(name).second)
      Say("warning: " + QuotedEntry(index, name) + " (entry " + std::to_string(index) +
          ") replaces entry " + std::to_string(first->second) + " of the same name");
    return true;
  }

  // The exit status, after the count of failures if there were any.
  int Finish() {
    progress_.Clear();
    if (failures_ == 0) return kSuccess;
    WriteError(io_.err, std::to_string(failures_) + " of " + Entries(total_) + " failed");
    return kFailure;
  }

 private:
  void Say(const std::string& message) {
    progress_.Clear();
    WriteError(io_.err, message);
  }

  Output& io_;
  const std::size_t total_;
  Progress progress_;
  // Which entries share their name with another chosen one (SharedNames),
  // and for each such name the first entry written to it.
  const std::vector<bool> shared_;
  std::map<std::string, std::size_t> written_;
  std::set<std::string> warned_;
  std::size_t failures_ = 0;
};

}  // namespace

int RunExtract(const ExtractArgs& args, Output& io) {
  const std::unique_ptr<lod::ArchiveReader> archive = LoadArchive(args.archive, io.err);
  if (!archive) return kFailure;
  std::vector<std::size_t> chosen;
  if (!ChooseEntries(args.names, io.err, chosen)) return kFailure;
  const std::optional<Plan> plan = MakePlan(args, chosen.size(), io.err);
  if (!plan) return kFailure;

  // SharedNames is made before the workers start: under an address-space
  // limit their stacks take what is left, and a serial run would have had
  // this memory.
  Report report(io, chosen.size(), SharedNames(chosen));
  Committer entries(*archive, chosen, args, *plan);
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const std::size_t index = chosen[k];
    const std::string name = lod::Cp1251ToUtf8(lod::LODCat.Name(index));
    report.Next(k, index, name);
    if (!report.Tell(index, name, entries.Next(k, name)) && !args.keepGoing) return kFailure;
  }
  return report.Finish();
}

}  // namespace zorvik::cli
