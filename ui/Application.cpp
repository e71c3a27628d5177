#include "Application.h"

#include <exception>

#include "Dialogs.h"
#include "errors.h"

Application::Application(int& argc, char** argv, Dialogs& dialogs)
    : QApplication(argc, argv), dialogs_(dialogs) {
  setApplicationName(QStringLiteral("zorvik"));
  setDesktopFileName(QStringLiteral("zorvik"));
}

QString Application::title() { return QStringLiteral("Зорвик LOD файлов"); }

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    showError(QString::fromStdString(lod::ErrorBoxText(e)));
  } catch (...) {
    showError(QString::fromStdString(lod::ErrorBoxText(std::string("Unknown error"))));
  }
  return true;
}

void Application::showError(const QString& text) {
  dialogs_.errorBox(activeWindow(), title(), text);
}
