// The command line as the option parser sees it. The parser (CLI11) reads an
// argument written "[a,b]" as the two values "a" and "b", and "[]" as none;
// and once NAME holds a value it takes nothing after "--". NAMEs and patterns
// must reach the matcher as typed, so such arguments pass through the parser
// as stand-ins that are put back afterwards.
#pragma once

#include <string>
#include <vector>

namespace zorvik::cli {

class ParserArguments {
 public:
  // `argv[0]` names the program.
  ParserArguments(int argc, const char* const* argv);

  // What the parser gets: the program's name, then every argument or its
  // stand-in. The first "--" is left out and every argument after it is a
  // stand-in, so none of them is taken for an option.
  int argc() const { return static_cast<int>(pointers_.size()); }
  const char* const* argv() const { return pointers_.data(); }

  // The arguments before the first "--", as typed.
  const std::vector<std::string>& BeforeOptionsEnd() const { return beforeEnd_; }

  // A value the parser filled, as the user typed it.
  void Restore(std::string& value) const;
  void Restore(std::vector<std::string>& values) const;

  // A message of the parser with its stand-ins put back, each one as a
  // message shows an argument (see ShownArgument).
  std::string Message(const std::string& text) const;

 private:
  std::vector<std::string> typed_;   // every argument, [0] the program
  std::vector<std::string> parsed_;  // what the parser gets
  std::vector<const char*> pointers_;
  std::vector<std::string> beforeEnd_;
};

}  // namespace zorvik::cli
