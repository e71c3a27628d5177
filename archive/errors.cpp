/*
 * Turns failure codes into the text a user reads. The exception constructors look the text up
 * once, when the failure is raised, and the error classes that take a code keep it beside the
 * message. ErrorBoxText later works from what() alone, so it can show any standard exception as
 * well as the ones built here.
 */
#include "archive/errors.h"

#include <zlib.h>

#include <new>

namespace lod {

std::string InOutMessage(int code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    case kReadBeyondEnd: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    case kArchiveChanged: return "Archive changed while it was read";
    default: return "I/O error " + std::to_string(code);
  }
}

std::string ZLibMessage(int code) {
  switch (code) {
    case Z_NEED_DICT: return "need dictionary";
    case Z_STREAM_END: return "stream end";
    case Z_OK: return "";
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    // An unknown code gives the same empty text as Z_OK, and ErrorBoxText then adds no period.
    default: return "";
  }
}

EInOutError::EInOutError(int code) : EInOutError(code, InOutMessage(code)) {}

EInOutError::EInOutError(int code, const std::string& message)
    : Exception(message), ErrorCode(code) {}

EOutOfMemory::EOutOfMemory() : Exception("Out of memory") {}

EZDecompressionError::EZDecompressionError(int code)
    : EZLibError(ZLibMessage(code)), Code(code) {}

std::string ErrorBoxText(const std::string& message) {
  // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be negative there and
  // sort below '.'. "Disk full" gains a period, while a message ending in '.' or ')' stays as it
  // is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string ErrorBoxText(const std::exception& e) {
  // Memory that runs out anywhere in the standard library shows as our own.
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return ErrorBoxText(EOutOfMemory().what());
  return ErrorBoxText(std::string(e.what()));
}

}  // namespace lod
