// Start-up: the command line's answers, decided before the toolkit starts
// (--help, --version, a usage error), the application object, the window,
// the archive named on the command line (`zorvik ARCHIVE`, as a file manager
// calls it), the message loop, and the shutdown that destroys the window,
// empties the catalog and leaves a preview's decode behind.
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/StartApplication.h"
#include "archive/catalog.h"
#include "archive/io/process.h"
#include "ui/QtDialogs.h"
#include "ui/ToolkitOptions.h"
#include "ui/Unit1.h"
#include "window/CommandLine.h"
#include "window/preview/DecodeWorkers.h"

int main(int argc, char** argv) {
  using Action = window::CommandLine::Action;
  // Everything but the window is answered before Qt starts, so it needs no
  // display; the toolkit's own options are set aside for it.
  window::CommandLine line = window::ParseCommandLine({argv + 1, argv + argc}, ToolkitOptions());
  if (line.action == Action::kHelp || line.action == Action::kVersion) {
    std::fputs(line.out.c_str(), stdout);
    return std::fflush(stdout) == 0 ? line.status : 1;
  }
  if (line.action != Action::kOpen) {
    std::fputs(line.err.c_str(), stderr);
    return line.status;
  }

  // Qt gets its own options and nothing else: it would read "-platform"
  // even after a "--", and the archive's name is not its business.
  std::vector<char*> toolkitArgv{argv[0]};
  for (std::string& arg : line.toolkit) toolkitArgv.push_back(arg.data());
  int toolkitArgc = static_cast<int>(toolkitArgv.size());
  toolkitArgv.push_back(nullptr);

  lod::io::InstallSignalHandling();
  QtDialogs dialogs;
  const std::unique_ptr<Application> app = StartApplication(toolkitArgc, toolkitArgv.data());
  // The names not opened are told only once the window can open.
  std::fputs(line.err.c_str(), stderr);
  app->setWindowIcon(QIcon(QStringLiteral(":/zorvik.png")));

  auto form = std::make_unique<TForm1>(dialogs);
  Form1 = form.get();
  QObject::connect(Form1, &TForm1::quitRequested, app.get(), &QApplication::quit);
  Form1->show();
  // The load starts once the window has shown, and its messages sit over
  // it. The path is already absolute, byte for byte as the system gave it.
  if (line.archive)
    QTimer::singleShot(0, Form1, [path = *line.archive] { Form1->OpenCommandLine(path); });
  const int status = app->exec();

  form.reset();
  Form1 = nullptr;
  lod::LODCat.clear();
  lod::LODCount = 0;
  // A preview's worker may still be inside Qt's image reader: the program
  // then ends without unloading the reader's plugin under it.
  return window::EndWithWorkers(status);
}
