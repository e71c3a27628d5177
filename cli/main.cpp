// zorvik-cli: lists, extracts and checks LOD archives from the command line.
#include <unistd.h>

#include <iostream>

#include "app.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  zorvik::cli::Output io{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
  return zorvik::cli::RunCli(argc, argv, io);
}
