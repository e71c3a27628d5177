// A Qt key press turned into the key table's terms (window/Keys.h).
#pragma once

#include "window/Keys.h"

class QKeyEvent;

namespace keyinput {

// The table's key for `press`; kOther for any key it does not name.
keys::Key KeyOf(const QKeyEvent& press);

// Shift, Ctrl and Alt held with `press` (the keypad's state is no modifier).
keys::Modifiers ModifiersOf(const QKeyEvent& press);

}  // namespace keyinput
