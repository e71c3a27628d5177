// Standard output through a buffer of its own that hands whole blocks to the
// system, so that a failed write keeps the system's reason for the message.
#pragma once

#include <streambuf>
#include <string>

namespace zorvik::cli {

class StdoutBuffer final : public std::streambuf {
 public:
  // Writes to the file descriptor `fd` (in binary mode on Windows).
  explicit StdoutBuffer(int fd);

  // The system's text for the first write that failed; empty when none did.
  std::string Failure() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();                             // writes what the buffer holds
  bool WriteAll(const char* p, std::size_t n);  // false, with error_ set, on failure

  int fd_;
  int error_ = 0;
  char buf_[64 * 1024];
};

}  // namespace zorvik::cli
