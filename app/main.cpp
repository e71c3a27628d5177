// Start-up: the application object, the window, the message loop, and the
// shutdown that destroys the window and empties the catalog.
#include <QIcon>
#include <memory>

#include "Application.h"
#include "QtDialogs.h"
#include "Unit1.h"
#include "catalog.h"
#include "file_io.h"

int main(int argc, char** argv) {
  lod::io::InstallSignalHandling();
  QtDialogs dialogs;
  Application app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/zorvik.png")));

  auto form = std::make_unique<TForm1>(dialogs);
  Form1 = form.get();
  QObject::connect(Form1, &TForm1::quitRequested, &app, &QApplication::quit);
  Form1->show();
  const int status = app.exec();

  form.reset();
  Form1 = nullptr;
  lod::LODCat.clear();
  lod::LODCount = 0;
  return status;
}
