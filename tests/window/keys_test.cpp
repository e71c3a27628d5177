// The one key table: each command's key with exactly its modifiers, where it
// holds, and the in-place editor keeping every key.
#include <gtest/gtest.h>

#include "window/Keys.h"

using keys::Command;
using keys::Key;
using keys::Place;

namespace {

// One key press in one place and the command it must give. The place is part of the case because
// the same press can mean different things: Ctrl+C is kCopyNames in the list, kCopy in a preview
// and kNone on a button.
struct Case {
  // Where the focus is when the key arrives. The first test looks the key up here; the second
  // ignores this field and puts Place::kEditor in its place.
  const char* name;
  Place place;
  Key key;
  // Modifiers held with the key, joined with | when there are several. The lookup is given the
  // whole set, so a row with one modifier too many is a different case and not a looser match of
  // the same one.
  keys::Modifiers modifiers;
  // kNone is an answer to check like the others: it says that the table claims no command for this
  // press. The rows expecting it guard against a binding that matches too widely.
  Command expected;
};

// Short names for the table's rows. keys::kNone gets no alias and is written in full there, which
// keeps "no modifier" apart from Command::kNone, "no command", at the end of the same row.
constexpr keys::Modifiers kShift = keys::kShift, kCtrl = keys::kCtrl, kAlt = keys::kAlt;

// Both tests walk this table, so a row added here is checked in its own place and again in the
// editor. Rows are filled by position: name, place, key, modifiers, expected. A binding is best
// listed with its near misses, as F2 is: kRename in the list, but kNone on a button and kNone with
// Ctrl. Zooming shows why they matter: Ctrl+plus and Ctrl+Shift+plus both give kZoomIn, while
// Ctrl+minus gives kZoomOut and Ctrl+Shift+minus gives kNone.
const Case kCases[] = {
    {"Ctrl+F in the list", Place::kList, Key::kF, kCtrl, Command::kFind},
    {"Ctrl+F on a button", Place::kControl, Key::kF, kCtrl, Command::kFind},
    {"Ctrl+Shift+F", Place::kList, Key::kF, kCtrl | kShift, Command::kNone},
    {"Ctrl+Alt+F", Place::kControl, Key::kF, kCtrl | kAlt, Command::kNone},
    {"F alone", Place::kList, Key::kF, keys::kNone, Command::kNone},
    {"F1 on a button", Place::kControl, Key::kF1, keys::kNone, Command::kAbout},
    {"Shift+F1", Place::kList, Key::kF1, kShift, Command::kNone},
    {"Ctrl+F1", Place::kList, Key::kF1, kCtrl, Command::kNone},
    {"F3 in the list", Place::kList, Key::kF3, keys::kNone, Command::kPreview},
    {"F3 on a button", Place::kControl, Key::kF3, keys::kNone, Command::kPreview},
    {"Ctrl+F3", Place::kList, Key::kF3, kCtrl, Command::kNone},
    {"Shift+F3", Place::kList, Key::kF3, kShift, Command::kNone},
    {"F2 in the list", Place::kList, Key::kF2, keys::kNone, Command::kRename},
    {"F2 on a button", Place::kControl, Key::kF2, keys::kNone, Command::kNone},
    {"Ctrl+F2", Place::kList, Key::kF2, kCtrl, Command::kNone},
    {"Shift+F10 in the list", Place::kList, Key::kF10, kShift, Command::kRowMenu},
    {"Shift+F10 on a button", Place::kControl, Key::kF10, kShift, Command::kNone},
    {"F10 alone", Place::kList, Key::kF10, keys::kNone, Command::kNone},
    {"Menu key in the list", Place::kList, Key::kMenu, keys::kNone, Command::kRowMenu},
    // The main window's keys do nothing in a preview, the preview's nothing
    // in the main window.
    {"F3 in a preview", Place::kPreview, Key::kF3, keys::kNone, Command::kNone},
    {"Ctrl+F in a preview", Place::kPreview, Key::kF, kCtrl, Command::kNone},
    {"Ctrl+plus in the list", Place::kList, Key::kPlus, kCtrl, Command::kNone},
    {"Down in the list", Place::kList, Key::kDown, keys::kNone, Command::kNone},
    {"Esc in the list (a character, not a command)", Place::kList, Key::kEscape, keys::kNone,
     Command::kNone},
    // The preview's.
    {"Esc in a preview", Place::kPreview, Key::kEscape, keys::kNone, Command::kClose},
    {"Shift+Esc in a preview", Place::kPreview, Key::kEscape, kShift, Command::kNone},
    {"Up", Place::kPreview, Key::kUp, keys::kNone, Command::kLineUp},
    {"Down", Place::kPreview, Key::kDown, keys::kNone, Command::kLineDown},
    {"Left", Place::kPreview, Key::kLeft, keys::kNone, Command::kColumnLeft},
    {"Right", Place::kPreview, Key::kRight, keys::kNone, Command::kColumnRight},
    {"PgUp", Place::kPreview, Key::kPageUp, keys::kNone, Command::kPageUp},
    {"PgDn", Place::kPreview, Key::kPageDown, keys::kNone, Command::kPageDown},
    {"Home", Place::kPreview, Key::kHome, keys::kNone, Command::kRowStart},
    {"End", Place::kPreview, Key::kEnd, keys::kNone, Command::kRowEnd},
    {"Ctrl+Home", Place::kPreview, Key::kHome, kCtrl, Command::kFirstRow},
    {"Ctrl+End", Place::kPreview, Key::kEnd, kCtrl, Command::kLastRow},
    {"Shift+End", Place::kPreview, Key::kEnd, kShift, Command::kSelectToLast},
    {"Ctrl+Shift+Home", Place::kPreview, Key::kHome, kCtrl | kShift, Command::kSelectToFirst},
    {"Shift+Up", Place::kPreview, Key::kUp, kShift, Command::kSelectUp},
    {"Shift+Down", Place::kPreview, Key::kDown, kShift, Command::kSelectDown},
    {"Shift+PgUp", Place::kPreview, Key::kPageUp, kShift, Command::kSelectPageUp},
    {"Shift+PgDn", Place::kPreview, Key::kPageDown, kShift, Command::kSelectPageDown},
    {"Alt+Shift+Down", Place::kPreview, Key::kDown, kShift | kAlt, Command::kNone},
    {"Ctrl+A", Place::kPreview, Key::kA, kCtrl, Command::kSelectAll},
    {"A alone", Place::kPreview, Key::kA, keys::kNone, Command::kNone},
    {"Ctrl+C", Place::kPreview, Key::kC, kCtrl, Command::kCopy},
    {"Ctrl+Shift+C", Place::kPreview, Key::kC, kCtrl | kShift, Command::kNone},
    {"Ctrl+9", Place::kPreview, Key::kDigit9, kCtrl, Command::kZoomFit},
    {"Ctrl+0", Place::kPreview, Key::kDigit0, kCtrl, Command::kZoomOneToOne},
    {"0 alone", Place::kPreview, Key::kDigit0, keys::kNone, Command::kNone},
    {"Ctrl+9 in the list", Place::kList, Key::kDigit9, kCtrl, Command::kNone},
    {"Ctrl+plus", Place::kPreview, Key::kPlus, kCtrl, Command::kZoomIn},
    {"Ctrl+Shift+plus", Place::kPreview, Key::kPlus, kCtrl | kShift, Command::kZoomIn},
    {"plus alone", Place::kPreview, Key::kPlus, keys::kNone, Command::kNone},
    {"Ctrl+minus", Place::kPreview, Key::kMinus, kCtrl, Command::kZoomOut},
    {"Ctrl+Shift+minus", Place::kPreview, Key::kMinus, kCtrl | kShift, Command::kNone},
    {"Ctrl+Alt+minus", Place::kPreview, Key::kMinus, kCtrl | kAlt, Command::kNone},
    {"another key", Place::kPreview, Key::kOther, keys::kNone, Command::kNone},
    // Stepping through the list from the preview; the list's own Page keys
    // stay the platform's, with Ctrl too.
    {"Ctrl+PgDn in a preview", Place::kPreview, Key::kPageDown, kCtrl, Command::kNextEntry},
    {"Ctrl+PgUp in a preview", Place::kPreview, Key::kPageUp, kCtrl, Command::kPreviousEntry},
    {"Ctrl+Shift+PgDn in a preview", Place::kPreview, Key::kPageDown, kCtrl | kShift, Command::kNone},
    {"Alt+PgUp in a preview", Place::kPreview, Key::kPageUp, kAlt, Command::kNone},
    {"Ctrl+PgDn in the list", Place::kList, Key::kPageDown, kCtrl, Command::kNone},
    {"PgDn in the list", Place::kList, Key::kPageDown, keys::kNone, Command::kNone},
    {"Ctrl+PgUp on a button", Place::kControl, Key::kPageUp, kCtrl, Command::kNone},
    // F1 is About in every window; the editor keeps it.
    {"F1 in the list", Place::kList, Key::kF1, keys::kNone, Command::kAbout},
    {"F1 in a preview", Place::kPreview, Key::kF1, keys::kNone, Command::kAbout},
    {"F1 in the find dialog's field", Place::kFindName, Key::kF1, keys::kNone, Command::kAbout},
    {"F1 on a find dialog's button", Place::kFind, Key::kF1, keys::kNone, Command::kAbout},
    {"Shift+F1 in a preview", Place::kPreview, Key::kF1, kShift, Command::kNone},
    {"F1 in the editor", Place::kEditor, Key::kF1, keys::kNone, Command::kNone},
    // Ctrl+C in the list copies the names, as the rows' menu does.
    {"Ctrl+C in the list", Place::kList, Key::kC, kCtrl, Command::kCopyNames},
    {"Ctrl+Shift+C in the list", Place::kList, Key::kC, kCtrl | kShift, Command::kNone},
    {"C alone in the list", Place::kList, Key::kC, keys::kNone, Command::kNone},
    {"Ctrl+C on a button", Place::kControl, Key::kC, kCtrl, Command::kNone},
    {"Ctrl+C in the editor", Place::kEditor, Key::kC, kCtrl, Command::kNone},
    {"Ctrl+C in the find dialog's field", Place::kFindName, Key::kC, kCtrl, Command::kNone},
    // Shift+Enter in the find dialog's field only is "Назад".
    {"Shift+Enter in the field", Place::kFindName, Key::kEnter, kShift, Command::kFindPrevious},
    {"Enter in the field (the default button)", Place::kFindName, Key::kEnter, keys::kNone, Command::kNone},
    {"Ctrl+Shift+Enter in the field", Place::kFindName, Key::kEnter, kCtrl | kShift, Command::kNone},
    {"Shift+Enter on a button", Place::kFind, Key::kEnter, kShift, Command::kNone},
    {"Shift+Enter in the list", Place::kList, Key::kEnter, kShift, Command::kNone},
    {"Ctrl+F in the find dialog", Place::kFindName, Key::kF, kCtrl, Command::kNone},
    {"Ctrl+S in a preview", Place::kPreview, Key::kS, kCtrl, Command::kSavePicture},
    {"Ctrl+Shift+S in a preview", Place::kPreview, Key::kS, kCtrl | kShift, Command::kNone},
    {"S alone in a preview", Place::kPreview, Key::kS, keys::kNone, Command::kNone},
    {"Ctrl+S in the list", Place::kList, Key::kS, kCtrl, Command::kNone},
    {"Shift+F10 in a preview", Place::kPreview, Key::kF10, kShift, Command::kPreviewMenu},
    {"Menu key in a preview", Place::kPreview, Key::kMenu, keys::kNone, Command::kPreviewMenu},
    {"Ctrl+Shift+F10 in a preview", Place::kPreview, Key::kF10, kCtrl | kShift, Command::kNone},
};

// Looks up each row as it stands and compares the command. Since modifiers must match exactly,
// Ctrl+F finds kFind in the list while Ctrl+Shift+F there finds nothing. Where two sets of
// modifiers are meant to give one command, both need a row of their own.
TEST(KeysTest, EachCommandHasItsKeyWithExactlyItsModifiers) {
  for (const Case& c : kCases) {
    // Adds the row's name to a failure reported in this pass of the loop; without it the message
    // would show two command values and not which key was pressed.
    SCOPED_TRACE(c.name);
    // EXPECT and not ASSERT, so the loop goes on after a mismatch and one run lists all the rows
    // that a change to the key table has broken.
    EXPECT_EQ(keys::CommandFor(c.place, c.key, c.modifiers), c.expected);
  }
}

// Every key of ours, pressed while a row's name is being typed, is the
// editor's.
TEST(KeysTest, TheInPlaceEditorKeepsEveryKey) {
  // Uses the rows for their keys and modifiers alone and leaves c.expected unread. Rows whose own
  // answer is kNone are asked too, which does no harm: the editor's answer is the same for them.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The row's place is replaced by the editor. F2 in the list, for example, is kRename through
    // c.place but must be kNone here, so that a key pressed while a name is typed reaches the text
    // field.
    EXPECT_EQ(keys::CommandFor(Place::kEditor, c.key, c.modifiers), Command::kNone);
  }
  // The same keys outside it are commands: the editor is what stops them.
  EXPECT_EQ(keys::CommandFor(Place::kList, Key::kF1, keys::kNone), Command::kAbout);
  // A second check outside the editor, this time with a modifier. Without such checks, a lookup
  // that answered kNone to everything would pass the loop above.
  EXPECT_EQ(keys::CommandFor(Place::kList, Key::kF, kCtrl), Command::kFind);
}

}  // namespace
