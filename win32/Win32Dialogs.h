// The dialogs of the Windows program: the common file dialogs, the shell's
// folder browser and message boxes, owned by the main window.
#pragma once

#include <windows.h>

#include <string>

#include "window/Dialogs.h"

class Win32Dialogs : public window::Dialogs {
 public:
  // The window that owns every dialog; none until it is set.
  void setOwner(HWND owner) { owner_ = owner; }

  std::optional<std::string> openFile() override;
  std::optional<std::string> saveFile(const std::string& proposedName) override;
  // This and the error box are owned by the active window (the preview a
  // picture is saved from, whose failure shows over it), with the main
  // window and so every other window of the program disabled meanwhile.
  std::optional<std::string> savePicture(const std::string& proposedName) override;
  std::string selectDir(const std::string& prompt) override;
  void message(const std::string& text) override;
  bool confirm(const std::string& text) override;
  void about(const std::string& caption, const std::string& text) override;
  void errorBox(const std::string& caption, const std::string& text) override;

 private:
  HWND owner_ = nullptr;
  // Each file dialog opens with the name it returned when last confirmed;
  // the open dialog keeps the filter chosen then.
  std::wstring lastOpened_;
  DWORD openFilter_ = 1;
};
