// Everything the window asks of a person goes through here: the file
// dialogs, the folder chooser and the message boxes. Each face brings its own
// (Qt's dialogs, the Win32 common dialogs); tests put a scripted stand-in in
// their place. Texts and paths are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace window {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The open dialog. The confirmed path, which need not name an existing
  // file, or nothing when the user cancels.
  virtual std::optional<std::string> openFile() = 0;
  // The save dialog with `proposedName` as its file name, asking before it
  // accepts an existing file. The confirmed full path, or nothing.
  virtual std::optional<std::string> saveFile(const std::string& proposedName) = 0;
  // The save dialog of a preview's picture (window/preview/SavePicture.h):
  // its own title and filter, `proposedName` as its file name, adding
  // ".png" to a name typed without an extension and asking before it
  // accepts an existing file. The confirmed full path, or nothing.
  virtual std::optional<std::string> savePicture(const std::string& proposedName) = 0;
  // A folder of the file system, or the empty text when none was chosen.
  virtual std::string selectDir(const std::string& prompt) = 0;
  // The program's own error message: title "Error", stop icon, one OK.
  virtual void message(const std::string& text) = 0;
  // A question: title "Confirm", question icon, Yes (default) and No
  // (cancel). True only for Yes.
  virtual bool confirm(const std::string& text) = 0;
  // A plain box with one OK button and no icon (the About box).
  virtual void about(const std::string& caption, const std::string& text) = 0;
  // The box for a failed command: stop icon, one OK button.
  virtual void errorBox(const std::string& caption, const std::string& text) = 0;
};

}  // namespace window
