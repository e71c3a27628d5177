#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>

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

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* icon = qobject_cast<AboutIcon*>(object)) return new AccessibleIcon(icon);
  // The main window is a plain widget, which Qt would show as a filler: a
  // screen reader announces a window by its frame.
  if (object != nullptr && object->inherits("TForm1"))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  return nullptr;
}

}  // namespace

AboutIcon::AboutIcon(QWidget* parent) : QLabel(parent) {
  static const bool installed = (QAccessible::installFactory(Factory), true);
  (void)installed;
}

void MakeAccessible(QWidget* const (&made)[form::kControlCount]) {
  for (const form::AccessibleName& a : form::kAccessibleNames)
    made[a.id]->setAccessibleName(QString::fromUtf8(a.name));
  // The labels take no focus and carry no mnemonic, so a buddy only ties
  // them together for a screen reader.
  for (const form::LabelFor& l : form::kLabelsFor)
    static_cast<QLabel*>(made[l.label])->setBuddy(made[l.value]);
}
