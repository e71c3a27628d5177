// Start-up: the command line's answers that need no window (--help,
// --version, a usage error), the application object, the window, the archive
// named on the command line (`zorvik ARCHIVE`, as a file manager calls it),
// the message loop, and the shutdown that destroys the window and empties
// the catalog.
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/file_io.h"
#include "ui/Application.h"
#include "ui/QtDialogs.h"
#include "ui/Unit1.h"
#include "window/CommandLine.h"

int main(int argc, char** argv) {
  using Action = window::CommandLine::Action;
  // --help and --version answer before Qt starts, so they need no display;
  // they win over the toolkit's own options, which are still in argv here.
  const window::CommandLine early = window::ParseCommandLine({argv + 1, argv + argc});
  if (early.action == Action::kHelp || early.action == Action::kVersion) {
    std::fputs(early.out.c_str(), stdout);
    return std::fflush(stdout) == 0 ? early.status : 1;
  }

  lod::io::InstallSignalHandling();
  QtDialogs dialogs;
  Application app(argc, argv);
  // Qt has taken its own options out of argv; the rest are ours, passed on
  // as the bytes the system gave, so any file name opens.
  std::vector<std::string> args(argv + 1, argv + argc);
  const window::CommandLine line = window::ParseCommandLine(args);
  std::fputs(line.err.c_str(), stderr);
  if (line.action != Action::kOpen) return line.status;
  app.setWindowIcon(QIcon(QStringLiteral(":/zorvik.png")));

  auto form = std::make_unique<TForm1>(dialogs);
  Form1 = form.get();
  QObject::connect(Form1, &TForm1::quitRequested, &app, &QApplication::quit);
  Form1->show();
  // The load starts once the window has shown, and its messages sit over
  // it.
  QTimer::singleShot(0, Form1, [args] { Form1->OpenCommandLine(args); });
  const int status = app.exec();

  form.reset();
  Form1 = nullptr;
  lod::LODCat.clear();
  lod::LODCount = 0;
  return status;
}
