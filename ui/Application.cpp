/*
 * Names the application for Qt and the desktop, then installs the accessibility support.
 */
#include "ui/Application.h"

#include "ui/Accessibility.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("zorvik"));
  setDesktopFileName(QStringLiteral("zorvik"));
  InstallAccessibility();
}
