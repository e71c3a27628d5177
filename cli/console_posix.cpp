// The console on POSIX systems: arguments and streams are bytes already, and
// UTF-8 in a UTF-8 locale.
#include <unistd.h>

#include "cli/console.h"

namespace zorvik::cli {

Console SetUpConsole(int argc, char** argv) {
  return Console{std::vector<std::string>(argv, argv + argc), ::isatty(STDERR_FILENO) == 1};
}

}  // namespace zorvik::cli
