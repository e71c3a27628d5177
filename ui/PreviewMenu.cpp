#include "ui/PreviewMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

keys::Command ShowPreviewMenu(const window::PreviewMenuState& state, const QPoint& at) {
  // A window of its own, as the rows' menu is: a screen reader finds it
  // among the application's windows, its items named by their texts and
  // their keys as their shortcuts.
  QMenu menu;
  menu.setObjectName(QString::fromUtf8(kPreviewMenuName));
  for (const window::PreviewMenuItem& item : window::PreviewMenu(state)) {
    if (item.command == keys::Command::kNone) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(item.text));
    action->setData(static_cast<int>(item.command));
    // The key is the preview's, which runs the command there; here it shows
    // beside the item, and a screen reader reads it as the item's shortcut.
    // Bound to the menu alone, it runs nothing elsewhere.
    action->setShortcut(QKeySequence::fromString(QString::fromStdString(item.keyText),
                                                 QKeySequence::PortableText));
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
    action->setEnabled(item.enabled);
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
  }
  const QAction* chosen = menu.exec(at);
  return chosen != nullptr ? static_cast<keys::Command>(chosen->data().toInt()) : keys::Command::kNone;
}
