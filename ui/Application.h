// The application object: the program's name. It catches nothing:
// every command of the window catches its own failure and shows it in the
// error box (window/MainWindow.h), so no exception passes through Qt's event
// code.
#pragma once

#include <QApplication>

class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);
};
