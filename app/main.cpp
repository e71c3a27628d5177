// Start-up: the application object, the window, the archive named on the
// command line (`zorvik ARCHIVE`, as a file manager calls it), the message
// loop, and the shutdown that destroys the window and empties the catalog.
#include <QIcon>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/file_io.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
  lod::io::InstallSignalHandling();
  QtDialogs dialogs;
  Application app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/zorvik.png")));

  auto form = std::make_unique<TForm1>(dialogs);
  Form1 = form.get();
  QObject::connect(Form1, &TForm1::quitRequested, &app, &QApplication::quit);
  Form1->show();
  // Qt has taken its own options out of argv; the rest are ours, passed on
  // as the bytes the system gave, so any file name opens. The load starts
  // once the window has shown, and its messages sit over it.
  std::vector<std::string> args(argv + 1, argv + argc);
  QTimer::singleShot(0, Form1, [args] { Form1->OpenCommandLine(args); });
  const int status = app.exec();

  form.reset();
  Form1 = nullptr;
  lod::LODCat.clear();
  lod::LODCount = 0;
  return status;
}
