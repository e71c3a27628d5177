// The console on Windows. The arguments are taken from the wide command line,
// so names in any script reach the program intact. A stream that goes to a
// pipe or a file is switched to binary, so UTF-8 and "\n" pass unchanged as
// on Linux; a stream that goes to a console is written as wide text, which
// every console shows correctly whatever its code page.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <utility>

#include "archive/io/utf8.h"
#include "cli/console.h"
#include "cli/stdout_buffer.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace zorvik::cli {
namespace {

// The length of `text` without a UTF-8 sequence cut off at its end, which
// waits for the rest of its bytes.
std::size_t WholeSequences(std::string_view text) {
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? text.size() - back : text.size();
  }
  return text.size();
}

// A stream buffer that writes UTF-8 to a console as UTF-16.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buf_, buf_ + sizeof buf_); }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Flush() ? 0 : -1; }

 public:
  // The system's text for the first write that failed; empty when none did.
  std::string Failure() const {
    return error_ == 0 ? std::string() : std::system_category().message(static_cast<int>(error_));
  }

 private:
  bool Flush() {
    const std::string_view text(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    std::size_t whole = WholeSequences(text);
    if (whole == 0 && text.size() == sizeof buf_) whole = text.size();  // not UTF-8: let it go
    bool ok = true;
    if (whole > 0) {
      std::wstring wide(whole, L'\0');  // never more UTF-16 units than UTF-8 bytes
      const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(whole),
                                          wide.data(), static_cast<int>(wide.size()));
      for (int done = 0; ok && done < n;) {
        DWORD written = 0;
        ok = ::WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(n - done), &written,
                             nullptr) != 0 &&
             written > 0;
        if (!ok && error_ == 0) error_ = ::GetLastError() != 0 ? ::GetLastError() : ERROR_WRITE_FAULT;
        done += static_cast<int>(written);
      }
    }
    const std::size_t rest = text.size() - whole;
    std::char_traits<char>::move(buf_, text.data() + whole, rest);
    setp(buf_, buf_ + sizeof buf_);
    pbump(static_cast<int>(rest));
    return ok;
  }

  HANDLE console_;
  DWORD error_ = 0;
  char buf_[4096];
};

// Standard output's buffer, whichever kind it is; never destroyed, as
// std::cout is flushed after main returns.
ConsoleBuffer* stdoutConsole = nullptr;
StdoutBuffer* stdoutFile = nullptr;

std::string StdoutFailure() {
  return stdoutConsole != nullptr ? stdoutConsole->Failure()
         : stdoutFile != nullptr  ? stdoutFile->Failure()
                                  : std::string();
}

// Sets up one standard stream; true when it goes to a console.
bool SetUpStream(DWORD which, int fd, std::ostream& stream) {
  const HANDLE h = ::GetStdHandle(which);
  DWORD mode = 0;
  const bool console = h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
  if (!console) {
    std::fflush(nullptr);
    _setmode(fd, _O_BINARY);
  }
  // Never freed: std::cout and std::cerr are flushed after main returns.
  if (which == STD_OUTPUT_HANDLE && console) {
    stream.rdbuf(stdoutConsole = new ConsoleBuffer(h));
  } else if (which == STD_OUTPUT_HANDLE) {
    stream.rdbuf(stdoutFile = new StdoutBuffer(fd));
  } else if (console) {
    stream.rdbuf(new ConsoleBuffer(h));
  }
  return console;
}

}  // namespace

Console SetUpConsole(int argc, char** argv) {
  Console console;
  SetUpStream(STD_OUTPUT_HANDLE, _fileno(stdout), std::cout);
  if (SetUpStream(STD_ERROR_HANDLE, _fileno(stderr), std::cerr)) {
    // The progress line needs the console to take escape sequences.
    const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    console.progress = ::GetConsoleMode(h, &mode) &&
                       ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  console.outFailure = StdoutFailure;

  // The streams are set up first, so that an argument refused here is
  // reported legibly.
  console.args.push_back(argc > 0 ? argv[0] : "zorvik-cli");
  for (std::string& arg : lod::io::CommandLineArguments(::GetCommandLineW()))
    console.args.push_back(std::move(arg));
  return console;
}

}  // namespace zorvik::cli
