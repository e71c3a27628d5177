// The console on POSIX systems: arguments and streams are bytes already, and
// UTF-8 in a UTF-8 locale.
#include <unistd.h>

#include <iostream>

#include "cli/console.h"
#include "cli/stdout_buffer.h"

namespace zorvik::cli {
namespace {

// Never destroyed: std::cout is flushed after main returns.
StdoutBuffer* const stdoutBuffer = new StdoutBuffer(STDOUT_FILENO);

std::string StdoutFailure() { return stdoutBuffer->Failure(); }

}  // namespace

Console SetUpConsole(int argc, char** argv) {
  std::cout.rdbuf(stdoutBuffer);
  return Console{std::vector<std::string>(argv, argv + argc), ::isatty(STDERR_FILENO) == 1,
                 StdoutFailure};
}

}  // namespace zorvik::cli
