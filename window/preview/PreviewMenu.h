// A preview window's context menu: every command of the window in the order
// shown, its text, and when it may run or is ticked; the key beside each is
// the key table's (window/Keys.h). Each face builds its menu from
// PreviewMenu() and opens it on a right click in the pane, Shift+F10 and the
// Menu key; a chosen item runs its command as its key does
// (window/preview/PreviewCommand.h).
#pragma once

#include <string>
#include <vector>

#include "window/Keys.h"
#include "window/preview/PreviewForm.h"
#include "window/preview/PreviewPane.h"

namespace window {

// What the items depend on.
struct PreviewMenuState {
  Shown shown = Shown::kHex;
  bool fitted = false;   // a picture fitted to the pane
  bool wrapped = false;  // a text's rows wrapped
};

// The state of the preview whose pane is `pane`.
PreviewMenuState MenuStateOf(const PreviewPane& pane);

struct PreviewMenuRow {
  keys::Command command;  // kNone: a separator
  const char* text;       // UTF-8
  // When the command may run, from its item and from its key alike; null:
  // always.
  bool (*enabled)(const PreviewMenuState&);
  // Null for a plain item; else the item is ticked when this says so.
  bool (*checked)(const PreviewMenuState&);
};

inline bool IsPicture(const PreviewMenuState& s) { return s.shown == Shown::kImage; }
inline bool IsRows(const PreviewMenuState& s) { return s.shown != Shown::kImage; }
inline bool IsText(const PreviewMenuState& s) { return s.shown == Shown::kText; }
inline bool IsFitted(const PreviewMenuState& s) { return s.fitted; }
inline bool IsWrapped(const PreviewMenuState& s) { return s.wrapped; }

inline constexpr PreviewMenuRow kPreviewMenu[] = {
    {keys::Command::kNextEntry, "Следующий файл", nullptr, nullptr},
    {keys::Command::kPreviousEntry, "Предыдущий файл", nullptr, nullptr},
    {keys::Command::kNone, nullptr, nullptr, nullptr},
    {keys::Command::kZoomFit, "По размеру окна", IsPicture, IsFitted},
    {keys::Command::kZoomOneToOne, "Масштаб 1:1", IsPicture, nullptr},
    {keys::Command::kZoomIn, "Увеличить", IsPicture, nullptr},
    {keys::Command::kZoomOut, "Уменьшить", IsPicture, nullptr},
    {keys::Command::kNone, nullptr, nullptr, nullptr},
    {keys::Command::kCopy, "Копировать", nullptr, nullptr},
    {keys::Command::kSelectAll, "Выделить все", IsRows, nullptr},
    {keys::Command::kWrapLines, previewform::kWrapLines, IsText, IsWrapped},
    {keys::Command::kNone, nullptr, nullptr, nullptr},
    {keys::Command::kSavePicture, "Сохранить как PNG...", IsPicture, nullptr},
    {keys::Command::kNone, nullptr, nullptr, nullptr},
    {keys::Command::kClose, "Закрыть", nullptr, nullptr},
};

// One item as a face shows it.
struct PreviewMenuItem {
  keys::Command command = keys::Command::kNone;  // kNone: a separator
  std::string text;
  std::string keyText;  // "Ctrl+S"; empty for a command without a key
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
};

// The menu's items in `state`.
std::vector<PreviewMenuItem> PreviewMenu(const PreviewMenuState& state);

// Whether `command` may run in `state`: what its item says, or true for a
// command that has no item.
bool MayRun(keys::Command command, const PreviewMenuState& state);

}  // namespace window
