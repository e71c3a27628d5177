// A key as Windows reports it, turned into the key table's terms
// (window/Keys.h): the virtual key, and the modifiers held as it went down.
#pragma once

#include <windows.h>

#include "window/Keys.h"

namespace keyinput {

// The table's key for virtual key `vk`; kOther for any key it does not name.
keys::Key KeyOf(WPARAM vk);

// Shift, Ctrl and Alt as the thread's input state has them now, for the
// message being handled.
keys::Modifiers Held();

// The command of a key message (WM_KEYDOWN, or WM_SYSKEYDOWN for a key
// with Alt or F10) at `place`; kNone for any other message.
keys::Command CommandOf(const MSG& msg, keys::Place place);

}  // namespace keyinput
