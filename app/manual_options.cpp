// Prints the OPTIONS of zorvik's manual page from the options' table
// (window/CommandLine.h), for the build to put into zorvik.1.
#include <cstdio>

#include "window/CommandLine.h"

int main() {
  std::fputs(window::ManualOptions().c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
