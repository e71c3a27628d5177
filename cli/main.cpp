// zorvik-cli: lists, extracts and checks LOD archives from the command line.
#include <iostream>
#include <vector>

#include "archive/errors.h"
#include "archive/io/process.h"
#include "cli/app.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/text.h"

// Makes the process-wide settings first, before anything is written, then sets up the console,
// whose arguments and output settings go to RunCli. What RunCli returns becomes the exit code.
int main(int argc, char** argv) {
  lod::io::InstallSignalHandling();
  std::ios::sync_with_stdio(false);
  zorvik::cli::Console console;
  try {
    console = zorvik::cli::SetUpConsole(argc, argv);
  } catch (const lod::EInOutError&) {
    zorvik::cli::WriteError(std::cerr, "an argument is not valid Unicode");
    return zorvik::cli::kUsageError;
  }
  // These pointers borrow from console.args, which must stay unchanged until RunCli returns.
  std::vector<const char*> args;
  for (const std::string& a : console.args) args.push_back(a.c_str());
  zorvik::cli::Output io{std::cout, std::cerr, console.progress, console.outFailure};
  return zorvik::cli::RunCli(static_cast<int>(args.size()), args.data(), io);
}
