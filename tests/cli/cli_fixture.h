// Archives for the command-line tests, built in code.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

// Runs the executable with `args` in folder `cwd`, standard input closed,
// standard output into `stdoutTo` when given; `inChild` runs in the child
// right before the program starts (to set limits or the environment), and
// `whileRunning` in this process while it runs (to signal it). A program
// ended by a signal gives 128 + the signal's number.
inline Result RunTool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::string& stdoutTo = {}, const std::function<void()>& inChild = {},
                      const std::function<void(pid_t)>& whileRunning = {}) {
  lodtest::TempDir streams;
  const std::string outPath = stdoutTo.empty() ? (streams / "out").string() : stdoutTo;
  const std::string errPath = (streams / "err").string();
  std::vector<std::string> all{ZORVIK_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | (stdoutTo.empty() ? O_TRUNC : 0), 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0)
      ::_exit(126);
    ::close(out);
    ::close(err);
    ::close(0);
    if (inChild) inChild();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid > 0 && whileRunning) whileRunning(pid);
  int wstatus = 0;
  if (pid < 0 || ::waitpid(pid, &wstatus, 0) != pid) return {-1, "", "fork or wait failed"};
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  // A child signalled early may not have made its streams yet.
  const auto read = [](const std::string& path) {
    return std::filesystem::exists(path) ? lodtest::ReadFile(path) : std::string();
  };
  return {status, stdoutTo.empty() ? read(outPath) : "", read(errPath)};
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
