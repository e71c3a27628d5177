#include "window/MainWindow.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "archive/catalog.h"
#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "archive/io/paths.h"
#include "archive/io/temporary_folder.h"
#include "archive/texts.h"
#include "window/Dialogs.h"
#include "window/Form.h"
#include "window/MainView.h"
#include "window/preview/Preview.h"
#include "window/preview/SavePicture.h"

namespace window {

// The window's answers to a load's progress.
class MainWindow::LoadReactions : public lod::TLODLoadEvents {
 public:
  explicit LoadReactions(MainWindow& w) : w_(w) {}
  // However the load ends, the rows read so far show.
  ~LoadReactions() override { w_.view_.showRows(); }

  void OnMissing() override { w_.dialogs_.message(lod::texts::kFileNotFound); }

  void OnCleared() override {
    // The rows the preview stepped through go: so does the preview.
    w_.previewRow_.reset();
    w_.view_.closePreview();
    w_.view_.clearRows();
  }

  void OnOpened(const lod::io::FileVersion& version) override { opened_ = version; }

  void OnNotLOD() override {
    w_.dialogs_.message(lod::texts::kNotLOD);
    w_.archivePath_.clear();
    w_.loaded_.reset();
    w_.view_.setTitle(form::kCaption);
    w_.view_.setArchiveText(form::kNoArchive);
    w_.view_.setCountText(form::kNoEntries);
  }

  void OnCount(std::uint16_t) override {
    MainView& v = w_.view_;
    w_.archivePath_ = w_.openFileName_;
    w_.loaded_ = opened_;
    v.setArchiveText(w_.archivePath_);
    v.setCountText(std::to_string(lod::LODCount));
    v.setTitle(std::string(form::kCaption) + " - " + w_.openFileName_);
    v.setProgressMaximum(lod::LODCount);
    v.showProgress(true);
  }

  void OnRecord(std::size_t index) override {
    w_.view_.appendRow(index);
    w_.view_.setProgress(static_cast<int>(index));
  }

  void OnDone() override {
    w_.view_.showRows();
    w_.view_.showProgress(false);
  }

 private:
  MainWindow& w_;
  std::optional<lod::io::FileVersion> opened_;
};

// Marks the walk of Save all, however it ends.
class MainWindow::WalkGuard {
 public:
  explicit WalkGuard(MainWindow& w) : w_(w) {
    w_.walking_ = true;
    w_.view_.setWalking(true);
  }
  ~WalkGuard() {
    w_.walking_ = false;
    w_.view_.setWalking(false);
  }
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;

 private:
  MainWindow& w_;
};

MainWindow::MainWindow(MainView& view, Dialogs& dialogs) : view_(view), dialogs_(dialogs) {
  // Drag folders that a killed window left behind go now; those of running
  // windows are held and stay.
  try {
    RemoveStaleDragFolders(lod::io::TemporaryFolder());
  } catch (const lod::EInOutError&) {
    // No temporary folder: nothing to tidy.
  }
}

void MainWindow::run(const std::function<void()>& command) noexcept {
  try {
    try {
      command();
    } catch (const std::exception& e) {
      showError(e);
    } catch (...) {
      showError(std::string(form::kUnknownError));
    }
  } catch (...) {
    // Not even the box could be shown (no memory left): the message is
    // lost, the window runs on.
  }
}

void MainWindow::showError(const std::exception& failure) { errorBox(lod::ErrorBoxText(failure)); }

void MainWindow::showError(const std::string& message) { errorBox(lod::ErrorBoxText(message)); }

void MainWindow::errorBox(const std::string& text) {
  // A control may fail again while it repaints under the box: one box is
  // enough.
  if (showingError_) return;
  showingError_ = true;
  struct Shown {
    bool& flag;
    ~Shown() { flag = false; }
  } shown{showingError_};
  dialogs_.errorBox(form::kAppTitle, text);
}

void MainWindow::openFile() {
  run([this] {
    // Open is unavailable during the walk; a key or a queued click may still
    // come here.
    if (walking_) return;
    const std::optional<std::string> path = dialogs_.openFile();
    if (path) load(*path);
  });
}

void MainWindow::openArchive(const std::string& path) {
  run([&] {
    if (!walking_) load(path);
  });
}

void MainWindow::load(const std::string& path) {
  openFileName_ = path;
  LoadReactions reactions(*this);
  lod::LoadLOD(path, reactions);
}

void MainWindow::saveFile() {
  run([this] {
    const std::optional<std::size_t> selected = oneSelectedRow();
    if (!selected) return;
    const std::size_t row = *selected;
    const std::optional<std::string> path = dialogs_.saveFile(view_.rowCaption(row));
    if (!path) return;
    // The file the user confirmed is the one written, in its folder and
    // under its name, so the dialog's question about replacing it was about
    // the right file.
    const auto [folder, name] = lod::io::SplitPath(*path);
    // The catalog may have changed while the dialog was open (a load during
    // Save all's pump); the row then names no record.
    if (row >= lod::LODCat.size()) return;
    lod::SaveLODEntry(lod::LODCat.at(row), folder, archivePath_, view_.unpack(), name, loadedVersion());
  });
}

std::optional<std::size_t> MainWindow::oneSelectedRow() {
  if (view_.selectedCount() != 1) {
    dialogs_.message(form::kSelectOne);
    return std::nullopt;
  }
  return view_.firstSelected();
}

void MainWindow::saveAll() {
  run([this] {
    if (walking_) return;
    const std::string dir = dialogs_.selectDir(form::kSaveAllPrompt);
    if (dir.empty()) return;
    const std::string folder = dir + lod::io::kSeparator;
    WalkGuard guard(*this);
    view_.setProgressMaximum(lod::LODCount);
    view_.showProgress(true);
    const std::size_t n = lod::LODCat.size();
    for (std::size_t i = 0; i < n; ++i) {
      // The path and the unpack switch as they are now: the box may be
      // switched between two entries. Nothing replaces the catalog during
      // the walk (Open and drops are refused), so record i is still this
      // archive's.
      lod::SaveLODEntry(lod::LODCat[i], folder, archivePath_, view_.unpack(), {}, loadedVersion());
      view_.pumpEvents();
      view_.setProgress(static_cast<int>(i));
    }
    view_.showProgress(false);
  });
  // A quit asked for during the walk takes effect now that it is over, after
  // its error box if it failed.
  if (!walking_ && quitPending_) {
    quitPending_ = false;
    view_.quit();
  }
}

std::vector<std::string> MainWindow::saveRows(const std::vector<std::size_t>& rows,
                                              const std::string& folder) {
  std::vector<std::string> written;
  bool done = false;
  run([&] {
    if (walking_) return;
    for (const std::size_t row : rows) {
      if (row >= lod::LODCat.size()) continue;
      const lod::TLODCatRec& rec = lod::LODCat[row];
      const std::string name = lod::Cp1251ToUtf8(rec.Name);
      if (name.empty() || lod::IsRefusedName(rec.Name)) continue;
      lod::SaveLODEntry(rec, folder, archivePath_, view_.unpack(), name, loadedVersion());
      // An archive may hold one name twice; the later entry replaced the
      // earlier one's file, which is offered once.
      const std::string path = folder + name;
      if (std::find(written.begin(), written.end(), path) == written.end()) written.push_back(path);
    }
    done = true;
  });
  if (!done) written.clear();
  return written;
}

std::vector<std::string> MainWindow::dragRows() {
  const std::vector<std::size_t> rows = view_.selectedRows();
  if (rows.empty() || walking_) return {};
  // The files are written before the drag starts, into a folder of their
  // own, as the entries would be saved.
  std::string folder;
  run([&] { folder = dragFolders_.Make(lod::io::TemporaryFolder()); });
  if (folder.empty()) return {};  // the system's reason is in the error box
  std::vector<std::string> files = saveRows(rows, folder);
  if (files.empty()) {
    dragFolders_.Remove(folder);
    return {};
  }
  // The timer runs while a folder is kept; the first one kept starts it.
  if (dragFolders_.size() == 1) view_.setDragTimer(kDragFilesKept);
  return files;
}

void MainWindow::dragTimerDue() {
  run([this] { view_.setDragTimer(dragFolders_.RemoveExpired()); });
}

void MainWindow::requestQuit() {
  if (walking_)
    quitPending_ = true;
  else
    view_.quit();
}

void MainWindow::exit() { requestQuit(); }

bool MainWindow::close() {
  requestQuit();
  return !walking_;
}

void MainWindow::about() {
  run([this] { dialogs_.about(form::kAboutCaption, form::kAboutText); });
}

void MainWindow::copyNames() {
  run([this] {
    const std::vector<std::size_t> rows = view_.selectedRows();
    if (rows.empty()) return;
    // Lines between the names, none after the last: one name pastes as it
    // is into a field. A name's control characters are shown as '?', so
    // that each row is one line and a paste into a shell runs nothing.
    std::string text;
    for (const std::size_t row : rows) {
      if (!text.empty()) text += '\n';
      text += lod::Printable(view_.rowCaption(row));
    }
    view_.setClipboardText(text);
  });
}

void MainWindow::rowCommand(RowCommand command) {
  switch (command) {
    case RowCommand::kSave:
      saveFile();
      break;
    case RowCommand::kPreview:
      preview();
      break;
    case RowCommand::kFind:
      find();
      break;
    case RowCommand::kCopyNames:
      copyNames();
      break;
  }
}

bool MainWindow::keyCommand(keys::Command command) {
  switch (command) {
    case keys::Command::kFind:
      find();
      return true;
    case keys::Command::kAbout:
      about();
      return true;
    case keys::Command::kCopyNames:
      copyNames();
      return true;
    case keys::Command::kPreview:
      preview();
      return true;
    case keys::Command::kRowMenu:
      run([this] { view_.showRowMenuFromKey(); });
      return true;
    case keys::Command::kRename:
      run([this] {
        const std::vector<std::size_t> rows = view_.selectedRows();
        if (rows.empty()) return;
        const std::optional<std::size_t> current = view_.currentRow();
        const bool currentSelected =
            current && std::binary_search(rows.begin(), rows.end(), *current);
        view_.editName(currentSelected ? *current : rows.front());
      });
      return true;
    default:
      return false;
  }
}

void MainWindow::formKey(char& key) {
  if (key != kEsc) return;
  run([this] {
    if (dialogs_.confirm(form::kQuitQuestion)) requestQuit();
  });
}

void MainWindow::listKey(char& key) {
  if (key == kEnter) saveFile();
}

void MainWindow::preview() {
  run([this] {
    const std::optional<std::size_t> row = oneSelectedRow();
    if (row) showPreviewOf(*row);
  });
}

bool MainWindow::previewCommand(keys::Command command) {
  if (command != keys::Command::kNextEntry && command != keys::Command::kPreviousEntry) return false;
  run([&] {
    if (!previewRow_ || view_.editingName()) return;
    const std::size_t from = *previewRow_;
    const bool next = command == keys::Command::kNextEntry;
    if (next ? from + 1 >= view_.rowCount() : from == 0) return;
    const std::size_t to = next ? from + 1 : from - 1;
    // Read first: an archive changed since it was listed shows the box, and
    // nothing steps.
    showPreviewOf(to);
    view_.selectRows({to}, to);
  });
  return true;
}

void MainWindow::showPreviewOf(std::size_t row) {
  // The catalog may have been replaced since the row was listed.
  if (row >= lod::LODCat.size()) return;
  Preview shown = MakePreview(lod::LODCat[row], view_.rowCaption(row), archivePath_, loadedVersion());
  previewRow_ = row;
  view_.showPreview(std::move(shown));
}

void MainWindow::savePicture(const std::string& caption,
                             const std::function<std::vector<unsigned char>()>& encodePng) {
  run([&] { SavePicture(dialogs_, caption, loaded_ ? loaded_->id : lod::io::FileId{}, encodePng); });
}

void MainWindow::find() {
  run([&] { view_.showFind(); });
}

}  // namespace window
