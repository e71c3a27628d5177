// zorvik-cli: lists, extracts and checks LOD archives from the command line.
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <iostream>

#include "app.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  zorvik::cli::Output io{std::cout, std::cerr, isatty(STDERR_FILENO) != 0};
  return zorvik::cli::RunCli(argc, argv, io);
}
