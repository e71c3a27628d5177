#include "cli/extract/committer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/io/process.h"
#include "archive/io/utf8.h"

namespace zorvik::cli::extraction {
namespace {

// How far the workers may run ahead of the commits: kAheadPerJob entries per
// thread, but never more than kMaxAhead (each holds an open file), nor more
// than the files the process may still open.
constexpr std::size_t kAheadPerJob = 4;
constexpr std::size_t kMaxAhead = 64;

// True when something (a file, a folder, a dangling link) has that path.
bool Occupied(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(lod::io::PathFromUtf8(path), ec).type() !=
         std::filesystem::file_type::not_found;
}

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

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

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

Committer::Committer(const lod::ArchiveReader& reader, const std::vector<std::size_t>& chosen,
                     const ExtractArgs& args, const Plan& plan)
    : reader_(reader), chosen_(chosen), args_(args), folder_(plan.folder), runs_(reader, chosen, plan.jobs + 2) {
  // One job prepares on the main thread; so do several when no thread can
  // start.
  if (plan.jobs <= 1) return;
  workers_.emplace(plan.jobs, plan.ahead, chosen.size(),
                   [this](std::size_t k) { return Prepare(k); });
  if (!workers_->Running()) workers_.reset();
}

Outcome Committer::Next(std::size_t k, const std::string& name) {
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

Outcome Committer::Prepare(std::size_t k) {
  return PrepareEntry(reader_, lod::LODCat[chosen_[k]], folder_, args_, runs_, k);
}

Outcome Committer::Commit(Outcome o, const std::string& name, bool readAhead) {
  return CommitEntry(std::move(o), reader_, folder_, name, args_.keepOld, readAhead, check_);
}

}  // namespace zorvik::cli::extraction
