#include "app/StartApplication.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};

std::mutex heldLock;
bool holding = false;
bool passWarnings = false;
std::vector<HeldMessage> held;
QtMessageHandler previous = nullptr;

void HoldBack(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // While Qt starts, a fatal message is a platform that could not start:
    // no display, or one that does not answer. Qt would abort once this
    // returns, with a core dump and advice to reinstall.
    std::fputs(kNoDisplayMessage, stderr);
    std::_Exit(1);
  }
  std::unique_lock lock(heldLock);
  // Warnings made fatal (QT_FATAL_WARNINGS) abort as soon as this returns;
  // they are said first, so that the abort comes with its reason.
  const bool fatalSoon = passWarnings && (type == QtWarningMsg || type == QtCriticalMsg);
  // Once the start is over, a thread that still called this is passed on.
  if (!holding || fatalSoon) {
    lock.unlock();
    previous(type, context, text);
    return;
  }
  held.push_back({type, context.file, context.function, context.category, context.line, text});
}

}  // namespace

std::unique_ptr<Application> StartApplication(int& argc, char** argv) {
  {
    const std::lock_guard lock(heldLock);
    holding = true;
    passWarnings = !qEnvironmentVariableIsEmpty("QT_FATAL_WARNINGS") ||
                   !qEnvironmentVariableIsEmpty("QT_FATAL_CRITICALS");
  }
  previous = qInstallMessageHandler(HoldBack);
  auto app = std::make_unique<Application>(argc, argv);
  qInstallMessageHandler(previous);
  std::vector<HeldMessage> messages;
  {
    const std::lock_guard lock(heldLock);
    holding = false;
    messages.swap(held);
  }
  for (const HeldMessage& m : messages) {
    const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                     m.function.isNull() ? nullptr : m.function.constData(),
                                     m.category.isNull() ? nullptr : m.category.constData());
    previous(m.type, context, m.text);
  }
  return app;
}
