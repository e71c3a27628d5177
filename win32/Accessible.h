// What a screen reader finds in the Win32 window (MSAA). The buttons, the
// check box and the bold labels are named by their captions; the list, the
// progress bar and the icon show no text of their own, and the labels that
// show a value are named by the bold label beside them, so each of those
// answers WM_GETOBJECT with an object of ours that gives its name (and, for
// the icon, the default action: About, with its key; for a value, the
// value) and hands everything else, the list's rows and selection
// included, to the system's standard object. A preview window is described
// by its status line, and its pane named, given a role and, for rows, the
// current row as its value.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <cstddef>
#include <functional>
#include <string>

#include "window/preview/PreviewPane.h"

namespace accessible {

// IAccessible's interface id. MinGW-w64's liboleacc.a has only a stub for
// IID_IAccessible, with which AccessibleObjectFromWindow answers
// E_NOINTERFACE; the id is given here instead.
inline constexpr IID kIid = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Gives `control` the accessible name `name` (UTF-8) through WM_GETOBJECT.
// When `action` is set, the control's default action (named
// `actionName`, UTF-8, done also by the key `shortcut`) runs it; it is
// called from the screen reader's request, so it should post its work and
// return.
void Name(HWND control, const char* name, const char* actionName = nullptr,
          const char* shortcut = nullptr, std::function<void()> action = {});

// Names the control `value`, a label that shows a value, by the text of
// the label `label` that names it; its own text is then its value (what
// Qt's buddy relation says).
void LabelledBy(HWND value, HWND label);

// The row a screen reader is told is the current one: the pane's current
// row.
inline std::size_t CaretRow(const window::PreviewPane& place) { return place.currentRow(); }

// Makes a preview window heard: the frame `frame` named by its title and
// described by the text of `status` (a new text announced with
// EVENT_OBJECT_DESCRIPTIONCHANGE); its pane `pane` named `name` (UTF-8),
// a graphic for a picture, else a read-only text whose value is `value()`,
// the current row's text (UTF-8). Called again (another content in the
// same pane), it replaces what it said and tells a screen reader so.
void Preview(HWND frame, HWND status, HWND pane, const std::string& name, bool picture,
             std::function<std::string()> value);

// The pane's current row is `row` now: when it is another than the one last
// told, a screen reader is told that the pane's value changed
// (EVENT_OBJECT_VALUECHANGE).
void RowShown(HWND pane, std::size_t row);

// Makes `control` draw its focus rectangle whether or not the keyboard has
// been used yet: the system hides focus cues until a key is pressed, and a
// row focused by the mouse would show nowhere while the selection is hidden.
void AlwaysShowFocus(HWND control);

}  // namespace accessible
