// What zorvik-cli needs from the system's console, behind one interface: the
// arguments as UTF-8, standard output and error that carry UTF-8 text to a
// pipe or file unchanged and show it correctly on a console, and whether a
// progress line can be drawn.
#pragma once

#include <string>
#include <vector>

namespace zorvik::cli {

struct Console {
  std::vector<std::string> args;  // UTF-8; args[0] names the program
  bool progress = false;          // standard error is a terminal that takes "\r\033[K"
  // The system's reason why standard output failed; empty when it did not.
  std::string (*outFailure)() = nullptr;
};

// Call once at the start of main, before anything is written to std::cout or
// std::cerr. On Windows an argument that is not valid UTF-16, which no UTF-8
// can carry, throws lod::EInOutError, once the streams are set up.
Console SetUpConsole(int argc, char** argv);

}  // namespace zorvik::cli
