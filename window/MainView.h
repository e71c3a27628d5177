// What the window's behaviour needs of a face: its texts, the entry list, the
// progress bar, the unpack switch, and the event pump. Each face (Qt, Win32)
// implements it over its own controls; tests implement it over plain data.
// Texts are UTF-8.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace window {

struct Preview;

class MainView {
 public:
  virtual ~MainView() = default;

  virtual void setTitle(const std::string& text) = 0;        // the window caption
  // Shows the open archive's path, or "нет". The path is kept by the
  // behaviour; a face may show a rendering of it (a path need not be valid
  // UTF-8).
  virtual void setArchiveText(const std::string& text) = 0;
  virtual void setCountText(const std::string& text) = 0;    // the entry count

  // The list shows the catalog row for row: row i is record i of LODCat.
  virtual void clearRows() = 0;
  // One row for catalog record `index` at the end. A face may hold rows back
  // until showRows(), so a long load is not slowed by one repaint per row.
  virtual void appendRow(std::size_t index) = 0;
  virtual void showRows() = 0;
  virtual std::size_t selectedCount() const = 0;
  // The first selected row in list order; only asked while one is selected.
  virtual std::size_t firstSelected() const = 0;
  // The caption a row shows: the entry's name, or what the user typed over it.
  virtual std::string rowCaption(std::size_t row) const = 0;

  virtual void setProgressMaximum(int maximum) = 0;
  virtual void setProgress(int position) = 0;
  virtual void showProgress(bool shown) = 0;

  virtual bool unpack() const = 0;  // "Распаковать"

  // While Save all walks the catalog, the commands that would replace it or
  // walk it again (Open, Save all, dropping a file) are unavailable.
  virtual void setWalking(bool walking) = 0;
  // Handles every pending event of the window and returns.
  virtual void pumpEvents() = 0;
  // Ends the program's message loop.
  virtual void quit() = 0;

  // Find (window/Find.h): the list's rows, its current row, the selection.
  virtual std::size_t rowCount() const = 0;
  // The row the keyboard is on; none before the list has one.
  virtual std::optional<std::size_t> currentRow() const = 0;
  // Selects exactly `rows` (in list order), makes `current` the current row
  // and scrolls it into view.
  virtual void selectRows(const std::vector<std::size_t>& rows, std::size_t current) = 0;
  // Gives the list the focus.
  virtual void focusList() = 0;
  // Shows the modeless dialog "Найти", or brings it forward, its field
  // focused.
  virtual void showFind() = 0;
  // Opens the list's in-place editor over the name of `row`.
  virtual void editName(std::size_t row) = 0;
  // Opens the rows' menu where a key opens it: below the current row.
  virtual void showRowMenuFromKey() = 0;

  // Preview (F3, a step): shows `preview`, which it may take from, in the
  // one preview window, made the first time, and brings it forward. A face
  // without one ignores it.
  virtual void showPreview(Preview&& preview) { (void)preview; }
  // Closes the preview window, if open, and drops its work.
  virtual void closePreview() = 0;
  // The list's in-place editor is open.
  virtual bool editingName() const = 0;
  // The context menu's "Копировать имя".
  // Every selected row, in list order.
  virtual std::vector<std::size_t> selectedRows() const = 0;
  // Puts UTF-8 text on the system clipboard; lines end in '\n', which a face
  // turns into its system's line end.
  virtual void setClipboardText(const std::string& text) = 0;

  // The clean-up timer of the drag folders: due once, `due` from now,
  // replacing the one that runs; nothing stops it. When it is due the face
  // calls MainWindow::dragTimerDue().
  virtual void setDragTimer(std::optional<std::chrono::milliseconds> due) = 0;
};

}  // namespace window
