#include "ui/FindDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/KeyInput.h"
#include "window/FindForm.h"
#include "window/Keys.h"

FindDialog::FindDialog(Actions actions, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      actions_(std::move(actions)) {
  setObjectName(QStringLiteral("FindDialog"));
  setWindowTitle(QString::fromUtf8(findform::kTitle));
  setModal(false);
  setFixedSize(findform::kClientWidth, findform::kClientHeight);
  // The places are the window's form's, in its font: a window of its own
  // does not take it from its owner.
  if (owner != nullptr) setFont(owner->font());
  QWidget* made[findform::kControlCount] = {};
  for (const findform::Control& c : findform::kControls) {
    const QString text = QString::fromUtf8(c.text);
    QWidget* w = nullptr;
    switch (c.kind) {
      case findform::Kind::kEdit:
        w = new QLineEdit(this);
        break;
      case findform::Kind::kLabel: {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
        break;
      }
      case findform::Kind::kButton: {
        auto* b = new QPushButton(text, this);
        // Enter presses the button that has the focus, as in the window and
        // on Windows; from the field it is "Далее".
        b->setAutoDefault(true);
        w = b;
        break;
      }
    }
    w->setObjectName(QString::fromLatin1(c.name));
    w->setGeometry(c.left, c.top, c.width, c.height);
    made[c.id] = w;
  }
  name = static_cast<QLineEdit*>(made[findform::kName]);
  nextButton = static_cast<QPushButton*>(made[findform::kNext]);
  previousButton = static_cast<QPushButton*>(made[findform::kPrevious]);
  selectAllButton = static_cast<QPushButton*>(made[findform::kSelectAll]);
  closeButton = static_cast<QPushButton*>(made[findform::kClose]);
  status = static_cast<QLabel*>(made[findform::kStatus]);
  static_cast<QLabel*>(made[findform::kNameLabel])->setBuddy(name);
  nextButton->setDefault(true);
  setTabOrder(name, nextButton);
  setTabOrder(nextButton, previousButton);
  setTabOrder(previousButton, selectAllButton);
  setTabOrder(selectAllButton, closeButton);

  connect(nextButton, &QPushButton::clicked, this, [this] { answer(actions_.next); });
  connect(previousButton, &QPushButton::clicked, this, [this] { answer(actions_.previous); });
  name->installEventFilter(this);
  connect(selectAllButton, &QPushButton::clicked, this, [this] { answer(actions_.selectAll); });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void FindDialog::showAndFocus() {
  show();
  raise();
  activateWindow();
  name->setFocus();
  name->selectAll();
}

void FindDialog::answer(const std::function<std::string(const std::string&)>& action) {
  status->setText(QString::fromStdString(action(name->text().toStdString())));
}

bool FindDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == name && event->type() == QEvent::KeyPress) {
    const auto* press = static_cast<QKeyEvent*>(event);
    if (keys::CommandFor(keys::Place::kFindName, keyinput::KeyOf(*press), keyinput::ModifiersOf(*press)) ==
        keys::Command::kFindPrevious) {
      previousButton->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void FindDialog::done(int result) {
  // Esc, "Закрыть" and the close box all come here; the dialog only hides,
  // keeping its text for the next Ctrl+F. The field takes the focus first:
  // a button that kept it would stay the default button, and Enter in the
  // field would press it when the dialog comes back, not "Далее".
  name->setFocus(Qt::OtherFocusReason);
  QDialog::done(result);
  if (actions_.closed) actions_.closed();
}
