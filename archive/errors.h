// The failures that leave the archive routines, and the one place that turns
// any of them into the text a user sees.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace lod {

// Base of every failure the archive routines raise; what() is the message.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file call failed. ErrorCode is the system's error code, or 100 for a read
// that got fewer bytes than it asked for and 101 for a write that stored fewer.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code);
  EInOutError(int code, const std::string& message);
  int ErrorCode;
};

// Memory for an entry or its inflated data could not be had.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();
};

class EZLibError : public Exception {
 public:
  using Exception::Exception;
};

// Inflating a packed entry failed; the message is zlib's text for Code.
class EZDecompressionError : public EZLibError {
 public:
  explicit EZDecompressionError(int code);
  int Code;
};

// I/O error codes with a text of their own; every other code shows as
// "I/O error N".
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;  // a read got fewer bytes than asked
inline constexpr int kDiskFull = 101;       // a write stored fewer bytes than asked
inline constexpr int kInvalidNumericInput = 106;
// The archive is no longer the file its catalog was read from, or was
// written to while its entries were read. The code has bit 29 set, which
// Windows keeps for codes of applications and POSIX never gives an errno,
// so it names no system error on either.
inline constexpr int kArchiveChanged = 0x20000000 | 1;

// Runs `f`, turning memory that runs out anywhere inside it into
// EOutOfMemory. Every public routine of the archive code runs its body
// through this, so std::bad_alloc never leaves it.
template <class F>
decltype(auto) GuardMemory(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

// The run time's message for an I/O error code ("File not found", "I/O error 17").
std::string InOutMessage(int code);

// zlib's text for one of its return codes ("data error"); empty for 0.
std::string ZLibMessage(int code);

// The text of the error box for a failure: its message, with a period added
// when the message is not empty and its last character sorts above '.'.
std::string ErrorBoxText(const std::exception& e);
std::string ErrorBoxText(const std::string& message);

}  // namespace lod
