// Running a command in a preview window, from its key or its menu alike: the
// window's own commands (its menu, the save as PNG) through the face, the
// view's through the pane (window/preview/PreviewPane.h), each only where
// the menu says it may run (window/preview/PreviewMenu.h).
#pragma once

#include "window/Keys.h"
#include "window/preview/PreviewPane.h"

namespace window {

// What a preview window does beyond moving its view.
class PreviewWindowView {
 public:
  virtual ~PreviewWindowView() = default;
  // Opens the preview's menu from a key, at the top left of the pane.
  virtual void showMenuFromKey() = 0;
  // "Сохранить как PNG...": the decoded picture saved
  // (window/preview/SavePicture.h).
  virtual void savePicture() = 0;
  // Ctrl+Page Down or Ctrl+Page Up (`command`): the preview steps through
  // the list's rows, as the main window's behaviour says
  // (MainWindow::previewCommand).
  virtual void step(keys::Command command) = 0;
};

// True for a command of the window rather than of its view: it runs
// wherever the focus is in the window, the status line included.
bool IsWindowCommand(keys::Command command);

// Runs `command` in the preview whose view is `pane`: true when it ran;
// false for no command of the preview's, or one that may not run now (the
// save of a text, say), so that the face hands the key on.
bool RunPreviewCommand(keys::Command command, PreviewWindowView& window, PreviewPane& pane);

}  // namespace window
