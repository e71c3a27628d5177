// The command line of zorvik-cli: parses it, runs the chosen subcommand and
// gives the exit status. Writes only to the streams it is given.
#pragma once

#include "cli/commands.h"

namespace zorvik::cli {

int RunCli(int argc, const char* const* argv, Output& io);

}  // namespace zorvik::cli
