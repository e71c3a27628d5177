#include "errors.h"

#include <new>

namespace lod {

std::string InOutMessage(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

std::string ZLibMessage(int code) {
  switch (code) {
    case 2: return "need dictionary";
    case 1: return "stream end";
    case 0: return "";
    case -1: return "file error";
    case -2: return "stream error";
    case -3: return "data error";
    case -4: return "insufficient memory";
    case -5: return "buffer error";
    case -6: return "incompatible version";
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
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string ErrorBoxText(const std::exception& e) {
  // Memory that runs out anywhere in the standard library shows as our own.
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return ErrorBoxText(EOutOfMemory().what());
  return ErrorBoxText(std::string(e.what()));
}

}  // namespace lod
