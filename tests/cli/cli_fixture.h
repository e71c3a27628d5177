// Archives for the command-line tests, built in code.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "tests/support/child_process.h"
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

// Runs the executable with `args` in folder `cwd`, standard input closed,
// standard output into `stdoutTo` when given; `inChild` runs in the child
// right before the program starts (to set limits or the environment), and
// `whileRunning` in this process while it runs (to signal it). A program
// ended by a signal gives 128 + the signal's number.
inline Result RunTool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::string& stdoutTo = {}, const std::function<void()>& inChild = {},
                      const std::function<void(pid_t)>& whileRunning = {}) {
  const lodtest::ChildRun r =
      lodtest::RunChild(ZORVIK_CLI_PATH, args, {cwd, stdoutTo, inChild, whileRunning, std::nullopt});
  return {r.status, r.out, r.err};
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
