#include "cli/arguments.h"

#include <cstddef>

#include "cli/text.h"

namespace zorvik::cli {
namespace {

// A stand-in is "\x01", the argument's index, "\x02": no option looks like
// that, and no typed argument that reaches the parser holds a '\x01'.
constexpr char kOpen = '\x01';
constexpr char kClose = '\x02';

std::string StandIn(std::size_t index) { return kOpen + std::to_string(index) + kClose; }

// Arguments the parser would read as a list of values.
bool LooksLikeList(const std::string& arg) {
  return arg.size() >= 2 && arg.front() == '[' && arg.back() == ']';
}

// A value this long is shown cut in the parser's messages, so it goes
// through as a stand-in as well; an option stays itself.
bool IsLongValue(const std::string& arg) { return arg.size() > 256 && arg.front() != '-'; }

}  // namespace

ParserArguments::ParserArguments(int argc, const char* const* argv) {
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    typed_.push_back(arg);
    if (i == 0) {
      parsed_.push_back(arg);
      continue;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded) beforeEnd_.push_back(arg);
    const bool standIn = optionsEnded || LooksLikeList(arg) || IsLongValue(arg) ||
                         arg.find(kOpen) != std::string::npos;
    parsed_.push_back(standIn ? StandIn(typed_.size() - 1) : arg);
  }
  for (const std::string& a : parsed_) pointers_.push_back(a.c_str());
}

void ParserArguments::Restore(std::string& value) const {
  if (value.size() < 3 || value.front() != kOpen || value.back() != kClose) return;
  const std::string digits = value.substr(1, value.size() - 2);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return;
  const std::size_t index = std::stoul(digits);
  if (index > 0 && index < typed_.size()) value = typed_[index];
}

void ParserArguments::Restore(std::vector<std::string>& values) const {
  for (std::string& v : values) Restore(v);
}

std::string ParserArguments::Message(const std::string& text) const {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t close = text[i] == kOpen ? text.find(kClose, i) : std::string::npos;
    if (close != std::string::npos) {
      std::string standIn = text.substr(i, close + 1 - i);
      Restore(standIn);
      if (standIn.front() != kOpen) {
        out += ShownArgument(standIn);
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace zorvik::cli
