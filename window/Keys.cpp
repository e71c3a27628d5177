#include "window/Keys.h"

namespace keys {

namespace {

// Where a binding holds.
enum class Scope {
  kEverywhere,  // any window of the program
  kMainWindow,  // any control of the main window
  kList,
  kPreview,
  kFindName,
};

struct Binding {
  Key key;
  Modifiers modifiers;
  Scope scope;
  Command command;
};

constexpr Binding kBindings[] = {
    {Key::kF, kCtrl, Scope::kMainWindow, Command::kFind},
    {Key::kF1, kNone, Scope::kEverywhere, Command::kAbout},
    {Key::kF3, kNone, Scope::kMainWindow, Command::kPreview},
    {Key::kF2, kNone, Scope::kList, Command::kRename},
    {Key::kF10, kShift, Scope::kList, Command::kRowMenu},
    {Key::kMenu, kNone, Scope::kList, Command::kRowMenu},
    {Key::kC, kCtrl, Scope::kList, Command::kCopyNames},
    // Enter in the field is "Далее", the dialog's default button.
    {Key::kEnter, kShift, Scope::kFindName, Command::kFindPrevious},

    {Key::kEscape, kNone, Scope::kPreview, Command::kClose},
    {Key::kUp, kNone, Scope::kPreview, Command::kLineUp},
    {Key::kDown, kNone, Scope::kPreview, Command::kLineDown},
    {Key::kLeft, kNone, Scope::kPreview, Command::kColumnLeft},
    {Key::kRight, kNone, Scope::kPreview, Command::kColumnRight},
    {Key::kPageUp, kNone, Scope::kPreview, Command::kPageUp},
    {Key::kPageDown, kNone, Scope::kPreview, Command::kPageDown},
    // As in an editor: Home and End go to the rows' start and end, with
    // Ctrl to the first and the last row.
    {Key::kHome, kNone, Scope::kPreview, Command::kRowStart},
    {Key::kEnd, kNone, Scope::kPreview, Command::kRowEnd},
    {Key::kHome, kCtrl, Scope::kPreview, Command::kFirstRow},
    {Key::kEnd, kCtrl, Scope::kPreview, Command::kLastRow},
    // On many layouts '+' is typed with Shift.
    {Key::kPlus, kCtrl, Scope::kPreview, Command::kZoomIn},
    {Key::kPlus, kCtrl | kShift, Scope::kPreview, Command::kZoomIn},
    {Key::kMinus, kCtrl, Scope::kPreview, Command::kZoomOut},
    // Stepping through the list's rows, in any kind of view; the Page keys
    // alone scroll it.
    {Key::kPageDown, kCtrl, Scope::kPreview, Command::kNextEntry},
    {Key::kPageUp, kCtrl, Scope::kPreview, Command::kPreviousEntry},
    {Key::kDigit9, kCtrl, Scope::kPreview, Command::kZoomFit},
    {Key::kDigit0, kCtrl, Scope::kPreview, Command::kZoomOneToOne},
    // Whole rows are selected: Shift+Home and End select to the first and
    // the last row, as with Ctrl.
    {Key::kUp, kShift, Scope::kPreview, Command::kSelectUp},
    {Key::kDown, kShift, Scope::kPreview, Command::kSelectDown},
    {Key::kPageUp, kShift, Scope::kPreview, Command::kSelectPageUp},
    {Key::kPageDown, kShift, Scope::kPreview, Command::kSelectPageDown},
    {Key::kHome, kShift, Scope::kPreview, Command::kSelectToFirst},
    {Key::kEnd, kShift, Scope::kPreview, Command::kSelectToLast},
    {Key::kHome, kCtrl | kShift, Scope::kPreview, Command::kSelectToFirst},
    {Key::kEnd, kCtrl | kShift, Scope::kPreview, Command::kSelectToLast},
    {Key::kA, kCtrl, Scope::kPreview, Command::kSelectAll},
    {Key::kC, kCtrl, Scope::kPreview, Command::kCopy},
    {Key::kS, kCtrl, Scope::kPreview, Command::kSavePicture},
    {Key::kF10, kShift, Scope::kPreview, Command::kPreviewMenu},
    {Key::kMenu, kNone, Scope::kPreview, Command::kPreviewMenu},
};

bool Holds(Scope scope, Place place) {
  switch (scope) {
    case Scope::kEverywhere:
      return true;
    case Scope::kMainWindow:
      return place == Place::kControl || place == Place::kList;
    case Scope::kList:
      return place == Place::kList;
    case Scope::kPreview:
      return place == Place::kPreview;
    case Scope::kFindName:
      return place == Place::kFindName;
  }
  return false;
}

// A key's name as Qt's portable key sequences spell it, which a Windows menu
// shows as well.
const char* KeyName(Key key) {
  switch (key) {
    case Key::kOther: return "";
    case Key::kF: return "F";
    case Key::kF1: return "F1";
    case Key::kF2: return "F2";
    case Key::kF3: return "F3";
    case Key::kF10: return "F10";
    case Key::kMenu: return "Menu";
    case Key::kEscape: return "Esc";
    case Key::kLeft: return "Left";
    case Key::kRight: return "Right";
    case Key::kUp: return "Up";
    case Key::kDown: return "Down";
    case Key::kPageUp: return "PgUp";
    case Key::kPageDown: return "PgDown";
    case Key::kHome: return "Home";
    case Key::kEnd: return "End";
    case Key::kPlus: return "+";
    case Key::kMinus: return "-";
    case Key::kS: return "S";
    case Key::kA: return "A";
    case Key::kC: return "C";
    case Key::kDigit0: return "0";
    case Key::kDigit9: return "9";
    case Key::kEnter: return "Enter";
  }
  return "";
}

}  // namespace

Command CommandFor(Place place, Key key, Modifiers modifiers) {
  // The in-place editor keeps every key: none of ours runs while a name is
  // being typed.
  if (place == Place::kEditor) return Command::kNone;
  for (const Binding& b : kBindings)
    if (b.key == key && b.modifiers == modifiers && Holds(b.scope, place)) return b.command;
  return Command::kNone;
}

std::string KeyText(Place place, Command command) {
  if (command == Command::kNone) return {};
  for (const Binding& b : kBindings) {
    if (b.command != command || !Holds(b.scope, place)) continue;
    // In the order Qt writes them.
    std::string text;
    if (b.modifiers & kCtrl) text += "Ctrl+";
    if (b.modifiers & kAlt) text += "Alt+";
    if (b.modifiers & kShift) text += "Shift+";
    return text + KeyName(b.key);
  }
  return {};
}

}  // namespace keys
