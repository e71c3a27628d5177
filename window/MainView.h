// What the window's behaviour needs of a face: its texts, the entry list, the
// progress bar, the unpack switch, and the event pump. Each face (Qt, Win32)
// implements it over its own controls; tests implement it over plain data.
// Texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

  // The context menu's "Копировать имя".
  // Every selected row, in list order.
  virtual std::vector<std::size_t> selectedRows() const = 0;
  // Puts UTF-8 text on the system clipboard; lines end in '\n', which a face
  // turns into its system's line end.
  virtual void setClipboardText(const std::string& text) = 0;
};
