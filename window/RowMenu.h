// The list's context menu: its commands and texts in the order shown. Each
// face builds its menu from this table and opens it on a right click on the
// list, Shift+F10 and the Menu key; while the list's in-place editor is open
// those are the editor's own.
#pragma once

namespace window {

enum class RowCommand {
  kSave,       // the Save button's command
  kPreview,    // the look at one entry (F3)
  kFind,       // the find dialog (Ctrl+F)
  kCopyNames,  // the selected rows' shown names to the clipboard
};

struct RowMenuItem {
  RowCommand command;
  const char* text;  // UTF-8
  // True when the command needs a selected row: a face greys it out while
  // none is.
  bool needsSelection;
};

inline constexpr RowMenuItem kRowMenu[] = {
    {RowCommand::kSave, "Сохранить", false},
    {RowCommand::kPreview, "Просмотр", false},
    {RowCommand::kFind, "Найти...", false},
    {RowCommand::kCopyNames, "Копировать имя", true},
};

}  // namespace window
