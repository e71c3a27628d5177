#include "Application.h"

#include "MainWindow.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("zorvik"));
  setDesktopFileName(QStringLiteral("zorvik"));
}

QString Application::title() { return QString::fromUtf8(window::kAppTitle); }
