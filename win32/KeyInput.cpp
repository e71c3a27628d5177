/*
 * Turns Windows key messages into commands. CommandOf lets only key-down messages through, has
 * KeyOf name the key and Held the modifiers, and looks the result up for the given place in the
 * key table.
 */
#include "win32/KeyInput.h"

namespace keyinput {

keys::Key KeyOf(WPARAM vk) {
  using keys::Key;
  switch (vk) {
    // Letters and digits have their capital ASCII code as virtual key, so Shift makes no
    // difference here; it arrives separately, through Held.
    case 'F': return Key::kF;
    case VK_F1: return Key::kF1;
    case VK_F2: return Key::kF2;
    case VK_F3: return Key::kF3;
    case VK_F10: return Key::kF10;
    case VK_APPS: return Key::kMenu;
    case VK_ESCAPE: return Key::kEscape;
    case VK_LEFT: return Key::kLeft;
    case VK_RIGHT: return Key::kRight;
    case VK_UP: return Key::kUp;
    case VK_DOWN: return Key::kDown;
    case VK_PRIOR: return Key::kPageUp;
    case VK_NEXT: return Key::kPageDown;
    case VK_HOME: return Key::kHome;
    case VK_END: return Key::kEnd;
    case VK_OEM_PLUS:
    case VK_ADD: return Key::kPlus;
    case VK_OEM_MINUS:
    case VK_SUBTRACT: return Key::kMinus;
    case 'A': return Key::kA;
    case 'C': return Key::kC;
    case '0':
    case VK_NUMPAD0: return Key::kDigit0;
    case '9':
    case VK_NUMPAD9: return Key::kDigit9;
    case VK_RETURN: return Key::kEnter;
    case 'S': return Key::kS;
    default: return Key::kOther;
  }
}

keys::Modifiers Held() {
  keys::Modifiers held = keys::kNone;
  // GetKeyState sets the top bit of its signed result while a key is down, so held reads as
  // negative.
  if (GetKeyState(VK_SHIFT) < 0) held |= keys::kShift;
  if (GetKeyState(VK_CONTROL) < 0) held |= keys::kCtrl;
  if (GetKeyState(VK_MENU) < 0) held |= keys::kAlt;
  return held;
}

keys::Command CommandOf(const MSG& msg, keys::Place place) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return keys::Command::kNone;
  return keys::CommandFor(place, KeyOf(msg.wParam), Held());
}

}  // namespace keyinput
