// The main window's behaviour, free of any toolkit: Open and the reactions to
// a load, Save, Save all with its walk guard, the keys Esc and Enter, About,
// Exit and the quit that waits for the walk, Find, and the drag of rows out
// of the list with its folders and their clean-up. A face (Qt or Win32) owns the
// controls, implements MainView over them and calls one member per user
// action.
//
// Every command runs through one wrapper: a failure ends the command and is
// shown in the error box, and never leaves these members, so no exception
// passes through a toolkit's event code or a window procedure.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/io/input_file.h"
#include "window/DragFolders.h"
#include "window/Find.h"
#include "window/Keys.h"
#include "window/RowMenu.h"

namespace window {

class Dialogs;
class MainView;

// The texts it shows are the form's (window/Form.h).
inline constexpr char kEsc = 27;
inline constexpr char kEnter = 13;

class MainWindow {
 public:
  MainWindow(MainView& view, Dialogs& dialogs);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // "Открыть": the open dialog, then the load.
  void openFile();
  // Loads the archive at `path` as if it had been chosen in the open dialog
  // (a dropped file). Ignored during Save all.
  void openArchive(const std::string& path);
  // "Сохранить", a double-click in the list, Enter in the list.
  void saveFile();
  // "Сохранить все". Ignored while a walk runs.
  void saveAll();
  // Writes catalog records `rows` into `folder` (ending in a separator)
  // under their own names, unpacked as "Распаковать" says: the files of a
  // drag out of the list. Returns the paths written, once each, in the order
  // of `rows`; refused and empty names are left out. After a failure, shown
  // in the error box, and during Save all, returns nothing.
  std::vector<std::string> saveRows(const std::vector<std::size_t>& rows,
                                    const std::string& folder);
  // "Выход".
  void exit();
  // The window's close box. False while Save all runs: the window stays
  // until the walk has ended, and the program ends then.
  bool close();
  // A double-click on the icon.
  void about();

  // A command of the key table (window/Keys.h) for a key pressed in the
  // main window: Find, About, a look (F3), the rows' menu, and F2, which
  // edits the name of the focused row when it is selected, else of the
  // first selected one. False for a command that is not the main window's:
  // the face then hands the key on.
  bool keyCommand(keys::Command command);

  // Every character typed anywhere in the window, before its control.
  void formKey(char& key);
  // A character typed in the list, after formKey.
  void listKey(char& key);

  // The context menu's "Копировать имя": the shown names of the selected
  // rows in list order, one a line (no line end after the last), to the
  // clipboard; nothing when no row is selected.
  void copyNames();
  // A command of the rows' context menu (window/RowMenu.h).
  void rowCommand(RowCommand command);

  // A drag of the selected rows out of the list. Refused during Save all;
  // else the rows are written into a new drag folder (window/DragFolders.h)
  // in the temporary folder, as saveRows writes them, and their paths are
  // returned for the face to drag as files. Nothing when no file was written
  // (the folder goes at once) or after a failure, shown in the error box.
  // The clean-up timer (MainView::setDragTimer) runs while a drag folder is
  // kept: it is set for kDragFilesKept when a drag keeps the first one.
  std::vector<std::string> dragRows();
  // The clean-up timer is due: the drag folders kept long enough go, and
  // the timer is set for the next one, or stopped when none is left.
  void dragTimerDue();

  bool walking() const { return walking_; }
  // The open archive's path exactly as it was loaded (a file name need not
  // be valid UTF-8); empty when none is open. Every save reads the archive
  // at this path.
  const std::string& archivePath() const { return archivePath_; }

  // Runs `command`; a failure that leaves it is shown in the error box.
  // Nothing leaves run(), not even a failure of the box itself.
  void run(const std::function<void()>& command) noexcept;
  // Shows a failure in the error box, as run() does; nothing while an
  // error box shows already.
  void showError(const std::exception& failure);
  void showError(const std::string& message);

  // Find: Ctrl+F, and "Найти..." in the rows' menu, shows the dialog
  // "Найти" (window/Find.h does its buttons).
  void find();
  // What the face's dialog "Найти" runs: this window's Find, through run().
  FindActions findActions() { return GuardedFindActions(*this, find_); }
  // Preview (F3): with exactly one row selected, shows its entry in the one
  // preview window; else the box Save shows.
  void preview();
  // A command of the key table pressed in the preview window that is the
  // main window's to run: Ctrl+Page Down and Ctrl+Page Up step the preview
  // to the next or the previous row of the list, which becomes the list's
  // only selected and current row. Nothing steps past the first or the last
  // row, or while the list's in-place editor is open. False for any other
  // command: the preview's pane runs it.
  bool previewCommand(keys::Command command);
  // "Сохранить как PNG..." in the preview of the row captioned `caption`
  // (window/preview/SavePicture.h), through run().
  void savePicture(const std::string& caption,
                   const std::function<std::vector<unsigned char>()>& encodePng);

 private:
  class LoadReactions;
  class WalkGuard;

  void load(const std::string& path);
  const lod::io::FileVersion* loadedVersion() const { return loaded_ ? &*loaded_ : nullptr; }
  void walk();
  void requestQuit();
  void errorBox(const std::string& text);
  // The one selected row; with none or several, the box that says to select
  // one, and nothing.
  std::optional<std::size_t> oneSelectedRow();
  // Shows row `row` in the preview window.
  void showPreviewOf(std::size_t row);

  MainView& view_;
  Dialogs& dialogs_;
  // The path last handed to the load, as the dialog gave it.
  std::string openFileName_;
  // The archive the list shows: set when a load reports its count.
  std::string archivePath_;
  // The version of it that the list was read from. Every save opens the
  // archive again by its path, and writes nothing when that finds another
  // version: the list would not describe its bytes.
  std::optional<lod::io::FileVersion> loaded_;
  bool walking_ = false;
  bool quitPending_ = false;
  bool showingError_ = false;
  // The row the preview window shows, where a step goes from.
  std::optional<std::size_t> previewRow_;
  Find find_{view_};
  // The folders of drags out of the list. A file manager may still be
  // copying from one when the drag has ended, so each stays a while, and
  // goes with the window at the latest.
  DragFolders dragFolders_;
};

}  // namespace window
