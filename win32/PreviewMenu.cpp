/*
 * Builds a popup menu from the item table for the given state, waits for the user's choice and
 * maps the returned id back to that item's command.
 */
#include "win32/PreviewMenu.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "archive/io/utf8.h"

namespace {

struct MenuDeleter {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

}  // namespace

keys::Command ShowPreviewMenu(HWND owner, const window::PreviewMenuState& state, POINT at) {
  const std::vector<window::PreviewMenuItem> items = window::PreviewMenu(state);
  MenuHandle menu(CreatePopupMenu());
  if (!menu) return keys::Command::kNone;
  // An item's id is its place in `items` plus one: 0 is no choice.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const window::PreviewMenuItem& item = items[i];
    // A separator still uses up its index, so the ids after it stay in step with `items`.
    if (item.command == keys::Command::kNone) {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring text = lod::io::Widen(item.text);
    if (!item.keyText.empty()) text += L'\t' + lod::io::Widen(item.keyText);
    UINT flags = MF_STRING;
    if (!item.enabled) flags |= MF_GRAYED;
    if (item.checked) flags |= MF_CHECKED;
    AppendMenuW(menu.get(), flags, i + 1, text.c_str());
  }
  // TPM_RETURNCMD makes the call return the chosen id; without it the choice would go to the owner
  // as WM_COMMAND, which the preview frame ignores.
  const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
      menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, owner, nullptr));
  // Id 3 gives items[2]; 0, from a dismissed menu or a failed call, gives kNone.
  return chosen >= 1 && chosen <= items.size() ? items[chosen - 1].command : keys::Command::kNone;
}
