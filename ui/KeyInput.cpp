/*
 * Translates Qt key presses into the key table's own keys and modifier bits, so that the table can
 * be consulted without Qt types.
 */
#include "ui/KeyInput.h"

#include <QKeyEvent>

namespace keyinput {

keys::Key KeyOf(const QKeyEvent& press) {
  using keys::Key;
  // Qt gives a letter the same code with or without Shift; the difference shows only in
  // ModifiersOf().
  switch (press.key()) {
    case Qt::Key_F: return Key::kF;
    case Qt::Key_F1: return Key::kF1;
    case Qt::Key_F2: return Key::kF2;
    case Qt::Key_F3: return Key::kF3;
    case Qt::Key_F10: return Key::kF10;
    case Qt::Key_Menu: return Key::kMenu;
    case Qt::Key_Escape: return Key::kEscape;
    case Qt::Key_Left: return Key::kLeft;
    case Qt::Key_Right: return Key::kRight;
    case Qt::Key_Up: return Key::kUp;
    case Qt::Key_Down: return Key::kDown;
    case Qt::Key_PageUp: return Key::kPageUp;
    case Qt::Key_PageDown: return Key::kPageDown;
    case Qt::Key_Home: return Key::kHome;
    case Qt::Key_End: return Key::kEnd;
    // Plus and equals often share a key, so both count as plus and Shift is not needed.
    case Qt::Key_Plus:
    case Qt::Key_Equal: return Key::kPlus;
    case Qt::Key_Minus: return Key::kMinus;
    case Qt::Key_A: return Key::kA;
    case Qt::Key_C: return Key::kC;
    case Qt::Key_0: return Key::kDigit0;
    case Qt::Key_9: return Key::kDigit9;
    // Qt tells the main Return from the keypad's Enter; the table does not.
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::kEnter;
    case Qt::Key_S: return Key::kS;
    default: return Key::kOther;
  }
}

keys::Modifiers ModifiersOf(const QKeyEvent& press) {
  const Qt::KeyboardModifiers held = press.modifiers();
  // The bits add up: Ctrl+Shift gives kShift | kCtrl.
  keys::Modifiers modifiers = keys::kNone;
  if (held & Qt::ShiftModifier) modifiers |= keys::kShift;
  if (held & Qt::ControlModifier) modifiers |= keys::kCtrl;
  if (held & Qt::AltModifier) modifiers |= keys::kAlt;
  return modifiers;
}

}  // namespace keyinput
