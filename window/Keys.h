// The program's keys, once for both faces: which key, with exactly which
// modifiers, runs which command, and where. A face turns its native key into
// a Key and Modifiers, asks CommandFor, and calls the behaviour. Esc and
// Enter are not here: they are characters, which the main window gets as
// form_key/Key_press with whatever modifiers; only the find dialog's field
// has a command on Enter (with Shift).
#pragma once

#include <string>

namespace keys {

enum class Key {
  kOther,
  kF,
  kF1,
  kF2,
  kF3,
  kF10,
  kMenu,  // the context-menu key
  kEscape,
  kLeft,
  kRight,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kPlus,   // the key that types '+' or '=', or the keypad's '+'
  kMinus,  // the key that types '-', or the keypad's '-'
  kA,
  kC,
  kDigit0,  // the top row's 0 or the keypad's
  kDigit9,
  kEnter,  // the main keyboard's or the keypad's
  kS,
};

// Held with the key; a face leaves out any other (the keypad's state, say).
using Modifiers = unsigned;
inline constexpr Modifiers kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4;

// Where the key was pressed.
enum class Place {
  kControl,  // a control of the main window other than the two below
  kList,     // the list of entries
  kEditor,   // the list's in-place editor (renaming a row)
  kPreview,  // a preview window
  kFind,      // a control of the find dialog other than its field
  kFindName,  // the find dialog's field "Имя:"
};

enum class Command {
  kNone,  // no command of ours: the control that has the key keeps it
  // The main window's.
  kFind,
  kAbout,
  kRename,
  kPreview,
  kRowMenu,
  kCopyNames,  // as the rows' menu's "Копировать имя"
  // The find dialog's.
  kFindPrevious,  // "Назад"
  // A preview window's.
  kClose,
  kLineUp,
  kLineDown,
  kColumnLeft,
  kColumnRight,
  kPageUp,
  kPageDown,
  kRowStart,  // the start of the rows (across to the left edge)
  kRowEnd,
  kFirstRow,
  kLastRow,
  kZoomIn,
  kZoomOut,
  // A preview window's, run by the main window's behaviour: the preview
  // steps to the list's next or previous row.
  kNextEntry,
  kPreviousEntry,
  kZoomFit,       // the largest factor up to 1:1 that shows the whole picture
  kZoomOneToOne,
  // Rows of text and hex: the current row moved, selecting from where it was.
  kSelectUp,
  kSelectDown,
  kSelectPageUp,
  kSelectPageDown,
  kSelectToFirst,
  kSelectToLast,
  kSelectAll,
  kCopy,
  kWrapLines,  // a text's long rows wrapped at the pane's width, or not: no key
  kPreviewMenu,   // the preview's menu (window/preview/PreviewMenu.h)
  kSavePicture,   // "Сохранить как PNG..."
};

// The command of `key` pressed with exactly `modifiers` at `place`.
Command CommandFor(Place place, Key key, Modifiers modifiers);

// The first key that runs `command` at `place`, as a menu shows it beside
// the command and Qt's key sequences spell it ("Ctrl+S", "Esc", "Ctrl++",
// "Shift+F10"); empty when no key runs it there.
std::string KeyText(Place place, Command command);

}  // namespace keys
