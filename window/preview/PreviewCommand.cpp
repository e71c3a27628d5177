/*
 * Checks a command against the menu's rule for the pane's present state, then hands it to the
 * window or, by default, the pane.
 */
#include "window/preview/PreviewCommand.h"

#include "window/preview/PreviewMenu.h"

namespace window {

bool IsWindowCommand(keys::Command command) {
  // These four must match the cases RunPreviewCommand sends to the window.
  return command == keys::Command::kPreviewMenu || command == keys::Command::kSavePicture ||
         command == keys::Command::kNextEntry || command == keys::Command::kPreviousEntry;
}

bool RunPreviewCommand(keys::Command command, PreviewWindowView& window, PreviewPane& pane) {
  if (command == keys::Command::kNone || !MayRun(command, MenuStateOf(pane))) return false;
  switch (command) {
    case keys::Command::kPreviewMenu:
      window.showMenuFromKey();
      return true;
    case keys::Command::kSavePicture:
      window.savePicture();
      return true;
    case keys::Command::kNextEntry:
    case keys::Command::kPreviousEntry:
      window.step(command);
      return true;
    default:
      // Here the pane's own answer is returned, whereas the window's commands count as run once
      // called.
      return pane.run(command);
  }
}

}  // namespace window
