// extract: entries written as files, in catalog order, by several threads.
//
// Worker threads prepare entries (read, inflate, write a hidden temporary
// file); the main thread takes the results strictly in catalog order, writes
// every message and commits each file under its name. So the files, the
// messages and where a failure stops the run are those of a serial run
// whatever the number of threads. Workers stay a few entries per thread ahead
// of the commits, which bounds the temporary files open at once and the
// memory held.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "catalog.h"
#include "codepage.h"
#include "commands.h"
#include "errors.h"
#include "extract.h"
#include "selection.h"

namespace zorvik::cli {
namespace {

// How far the workers may run ahead of the commits: kAheadPerJob entries per
// thread, but never more than kMaxAhead (each holds an open file) unless the
// threads themselves are more.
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

// A path given as UTF-8 on every system; a path made from a plain string
// would be read in the system's code page on Windows.
std::filesystem::path Utf8Path(const std::string& s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// True when something (a file, a folder, a dangling link) has that path.
bool Occupied(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(Utf8Path(path), ec).type() !=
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

// Entries prepared by worker threads, handed out in catalog order.
class Workers {
 public:
  Workers(unsigned jobs, std::size_t total,
          std::function<Outcome(std::size_t)> prepare)
      : prepare_(std::move(prepare)),
        total_(total),
        ahead_(std::max<std::size_t>(jobs, std::min(jobs * kAheadPerJob, kMaxAhead))),
        slots_(ahead_) {
    for (unsigned t = 0; t < jobs; ++t) threads_.emplace_back([this] { Run(); });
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

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (next_ < total_ && next_ < taken_ + ahead_); });
      if (stop_) return;
      const std::size_t k = next_++;
      lock.unlock();
      Outcome o = prepare_(k);
      lock.lock();
      slots_[k % ahead_] = std::move(o);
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
  if (!LoadArchive(args.archive, io.err)) return kFailure;
  std::vector<std::size_t> chosen;
  if (!ChooseEntries(args.names, io.err, chosen)) return kFailure;

  const std::string dir = args.folder.empty() ? "." : args.folder;
  std::error_code ec;
  std::filesystem::create_directories(Utf8Path(dir), ec);
  if (ec) {
    WriteError(io.err, "cannot create folder '" + Printable(dir) + "': " + ec.message());
    return kFailure;
  }
  const std::string folder = dir.back() == '/' ? dir : dir + '/';
  const lod::ArchiveReader reader(args.archive);

  const unsigned jobs = std::min<std::size_t>(args.jobs == 0 ? DefaultJobs() : args.jobs,
                                              std::max<std::size_t>(chosen.size(), 1));
  const auto prepare = [&](std::size_t k) {
    return Prepare(reader, lod::LODCat[chosen[k]], folder, args);
  };
  // One job prepares on the main thread, right before each commit.
  std::optional<Workers> workers;
  if (jobs > 1) workers.emplace(jobs, chosen.size(), prepare);

  std::size_t failures = 0;
  const std::vector<bool> shared = SharedNames(chosen);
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
    Outcome o = workers ? workers->Take(k) : prepare(k);
    // An earlier entry of this run may have taken the name since.
    // (An empty name would find the folder itself: it fails as it always does.)
    if (args.keepOld && o.kind != Outcome::Kind::kRefused && !name.empty() &&
        Occupied(folder + name))
      o.kind = Outcome::Kind::kExists;
    switch (o.kind) {
      case Outcome::Kind::kRefused:
        say("warning: " + QuotedEntry(index, name) + " skipped: the name could leave the folder");
        continue;
      case Outcome::Kind::kExists:
        say("warning: " + QuotedEntry(index, name) + " skipped: a file of that name exists");
        continue;
      case Outcome::Kind::kPrepared:
        try {
          o.prepared->Commit();
        } catch (...) {
          o.error = std::current_exception();
        }
        break;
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
