// What a screen reader finds in the Win32 window (MSAA). The buttons, the
// check box and the bold labels are named by their captions; the list, the
// progress bar and the icon show no text of their own, and the labels that
// show a value are named by the bold label beside them, so each of those
// answers WM_GETOBJECT with an object of ours that gives its name (and, for
// the icon, the default action: About, with its key; for a value, the
// value) and hands everything else, the list's rows and selection
// included, to the system's standard object.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <functional>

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

// Makes `control` draw its focus rectangle whether or not the keyboard has
// been used yet: the system hides focus cues until a key is pressed, and a
// row focused by the mouse would show nowhere while the selection is hidden.
void AlwaysShowFocus(HWND control);

}  // namespace accessible
