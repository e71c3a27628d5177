// The application object: the program's title, and the one place where a
// failure that leaves any command is caught and shown.
#pragma once

#include <QApplication>
#include <QString>

class Dialogs;

class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv, Dialogs& dialogs);

  // "Зорвик LOD файлов": the caption of the error box. Kept apart from Qt's
  // display name, which some platforms append to every window caption.
  static QString title();

  // Delivers the event; an exception that leaves its handler ends that
  // command and is shown in the error box, and the program runs on.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void showError(const QString& text);
  Dialogs& dialogs_;
};
