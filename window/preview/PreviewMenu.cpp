/*
 * Evaluates the menu table's predicates over a snapshot of the pane, to build the items and to
 * decide whether a command may run, so that an item and its key follow the same rule.
 */
#include "window/preview/PreviewMenu.h"

namespace window {

PreviewMenuState MenuStateOf(const PreviewPane& pane) {
  return PreviewMenuState{pane.shown(), pane.shown() == Shown::kImage && pane.fitted(), pane.wrapped()};
}

std::vector<PreviewMenuItem> PreviewMenu(const PreviewMenuState& state) {
  std::vector<PreviewMenuItem> items;
  for (const PreviewMenuRow& row : kPreviewMenu) {
    PreviewMenuItem item;
    item.command = row.command;
    // A separator keeps the item's defaults: empty texts and no tick.
    if (row.command != keys::Command::kNone) {
      item.text = row.text;
      item.keyText = keys::KeyText(keys::Place::kPreview, row.command);
      item.enabled = row.enabled == nullptr || row.enabled(state);
      item.checkable = row.checked != nullptr;
      // `checkable` is tested first, so a null `checked` is not called.
      item.checked = item.checkable && row.checked(state);
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool MayRun(keys::Command command, const PreviewMenuState& state) {
  for (const PreviewMenuRow& row : kPreviewMenu)
    if (row.command == command && command != keys::Command::kNone)
      return row.enabled == nullptr || row.enabled(state);
  return true;
}

}  // namespace window
