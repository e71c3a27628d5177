// The preview's life: one decode at a time off the window's thread (the
// turns, driven by a scripted decoder), the worker's mailbox and count, our
// PCX decoder stopping between rows, and the one preview window stepping
// through the list's rows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "tests/support/archive_changes.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "window/MainWindow.h"
#include "window/preview/DecodeTurns.h"
#include "window/preview/DecodeWorkers.h"
#include "window/preview/Pcx.h"
#include "window/preview/Preview.h"

using lodtest::LodBuilder;
using lodtest::TempDir;
using windowtest::WriteArchive;
using Log = std::vector<std::string>;

namespace {

// A face as far as its decodes go: each look is a name, each started
// decode a worker the script ends when it likes; results come back through
// the turns, as a face's posted call brings them.
class ScriptedDecoder {
 public:
  // A new look at a picture named `name`.
  void look(const std::string& name) {
    names_[turns_.request()] = name;
    startNext();
  }
  // A look needing no decode, a close or a load.
  void discard() {
    turns_.discard();
    startNext();
  }
  // The worker decoding `name` ends, and its result reaches the window.
  void end(const std::string& name) {
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (names_[it->ticket] != name) continue;
      const std::uint64_t ticket = it->ticket;
      running_.erase(it);
      if (turns_.finished(ticket)) shown.push_back(name);
      startNext();
      return;
    }
    ADD_FAILURE() << name << " is not decoding";
  }
  // Whether the worker decoding `name` was told to stop.
  bool stopped(const std::string& name) const {
    for (const window::DecodeJob& job : running_)
      if (names_.at(job.ticket) == name) return job.stop->load();
    ADD_FAILURE() << name << " is not decoding";
    return false;
  }

  Log started;  // every decode started, in order
  Log shown;    // every result shown, in order
  std::size_t runningCount() const { return running_.size(); }
  const window::DecodeTurns& turns() const { return turns_; }

 private:
  void startNext() {
    while (std::optional<window::DecodeJob> job = turns_.next()) {
      started.push_back(names_[job->ticket]);
      running_.push_back(*job);
    }
  }

  window::DecodeTurns turns_;
  std::map<std::uint64_t, std::string> names_;
  std::vector<window::DecodeJob> running_;
};

TEST(DecodeTurnsTest, OneLookDecodesAndShows) {
  ScriptedDecoder face;
  face.look("a");
  EXPECT_EQ(face.started, Log{"a"});
  EXPECT_TRUE(face.turns().running());
  EXPECT_TRUE(face.turns().awaited());
  EXPECT_FALSE(face.stopped("a"));
  face.end("a");
  EXPECT_EQ(face.shown, Log{"a"});
  EXPECT_FALSE(face.turns().running());
  EXPECT_FALSE(face.turns().awaited());
}

TEST(DecodeTurnsTest, ANewLookWaitsForTheRunningDecodeAndOnlyTheLatestRuns) {
  ScriptedDecoder face;
  face.look("a");
  face.look("b");
  face.look("c");
  // a is told to stop; b and c wait, never beside a; c replaced b.
  EXPECT_EQ(face.started, Log{"a"});
  EXPECT_EQ(face.runningCount(), 1u);
  EXPECT_TRUE(face.stopped("a"));
  EXPECT_TRUE(face.turns().waiting());
  EXPECT_TRUE(face.turns().awaited());
  face.end("a");
  EXPECT_TRUE(face.shown.empty());  // a's result is dropped
  EXPECT_EQ(face.started, (Log{"a", "c"}));
  EXPECT_FALSE(face.stopped("c"));
  face.end("c");
  EXPECT_EQ(face.shown, Log{"c"});
}

TEST(DecodeTurnsTest, ADiscardDropsTheRunningResultAndStartsNothing) {
  struct Case {
    const char* what;
    bool lookAgain;  // a picture is looked at again before the old decode ends
  };
  for (const Case c : {Case{"closed, or a look at text", false}, Case{"then another picture", true}}) {
    SCOPED_TRACE(c.what);
    ScriptedDecoder face;
    face.look("a");
    face.discard();
    EXPECT_TRUE(face.stopped("a"));
    EXPECT_FALSE(face.turns().waiting());
    // a still runs, but what is shown now waits for nothing.
    EXPECT_TRUE(face.turns().running());
    EXPECT_FALSE(face.turns().awaited());
    if (c.lookAgain) face.look("b");
    // The result arrives late: never shown.
    face.end("a");
    EXPECT_TRUE(face.shown.empty());
    if (c.lookAgain) {
      EXPECT_EQ(face.started, (Log{"a", "b"}));
      face.end("b");
      EXPECT_EQ(face.shown, Log{"b"});
    } else {
      EXPECT_EQ(face.started, Log{"a"});
      EXPECT_FALSE(face.turns().running());
    }
  }
}

TEST(DecodeTurnsTest, AFinishOfATicketNotRunningIsDropped) {
  window::DecodeTurns turns;
  EXPECT_FALSE(turns.finished(0));
  const std::uint64_t a = turns.request();
  EXPECT_FALSE(turns.finished(a));  // not started yet
  ASSERT_TRUE(turns.next());
  EXPECT_FALSE(turns.next());  // handed out once
  EXPECT_TRUE(turns.finished(a));
  EXPECT_FALSE(turns.finished(a));  // once
}

TEST(DecodeMailboxTest, AResultReachesTheWindowOnceAndNotAfterItHasGone) {
  window::DecodeMailbox<std::shared_ptr<int>> box;
  int notified = 0;
  box.deliver(1, std::make_shared<int>(7), [&] { ++notified; });
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(box.take(2));
  const std::optional<std::shared_ptr<int>> got = box.take(1);
  ASSERT_TRUE(got);
  EXPECT_EQ(**got, 7);
  EXPECT_FALSE(box.take(1));
  // Left and not taken as the window goes: handed back to be dropped.
  box.deliver(2, std::make_shared<int>(8), [&] { ++notified; });
  const std::optional<std::shared_ptr<int>> left = box.close();
  ASSERT_TRUE(left);
  // After it has gone a result goes with its worker, and no call is posted.
  auto late = std::make_shared<int>(9);
  const std::weak_ptr<int> watch = late;
  box.deliver(3, std::move(late), [&] { ++notified; });
  EXPECT_EQ(notified, 2);
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(box.take(3));
}

// A latch a gated worker waits on.
struct Latch {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  int waiting = 0;
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
};

TEST(DecodeWorkersTest, TheCountTellsAWorkerStillInsideItsDecode) {
  Latch latch;
  window::SetDecodeGate([&](const std::atomic<bool>&) {
    std::unique_lock lock(latch.mutex);
    ++latch.waiting;
    latch.opened.notify_all();
    latch.opened.wait(lock, [&] { return latch.open; });
  });
  std::atomic<bool> stop{false}, ran{false};
  window::StartWorker([&] {
    window::PassDecodeGate(stop);
    ran = true;
  });
  {
    std::unique_lock lock(latch.mutex);
    latch.opened.wait(lock, [&] { return latch.waiting == 1; });
  }
  EXPECT_FALSE(window::WorkersEnded(std::chrono::milliseconds(20)));
  latch.release();
  EXPECT_TRUE(window::WorkersEnded(std::chrono::seconds(10)));
  EXPECT_TRUE(ran);
  window::SetDecodeGate(nullptr);
  // A worker's failure stays on its thread and still counts it as ended.
  window::StartWorker([] { throw std::runtime_error("refused"); });
  EXPECT_TRUE(window::WorkersEnded(std::chrono::seconds(10)));
}

// An 8-bit PCX of `width` x `height`, every pixel colour 1, as runs.
std::string FlatPcx(std::uint16_t width, std::uint16_t height) {
  std::string s(128, '\0');
  s[0] = 0x0a;
  s[1] = 5;
  s[2] = 1;
  s[3] = 8;
  lodtest::PutU16(s, 8, static_cast<std::uint16_t>(width - 1));
  lodtest::PutU16(s, 10, static_cast<std::uint16_t>(height - 1));
  s[65] = 1;
  lodtest::PutU16(s, 66, width);
  for (int y = 0; y < height; ++y)
    for (int left = width; left > 0; left -= 63) s += std::string{char(0xc0 | std::min(left, 63)), 1};
  s += '\x0c';
  std::string palette(768, '\0');
  palette[3] = 9;
  return s + palette;
}

TEST(PcxStopTest, StopsBetweenRowsWhenTold) {
  const std::string file = FlatPcx(100, 50);
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(file.data()),
                                             file.size());
  const std::optional<window::PcxSource> pcx = window::OpenPcx(bytes);
  ASSERT_TRUE(pcx);
  std::vector<std::uint32_t> pixels(100 * 50, 0);
  std::atomic<bool> stop{false};
  std::string error;
  ASSERT_TRUE(window::DecodePcxRows(*pcx, pixels.data(), 100, &error, &stop));
  EXPECT_EQ(pixels.back(), 0xff090000u);
  stop = true;
  std::fill(pixels.begin(), pixels.end(), 0);
  EXPECT_FALSE(window::DecodePcxRows(*pcx, pixels.data(), 100, &error, &stop));
  EXPECT_EQ(error, "stopped");
  EXPECT_EQ(pixels.front(), 0u);  // not a row was written
}

// ---- the one preview window, stepping ----

class SteppingView : public ScriptedView {
 public:
  void showPreview(window::Preview&& p) override { titles.push_back(p.title); }
  Log titles;  // every preview shown, by its title
};

class SteppingTest : public ::testing::Test {
 protected:
  SteppingTest() { lod::LODCat.clear(); }
  ~SteppingTest() override { lod::LODCat.clear(); }
  void opened(const std::string& path) {
    dialogs.openAnswers.push_back(path);
    window.openFile();
    dialogs.log.clear();
  }
  bool step(keys::Command command) { return window.previewCommand(command); }

  TempDir dir;
  SteppingView view;
  ScriptedDialogs dialogs;
  window::MainWindow window{view, dialogs};
};

TEST_F(SteppingTest, StepsThroughTheRowsStoppingAtTheEnds) {
  opened(WriteArchive(dir, windowtest::ThreeEntries()));
  view.selected = {1};
  window.preview();
  ASSERT_EQ(view.titles, Log{"Просмотр - sprite.bmp"});
  using keys::Command;
  // Each step shows the row in the preview and makes it the list's only
  // selected and current row.
  struct Case {
    Command command;
    std::size_t row;  // selected and current after it
    const char* title;  // shown, or none: nothing stepped
  };
  const Case cases[] = {
      {Command::kNextEntry, 2, "Просмотр - Привет.txt"},
      {Command::kNextEntry, 2, nullptr},  // the last row
      {Command::kPreviousEntry, 1, "Просмотр - sprite.bmp"},
      {Command::kPreviousEntry, 0, "Просмотр - readme.txt"},
      {Command::kPreviousEntry, 0, nullptr},  // the first
      {Command::kNextEntry, 1, "Просмотр - sprite.bmp"},
  };
  for (const Case& c : cases) {
    const std::size_t before = view.titles.size();
    EXPECT_TRUE(step(c.command));
    EXPECT_EQ(view.selected, std::vector<std::size_t>{c.row});
    EXPECT_EQ(view.current, c.row);
    EXPECT_EQ(view.titles.size(), before + (c.title ? 1 : 0));
    if (c.title) {
      EXPECT_EQ(view.titles.back(), c.title);
    }
  }
  EXPECT_TRUE(dialogs.log.empty());
  // Any other command of the preview is the pane's.
  EXPECT_FALSE(step(Command::kPageDown));
  EXPECT_FALSE(step(Command::kClose));
}

TEST_F(SteppingTest, StepsFromTheRowShownWhateverTheListSelected) {
  opened(WriteArchive(dir, windowtest::ThreeEntries()));
  view.selected = {0};
  window.preview();
  // The user selects rows in the list after the preview opened.
  view.selected = {0, 2};
  EXPECT_TRUE(step(keys::Command::kNextEntry));
  EXPECT_EQ(view.titles.back(), "Просмотр - sprite.bmp");
  EXPECT_EQ(view.selected, std::vector<std::size_t>{1});
}

TEST_F(SteppingTest, NothingStepsWhileEditingOrWithoutAPreview) {
  opened(WriteArchive(dir, windowtest::ThreeEntries()));
  // No preview shown yet.
  view.selected = {0};
  EXPECT_TRUE(step(keys::Command::kNextEntry));
  EXPECT_TRUE(view.titles.empty());
  window.preview();
  view.editing = true;
  EXPECT_TRUE(step(keys::Command::kNextEntry));
  EXPECT_EQ(view.titles.size(), 1u);
  EXPECT_EQ(view.selected, std::vector<std::size_t>{0});
  view.editing = false;
  EXPECT_TRUE(step(keys::Command::kNextEntry));
  EXPECT_EQ(view.titles.size(), 2u);
}

TEST_F(SteppingTest, ALoadClosesThePreviewAndForgetsItsRow) {
  const std::string path = WriteArchive(dir, windowtest::ThreeEntries());
  opened(path);
  view.selected = {0};
  window.preview();
  const int closed = view.previewsClosed;
  opened(WriteArchive(dir, LodBuilder().Add("x", "y").Add("z", "w"), "other.lod"));
  EXPECT_EQ(view.previewsClosed, closed + 1);
  // The step has nothing to go from until F3 shows a row again.
  EXPECT_TRUE(step(keys::Command::kNextEntry));
  EXPECT_EQ(view.titles.size(), 1u);
  // A load that finds no file leaves the list, and the preview, as they are.
  std::filesystem::remove(path);
  opened(path);
  EXPECT_EQ(view.previewsClosed, closed + 1);
}

TEST_F(SteppingTest, AChangedArchiveShowsTheBoxAndNothingSteps) {
  const std::string path = WriteArchive(dir, windowtest::ThreeEntries());
  opened(path);
  view.selected = {0};
  window.preview();
  lodtest::ReplaceByRename(path, LodBuilder().Add("x", "y").Build() + std::string(64, '\0'));
  EXPECT_TRUE(step(keys::Command::kNextEntry));
  EXPECT_EQ(dialogs.log, Log{"error:Зорвик LOD файлов|Archive changed while it was read."});
  EXPECT_EQ(view.titles.size(), 1u);
  EXPECT_EQ(view.selected, std::vector<std::size_t>{0});
}

}  // namespace
