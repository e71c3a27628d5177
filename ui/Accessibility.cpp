#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QMetaObject>

#include "ui/PreviewAccessibility.h"

namespace {

// The icon as a graphic with one action, "press", which opens About. The
// action only posts the request: a screen reader's call must come back
// before the modal box runs its own loop.
class AccessibleIcon : public QAccessibleWidget {
 public:
  explicit AccessibleIcon(AboutIcon* icon) : QAccessibleWidget(icon, QAccessible::Graphic) {}

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action != pressAction()) return;
    auto* icon = static_cast<AboutIcon*>(widget());
    QMetaObject::invokeMethod(icon, &AboutIcon::aboutRequested, Qt::QueuedConnection);
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    return action == pressAction() ? QStringList{QString::fromUtf8(form::kPressKey)} : QStringList{};
  }
};

// The application with its windows and, while one is open, a popup menu.
// Qt leaves popups out of the application's children, so a screen reader
// walking the tree would find the rows' menu nowhere while it is on screen.
class ApplicationWithMenus : public QAccessibleApplication {
 public:
  int childCount() const override { return QAccessibleApplication::childCount() + static_cast<int>(menus().size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const qsizetype menu = child != nullptr ? menus().indexOf(qobject_cast<QMenu*>(child->object())) : -1;
    if (menu < 0) return QAccessibleApplication::indexOfChild(child);
    return QAccessibleApplication::childCount() + static_cast<int>(menu);
  }
  QAccessibleInterface* child(int index) const override {
    const int windows = QAccessibleApplication::childCount();
    if (index < windows) return QAccessibleApplication::child(index);
    const QList<QMenu*> open = menus();
    return index - windows < open.size() ? QAccessible::queryAccessibleInterface(open[index - windows]) : nullptr;
  }

 private:
  static QList<QMenu*> menus() {
    QList<QMenu*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(w); menu != nullptr && menu->isVisible()) open << menu;
    return open;
  }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (object != nullptr && object == qApp) return new ApplicationWithMenus;
  if (auto* icon = qobject_cast<AboutIcon*>(object)) return new AccessibleIcon(icon);
  // The main window is a plain widget, which Qt would show as a filler: a
  // screen reader announces a window by its frame.
  if (object != nullptr && object->inherits("TForm1"))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  return previewaccess::InterfaceFor(object);
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = (QAccessible::installFactory(Factory), true);
  (void)installed;
}

AboutIcon::AboutIcon(QWidget* parent) : QLabel(parent) { InstallAccessibility(); }

void MakeAccessible(QWidget* const (&made)[form::kControlCount]) {
  for (const form::AccessibleName& a : form::kAccessibleNames)
    made[a.id]->setAccessibleName(QString::fromUtf8(a.name));
  // The labels take no focus and carry no mnemonic, so a buddy only ties
  // them together for a screen reader.
  for (const form::LabelFor& l : form::kLabelsFor)
    static_cast<QLabel*>(made[l.label])->setBuddy(made[l.value]);
}
