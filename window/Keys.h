// The program's keys, once for both faces: which key, with exactly which
// modifiers, runs which command, and where. A face turns its native key into
// a Key and Modifiers, asks CommandFor, and calls the behaviour. Esc and
// Enter are not here: they are characters, which the main window gets as
// form_key/Key_press with whatever modifiers.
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
};

enum class Command {
  kNone,  // no command of ours: the control that has the key keeps it
  // The main window's.
  kFind,
  kAbout,
  kRename,
  kPreview,
  kRowMenu,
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
