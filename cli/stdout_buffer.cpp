/*
 * Gathers small writes in a fixed buffer and passes them to the descriptor when it fills or the
 * stream is flushed. The first failure is kept in error_ and stops all later writes. Nothing is
 * drained on destruction, so the stream must be flushed before that.
 */
#include "cli/stdout_buffer.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zorvik::cli {
namespace {

// One write of the system: bytes written, or -1 with errno set.
long long WriteSome(int fd, const char* p, std::size_t n) {
#ifdef _WIN32
  // _write takes an unsigned count but returns int, so a call is capped at 2^30 bytes; WriteAll
  // loops for the rest.
  constexpr std::size_t kMost = 1u << 30;
  return ::_write(fd, p, static_cast<unsigned>(n < kMost ? n : kMost));
#else
  return ::write(fd, p, n);
#endif
}

}  // namespace

StdoutBuffer::StdoutBuffer(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }

std::string StdoutBuffer::Failure() const {
  return error_ == 0 ? std::string() : std::generic_category().message(error_);
}

bool StdoutBuffer::WriteAll(const char* p, std::size_t n) {
  if (error_ != 0) return false;  // a stream that failed once stays failed
  while (n > 0) {
    const long long put = WriteSome(fd_, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that returns 0 sets no errno, so ENOSPC stands in to keep error_ nonzero.
      error_ = put < 0 ? errno : ENOSPC;
      return false;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

bool StdoutBuffer::Drain() {
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  // Resetting the pointers leaves the bytes in buf_ for WriteAll; after a failure they are not
  // tried again.
  setp(buf_, buf_ + sizeof buf_);
  return WriteAll(buf_, n);
}

StdoutBuffer::int_type StdoutBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize StdoutBuffer::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(size));
    return n;
  }
  // A large piece goes out at once, after what is held.
  if (!Drain() || !WriteAll(s, size)) return 0;
  return n;
}

int StdoutBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace zorvik::cli
