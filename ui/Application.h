// The application object: the program's name and title. It catches nothing:
// every command of the window catches its own failure and shows it in the
// error box (window/MainWindow.h), so no exception passes through Qt's event
// code.
#pragma once

#include <QApplication>
#include <QString>

class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);

  // "Зорвик LOD файлов": the caption of the error box. Kept apart from Qt's
  // display name, which some platforms append to every window caption.
  static QString title();
};
