#include "win32/Win32Dialogs.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstddef>

#include "archive/io/utf8.h"
#include "win32/SelDir.h"
#include "window/Form.h"
#include "window/preview/SavePicture.h"

using lod::io::Narrow;
using lod::io::Widen;

namespace {

// Filters as the dialogs take them: pairs of texts, each ending in a zero,
// and one more zero at the end.
template <std::size_t N>
std::wstring FilterText(const form::Filter (&filters)[N]) {
  std::wstring text;
  for (const form::Filter& f : filters) {
    text += Widen(f.description);
    text += L'\0';
    text += Widen(f.patterns);
    text += L'\0';
  }
  return text + L'\0';
}

constexpr DWORD kFileOptions = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;

int Box(HWND owner, const std::string& text, const wchar_t* caption, UINT flags) {
  return MessageBoxW(owner, Widen(text).c_str(), caption, flags | MB_TASKMODAL);
}

// The owner of a box or dialog that a preview opens: the window that is
// active, as on Qt, so that the box shows over it and it is active again
// afterwards. A box disables only its owner; disabling the main window
// disables the find dialog and every preview with it, as the main window's
// own dialogs do, so no window of the program takes input meanwhile.
class ModalOwner {
 public:
  explicit ModalOwner(HWND main) : main_(main) {
    HWND active = GetActiveWindow();
    owner_ = main != nullptr && active != nullptr ? active : main;
    disabled_ = owner_ != main && IsWindowEnabled(main);
    if (disabled_) EnableWindow(main, FALSE);
  }
  ~ModalOwner() {
    if (disabled_) EnableWindow(main_, TRUE);
    // The system gave the activation back to the owner while the main
    // window was still disabled.
    if (owner_ != main_ && IsWindow(owner_)) SetActiveWindow(owner_);
  }
  ModalOwner(const ModalOwner&) = delete;
  ModalOwner& operator=(const ModalOwner&) = delete;
  HWND get() const { return owner_; }

 private:
  HWND main_, owner_;
  bool disabled_;
};

}  // namespace

std::optional<std::string> Win32Dialogs::openFile() {
  wchar_t name[MAX_PATH] = {};
  lstrcpynW(name, lastOpened_.c_str(), MAX_PATH);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner_;
  const std::wstring filter = FilterText(form::kOpenFilters);
  const std::wstring title = Widen(form::kOpenTitle);
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = openFilter_;
  ofn.lpstrFile = name;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = title.c_str();
  // No OFN_FILEMUSTEXIST: a typed name of a missing file is accepted, and
  // the load says that it is missing.
  ofn.Flags = kFileOptions;
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  lastOpened_ = name;
  openFilter_ = ofn.nFilterIndex;
  return Narrow(name);
}

std::optional<std::string> Win32Dialogs::saveFile(const std::string& proposedName) {
  wchar_t name[MAX_PATH] = {};
  lstrcpynW(name, Widen(proposedName).c_str(), MAX_PATH);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner_;
  const std::wstring filter = FilterText(form::kSaveFilters);
  const std::wstring title = Widen(form::kSaveTitle);
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = kFileOptions | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;
  return Narrow(name);
}

std::optional<std::string> Win32Dialogs::savePicture(const std::string& proposedName) {
  const ModalOwner owner(owner_);
  wchar_t name[MAX_PATH] = {};
  lstrcpynW(name, Widen(proposedName).c_str(), MAX_PATH);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner.get();
  std::wstring filter = Widen(window::kPictureFilter);
  filter += L'\0';
  filter += Widen(window::kPicturePattern);
  filter += L'\0';
  filter += L'\0';
  const std::wstring title = Widen(window::kSavePictureTitle);
  const std::wstring extension = Widen(window::kPictureExtension);
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = extension.c_str();
  ofn.Flags = kFileOptions | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;
  return Narrow(name);
}

std::string Win32Dialogs::selectDir(const std::string& prompt) { return SelectDir(prompt, owner_); }

void Win32Dialogs::message(const std::string& text) {
  Box(owner_, text, Widen(form::kErrorTitle).c_str(), MB_OK | MB_ICONERROR);
}

bool Win32Dialogs::confirm(const std::string& text) {
  // A task dialog where the common controls have one (version 6, which the
  // manifest asks for): it takes "&Yes" and "&No" as given. "&No" is the
  // dialog's cancel button, so Esc and the close box answer No wherever the
  // dialog runs (wine lets Esc close a task dialog only through such a
  // button). A message box otherwise, where only "n" or a click says No.
  const std::wstring confirmTitle = Widen(form::kConfirmTitle);
  using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  const auto taskDialog =
      controls != nullptr
          ? reinterpret_cast<TaskDialogIndirectFn>(
                reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")))
          : nullptr;
  if (taskDialog == nullptr)
    return Box(owner_, text, confirmTitle.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
  const std::wstring content = Widen(text);
  const std::wstring yes = Widen(form::kYes), no = Widen(form::kNo);
  const TASKDIALOG_BUTTON buttons[] = {{IDYES, yes.c_str()}, {IDCANCEL, no.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner_;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_USE_HICON_MAIN;
  config.pszWindowTitle = confirmTitle.c_str();
  config.hMainIcon = LoadIconW(nullptr, IDI_QUESTION);
  config.pszContent = content.c_str();
  config.cButtons = 2;
  config.pButtons = buttons;
  config.nDefaultButton = IDYES;
  int pressed = 0;
  if (FAILED(taskDialog(&config, &pressed, nullptr, nullptr)))
    return Box(owner_, text, confirmTitle.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
  return pressed == IDYES;
}

void Win32Dialogs::about(const std::string& caption, const std::string& text) {
  Box(owner_, text, Widen(caption).c_str(), MB_OK);
}

void Win32Dialogs::errorBox(const std::string& caption, const std::string& text) {
  // A preview's failure is shown over the preview.
  const ModalOwner owner(owner_);
  Box(owner.get(), text, Widen(caption).c_str(), MB_OK | MB_ICONERROR);
}
