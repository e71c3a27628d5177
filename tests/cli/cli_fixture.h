// Archives for the command-line tests, built in code.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "tests/support/lod_builder.h"

namespace clitest {

struct Result {
  int status;
  std::string out, err;
};

// zorvik-cli's command line run in this process, streams captured.
inline Result Cli(std::vector<std::string> args, bool progress = false) {
  args.insert(args.begin(), "zorvik-cli");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  zorvik::cli::Output io{out, err, progress};
  const int status = zorvik::cli::RunCli(static_cast<int>(argv.size()), argv.data(), io);
  return {status, out.str(), err.str()};
}

// "карта.bin" in code page 1251, as an archive stores it.
inline const std::string kMapCp1251 = "\xEA\xE0\xF0\xF2\xE0.bin";
inline const std::string kMapUtf8 = "карта.bin";

inline const std::string kText = "Hello, packed world! Hello, packed world! 0123456789";

// A stream cut short inside its deflate data: inflating it is a "buffer error".
inline std::string CutPacked() {
  const std::string whole = lodtest::Packed(std::string(4000, 'z') + kText);
  return whole.substr(0, whole.size() - 8);
}

// A stream whose Adler-32 is wrong: a "data error".
inline std::string BadChecksumPacked() {
  std::string p = lodtest::Packed(kText);
  p.back() = static_cast<char>(p.back() ^ 0x55);
  return p;
}

}  // namespace clitest
