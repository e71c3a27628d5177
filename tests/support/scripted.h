// Stand-ins for a face and for the person at it: a view over plain data that
// logs what the behaviour does to it, dialogs answered from queues, and
// dialogs that always give the same answers.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "tests/support/lod_builder.h"
#include "window/Dialogs.h"
#include "window/MainView.h"

class ScriptedView : public window::MainView {
 public:
  std::string title = "Зорвик LODов";
  std::string archive = "нет";
  std::string count = "0";
  std::vector<std::string> rows;     // captions of the rows shown
  std::vector<std::string> pending;  // appended, not yet shown
  std::vector<std::size_t> selected;
  int maximum = 100;
  int position = 0;
  bool progressShown = false;
  std::vector<bool> shows;  // every show and hide, in order
  std::vector<int> positions;  // every position set, in order
  bool unpackOn = true;
  bool walkingShown = false;
  int quits = 0;
  // Runs at each pump: what the user does between two entries of Save all.
  std::function<void()> onPump;

  void setTitle(const std::string& t) override { title = t; }
  void setArchiveText(const std::string& t) override { archive = t; }
  void setCountText(const std::string& t) override { count = t; }
  void clearRows() override {
    rows.clear();
    pending.clear();
    selected.clear();
    current.reset();
  }
  void appendRow(std::size_t index) override { pending.push_back(lod::Cp1251ToUtf8(lod::LODCat[index].Name)); }
  void showRows() override {
    rows.insert(rows.end(), pending.begin(), pending.end());
    pending.clear();
  }
  std::size_t selectedCount() const override { return selected.size(); }
  std::size_t firstSelected() const override { return selected.front(); }
  std::string rowCaption(std::size_t row) const override { return rows.at(row); }
  void setProgressMaximum(int m) override { maximum = m; }
  void setProgress(int p) override {
    position = p;
    positions.push_back(p);
  }
  void showProgress(bool shown) override {
    progressShown = shown;
    shows.push_back(shown);
  }
  bool unpack() const override { return unpackOn; }
  void setWalking(bool w) override { walkingShown = w; }
  void pumpEvents() override {
    if (onPump) onPump();
  }
  void quit() override { ++quits; }

  // Find: the current row, what was scrolled to, focus given to the list,
  // and each time the dialog was asked for.
  std::optional<std::size_t> current;
  std::optional<std::size_t> scrolledTo;
  int listFocused = 0;
  int findShown = 0;
  std::size_t rowCount() const override { return rows.size(); }
  std::optional<std::size_t> currentRow() const override { return current; }
  void selectRows(const std::vector<std::size_t>& r, std::size_t c) override {
    selected = r;
    current = c;
    scrolledTo = c;
  }
  void focusList() override { ++listFocused; }
  void showFind() override { ++findShown; }
  std::vector<std::size_t> namesEdited;  // the rows whose editor opened
  int rowMenusFromKey = 0;
  void editName(std::size_t row) override { namesEdited.push_back(row); }
  void showRowMenuFromKey() override { ++rowMenusFromKey; }
  std::vector<std::size_t> selectedRows() const override {
    std::vector<std::size_t> rows = selected;
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  void setClipboardText(const std::string& text) override { clipboard.push_back(text); }
  // The preview window: how often it was closed; the in-place editor open.
  int previewsClosed = 0;
  bool editing = false;
  void closePreview() override { ++previewsClosed; }
  bool editingName() const override { return editing; }
  std::vector<std::string> clipboard;  // every text put on the clipboard
  // The drag folders' clean-up timer: when it is due, if it runs, and every
  // setting in order.
  std::optional<std::chrono::milliseconds> dragTimer;
  std::vector<std::optional<std::chrono::milliseconds>> dragTimers;
  void setDragTimer(std::optional<std::chrono::milliseconds> due) override {
    dragTimer = due;
    dragTimers.push_back(due);
  }
};

class ScriptedDialogs : public window::Dialogs {
 public:
  std::deque<std::optional<std::string>> openAnswers;  // nullopt: Cancel
  std::deque<std::optional<std::string>> saveAnswers;
  std::deque<std::optional<std::string>> pictureAnswers;  // a preview's "Сохранить как PNG"
  std::deque<std::string> dirAnswers;  // empty: Cancel
  std::deque<bool> confirmAnswers;
  // "open", "save:<proposed name>", "png:<proposed name>", "dir:<prompt>", "message:<text>",
  // "confirm:<text>", "about:<caption>|<text>", "error:<caption>|<text>";
  // "(unscripted)" after a dialog the test gave no answer for.
  std::vector<std::string> log;
  // Called as each dialog shows, to look at the window while it is open.
  std::function<void(const std::string&)> onShow;

  // Forgets every answer, the log and onShow.
  void reset() {
    openAnswers.clear();
    saveAnswers.clear();
    pictureAnswers.clear();
    dirAnswers.clear();
    confirmAnswers.clear();
    log.clear();
    onShow = nullptr;
  }

  std::optional<std::string> openFile() override {
    show("open");
    return take(openAnswers, std::optional<std::string>());
  }
  std::optional<std::string> saveFile(const std::string& proposed) override {
    show("save:" + proposed);
    return take(saveAnswers, std::optional<std::string>());
  }
  std::optional<std::string> savePicture(const std::string& proposed) override {
    show("png:" + proposed);
    return take(pictureAnswers, std::optional<std::string>());
  }
  std::string selectDir(const std::string& prompt) override {
    show("dir:" + prompt);
    return take(dirAnswers, std::string());
  }
  void message(const std::string& text) override { show("message:" + text); }
  bool confirm(const std::string& text) override {
    show("confirm:" + text);
    return take(confirmAnswers, false);
  }
  void about(const std::string& caption, const std::string& text) override {
    show("about:" + caption + "|" + text);
  }
  void errorBox(const std::string& caption, const std::string& text) override {
    show("error:" + caption + "|" + text);
  }

 private:
  void show(const std::string& line) {
    log.push_back(line);
    if (onShow) onShow(line);
  }
  template <typename T>
  T take(std::deque<T>& answers, T cancel) {
    if (answers.empty()) {
      log.push_back("(unscripted)");
      return cancel;
    }
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

// Answers every dialog at once, the same each time: the archive to open, the
// folder to fill; no file is saved and every question is answered No. The
// benchmarks run the window on it; messages go to standard error.
class FixedDialogs : public window::Dialogs {
 public:
  std::string archive, folder;
  std::optional<std::string> openFile() override { return archive; }
  std::optional<std::string> saveFile(const std::string&) override { return std::nullopt; }
  std::optional<std::string> savePicture(const std::string&) override { return std::nullopt; }
  std::string selectDir(const std::string&) override { return folder; }
  void message(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
  bool confirm(const std::string&) override { return false; }
  void about(const std::string&, const std::string&) override {}
  void errorBox(const std::string&, const std::string& text) override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }
};

// Archives of the window's tests, written into a test's temporary folder.
namespace windowtest {

// "Привет.txt" in code page 1251.
inline const std::string kCyrillicName = "\xcf\xf0\xe8\xe2\xe5\xf2.txt";

inline lodtest::LodBuilder ThreeEntries() {
  return lodtest::LodBuilder()
      .Add("readme.txt", "plain text")
      .Add("sprite.bmp", lodtest::Packed("the inflated picture"))
      .Add(kCyrillicName, "hello");
}

// The entry writer reads two bytes 48 bytes into every entry, so archives
// here carry some bytes after the last entry's data.
inline std::string WriteArchive(const lodtest::TempDir& dir, const lodtest::LodBuilder& b,
                                const std::string& name = "test.lod") {
  const std::filesystem::path path = dir / name;
  lodtest::WriteFile(path, b.Build() + std::string(64, '\0'));
  return path.string();
}

}  // namespace windowtest
