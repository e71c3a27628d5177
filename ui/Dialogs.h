// Everything the window asks of a person goes through here: the file
// dialogs, the folder chooser and the message boxes. The program uses the Qt
// dialogs (QtDialogs); tests put a scripted stand-in in their place.
#pragma once

#include <QString>
#include <optional>

class QWidget;

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The open dialog. The confirmed path, which need not name an existing
  // file, or nothing when the user cancels.
  virtual std::optional<QString> openFile(QWidget* owner) = 0;
  // The save dialog with `proposedName` as its file name. The confirmed full
  // path, or nothing when the user cancels.
  virtual std::optional<QString> saveFile(QWidget* owner, const QString& proposedName) = 0;
  // A folder of the file system, or the empty text when none was chosen.
  virtual QString selectDir(QWidget* owner, const QString& prompt) = 0;
  // The program's own error message: title "Error", stop icon, one OK.
  virtual void message(QWidget* owner, const QString& text) = 0;
  // A question: title "Confirm", question icon, Yes (default) and No
  // (cancel). True only for Yes.
  virtual bool confirm(QWidget* owner, const QString& text) = 0;
  // A plain box with one OK button and no icon (the About box).
  virtual void about(QWidget* owner, const QString& caption, const QString& text) = 0;
  // The box for a failed command: stop icon, one OK button.
  virtual void errorBox(QWidget* owner, const QString& caption, const QString& text) = 0;
};
