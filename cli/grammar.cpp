/*
 * Reads a command line against the table of subcommands, and writes the help and the completion
 * list from the same table. Reader walks the arguments once: options store their values straight
 * away, while positional arguments, requests such as help, and the first error of each sort are
 * collected. Only at the end does it weigh these against each other and hand the positional
 * arguments out. What an option means depends on whether a subcommand has been named yet, so the
 * order of the arguments matters.
 */
#include "cli/grammar.h"

#include <cstddef>
#include <set>
#include <string_view>

#include "cli/text.h"

namespace zorvik::cli {
namespace {

// What an option's name means: one of the program's own (help, version, the
// option list) as the action it asks for, a subcommand's option, or, with
// neither, nothing known.
struct Meaning {
  // kError doubles as "nothing known": an empty Meaning has this action and no option.
  CommandLine::Action action = CommandLine::Action::kError;
  const Option* option = nullptr;

  bool Known() const { return option != nullptr || action != CommandLine::Action::kError; }
  // An option without a flag accessor takes a folder or a count, so both need a value.
  bool TakesValue() const { return option != nullptr && option->flag == nullptr; }
};

// Before a subcommand is named, only the program's options are known.
Meaning ByLongName(const Subcommand* sub, std::string_view name) {
  using enum CommandLine::Action;
  // Tested before the subcommand, so help is known on either side of its name; the version and the
  // option list are known only before it.
  if (name == "help") return {kHelp};
  if (sub == nullptr) {
    if (name == "version") return {kVersion};
    if (name == "list-options") return {kListOptions};
    return {};
  }
  for (const Option& o : sub->options)
    if (name == o.longName) return {kRun, &o};
  return {};
}

Meaning ByShortName(const Subcommand* sub, char name) {
  if (name == 'h') return {CommandLine::Action::kHelp};
  if (sub != nullptr)
    for (const Option& o : sub->options)
      if (o.shortName == name) return {CommandLine::Action::kRun, &o};
  return {};
}

// The value as the help and the messages name it.
std::string ValueName(const Option& o) {
  if (o.count != nullptr)
    return "N:UINT in [" + std::to_string(o.min) + " - " + std::to_string(o.max) + "]";
  return "TEXT";
}

std::string Dashed(const Option& o) { return std::string("--") + o.longName; }

// A whole number written in decimal digits alone, within [min, max].
bool ReadCount(const std::string& text, unsigned min, unsigned max, unsigned& value) {
  // Testing the characters first rejects signs, blanks and the empty string; leading zeros pass,
  // so "007" reads as 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long long n = 0;
  for (const char c : text) {
    n = n * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so n cannot overflow however long the text is: with a max of 64,
    // "1000" stops at 100. On failure `value` is left as it was.
    if (n > max) return false;
  }
  if (n < min) return false;
  value = static_cast<unsigned>(n);
  return true;
}

std::string SubcommandNames(std::span<const Subcommand> subcommands) {
  std::string names;
  for (const Subcommand& s : subcommands) names += (names.empty() ? "" : ", ") + std::string(s.name);
  return names;
}

// Good for one Read() only, since the result is moved out of line_ at the end.
class Reader {
 public:
  Reader(std::span<const Subcommand> subcommands, int argc, const char* const* argv)
      : subcommands_(subcommands), argc_(argc), argv_(argv) {}

  CommandLine Read() {
    bool optionsEnded = false;
    for (at_ = 1; at_ < argc_; ++at_) {
      const std::string arg = argv_[at_];
      if (!optionsEnded && arg == "--") {
        // Only the first "--" is swallowed; a later one is an ordinary argument. A lone "-" or an
        // empty argument also counts as positional, by the size test below.
        optionsEnded = true;
      } else if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        Argument(arg);
      } else if (arg[1] == '-') {
        // The first '=' ends the name: for "--name=a=b" it is at 6, so the name is the 4
        // characters from 2 on and the value is "a=b". "--name=" gives an empty value, not a
        // missing one.
        const std::size_t eq = arg.find('=');
        const std::string_view name =
            std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const Meaning m = ByLongName(sub_, name);
        if (!m.Known()) {
          Unknown(arg);
        } else if (eq != std::string::npos) {
          if (m.TakesValue()) Set(*m.option, arg.substr(eq + 1));
          else Fail(error_, arg.substr(0, eq) + ": takes no value");
        } else {
          Take(m);
        }
      } else {
        // Short options in one argument; one that takes a value takes the
        // rest of the argument, or the next one.
        for (std::size_t k = 1; k < arg.size(); ++k) {
          // In "-kC out", with k a flag and C taking a value, k is set, then C is the last letter
          // and Take fetches "out". In "-j4" the rest, "4", is the value at once.
          const Meaning m = ByShortName(sub_, arg[k]);
          if (!m.Known()) {
            Unknown(arg);
            // The letters after an unknown one are not read, so the argument is reported once.
            break;
          }
          if (m.TakesValue() && k + 1 < arg.size()) {
            Set(*m.option, arg.substr(k + 1));
            break;
          }
          Take(m);
          if (m.TakesValue()) break;
        }
      }
    }
    return Outcome();
  }

 private:
  // An option given alone: its value, when it takes one, is the next argument.
  void Take(const Meaning& m) {
    if (m.option == nullptr) {
      // Only noted here: reading goes on, and Outcome decides which request wins.
      wanted_.insert(m.action);
    } else if (m.option->flag != nullptr) {
      m.option->flag(line_.values) = true;
    } else if (at_ + 1 < argc_) {
      // Moving at_ on keeps Read's loop from seeing the value as an argument of its own, so even
      // "--" can be a value here.
      Set(*m.option, argv_[++at_]);
    } else {
      Fail(error_, Dashed(*m.option) + ": 1 required " + ValueName(*m.option) + " missing");
    }
  }

  void Set(const Option& o, const std::string& value) {
    // An option is known by its address in the table, so its short and long forms count as the
    // same one. The second value is not stored, and a first value that was out of range still
    // counts as given.
    if (!given_.insert(&o).second) {
      Fail(error_, Dashed(o) + ": At Most 1 required but received 2");
    } else if (o.folder != nullptr) {
      o.folder(line_.values) = value;
    } else if (!ReadCount(value, o.min, o.max, o.count(line_.values))) {
      Fail(error_, Dashed(o) + ": Value " + ShownArgument(value) + " not in range " + std::to_string(o.min) +
                       " to " + std::to_string(o.max));
    }
  }

  // A positional argument, or before any the subcommand's name.
  void Argument(const std::string& arg) {
    if (sub_ != nullptr) {
      // Kept until the whole line is read, because Assign needs to know how many there are.
      positionals_.push_back(arg);
      return;
    }
    // After a mistyped subcommand the words that follow would otherwise be tried as subcommands
    // too, and one that matched would be taken for the chosen one.
    if (unknownSubcommand_) return;  // what follows means nothing known
    for (const Subcommand& s : subcommands_)
      if (arg == s.name) sub_ = &s;
    if (sub_ != nullptr) return;
    unknownSubcommand_ = true;
    Fail(unknown_, "unknown subcommand '" + ShownArgument(arg) + "'; the subcommands are " +
                       SubcommandNames(subcommands_));
  }

  // Where a NAME could have been meant, says how to give one.
  void Unknown(const std::string& arg) {
    std::string message = "unknown option '" + ShownArgument(arg) + "'";
    if (sub_ != nullptr) {
      std::string before;
      // Collects the names of the arguments before the one that takes many, to build the example
      // line: for positionals A and then B, which takes many, "-x" is shown as A -- -x after the
      // subcommand.
      for (const Positional& p : sub_->positionals) {
        if (p.many != nullptr) {
          message += "; a " + std::string(p.name) + " that starts with '-' goes after '--': " + kProgramName +
                     " " + sub_->name + before + " -- " + ShownArgument(arg);
          break;
        }
        before += " " + std::string(p.name);
      }
    }
    Fail(unknown_, message);
  }

  static void Fail(std::string& slot, std::string message) {
    // Keeps the first message in each slot; later ones are often only consequences of it.
    if (slot.empty()) slot = std::move(message);
  }

  CommandLine Outcome() {
    using enum CommandLine::Action;
    line_.subcommand = sub_;
    // The order of this list is the order of precedence. Returning here leaves any errors
    // unreported, so help works on a line that is otherwise wrong.
    for (const CommandLine::Action wanted : {kVersion, kHelp, kListOptions}) {
      if (wanted_.count(wanted) == 0) continue;
      line_.action = wanted;
      return std::move(line_);
    }
    // Set only when nothing else went wrong, so that a mistyped subcommand is not also reported as
    // a missing one.
    if (sub_ == nullptr && unknown_.empty() && error_.empty())
      error_ = "a subcommand is required: " + SubcommandNames(subcommands_);
    if (sub_ != nullptr && error_.empty()) Assign();
    line_.action = unknown_.empty() && error_.empty() ? kRun : kError;
    // An unknown option or subcommand goes first even if another error was found earlier on the
    // line.
    line_.error = unknown_.empty() ? error_ : unknown_;
    return std::move(line_);
  }

  // The positional arguments to the subcommand's in order; the one that
  // takes many takes the rest.
  void Assign() {
    // Index of the next argument not yet handed out; it never passes the size, so equality means
    // that none are left.
    std::size_t at = 0;
    for (const Positional& p : sub_->positionals) {
      if (p.required && at == positionals_.size()) {
        error_ = std::string(p.name) + " is required";
        return;
      }
      // An optional argument with nothing left keeps its default value.
      if (p.one != nullptr && at < positionals_.size()) p.one(line_.values) = positionals_[at++];
      if (p.many != nullptr) {
        p.many(line_.values).assign(positionals_.begin() + static_cast<std::ptrdiff_t>(at), positionals_.end());
        at = positionals_.size();
      }
    }
    if (at == positionals_.size()) return;
    // Picks singular or plural: with 3 arguments and 2 handed out, at + 1 is 3 and one is left
    // over.
    error_ = at + 1 == positionals_.size() ? "The following argument was not expected:"
                                           : "The following arguments were not expected:";
    for (; at < positionals_.size(); ++at) error_ += " " + ShownArgument(positionals_[at]);
  }

  std::span<const Subcommand> subcommands_;
  const int argc_;
  const char* const* const argv_;
  // Shared by Read and Take, which moves it past a value it consumes.
  int at_ = 0;  // the argument being read
  CommandLine line_;
  const Subcommand* sub_ = nullptr;
  bool unknownSubcommand_ = false;
  std::vector<std::string> positionals_;  // after the subcommand, as typed
  std::set<const Option*> given_;         // options that took a value
  std::set<CommandLine::Action> wanted_;  // help, version, the option list
  std::string unknown_;                   // the first unknown option or subcommand
  std::string error_;                     // the first other error
};

// One line of a help's table: a name, then its text in the next column.
void Row(std::ostream& out, const std::string& left, const std::string& text) {
  constexpr std::size_t kColumn = 28;
  out << "  " << left;
  // Both branches start the text at column 30: a name of 10 characters gets 18 spaces after the
  // indent of 2, while one of 28 or more puts the text on a new line behind 30 spaces.
  if (left.size() >= kColumn) out << '\n' << std::string(kColumn + 2, ' ');
  else out << std::string(kColumn - left.size(), ' ');
  out << text << '\n';
}

constexpr const char* kHelpHelp = "Print this help message and exit";

}  // namespace

CommandLine ReadCommandLine(std::span<const Subcommand> subcommands, int argc, const char* const* argv) {
  return Reader(subcommands, argc, argv).Read();
}

void WriteHelp(std::ostream& out, const char* summary, std::span<const Subcommand> subcommands,
               const Subcommand* sub) {
  if (sub == nullptr) {
    out << summary << "\nUsage: " << kProgramName << " [OPTIONS] [SUBCOMMAND]\n\nOptions:\n";
    Row(out, "-h,--help", kHelpHelp);
    Row(out, "--version", "Display program version information and exit");
    out << "\nSubcommands:\n";
    for (const Subcommand& s : subcommands) Row(out, s.name, s.summary);
    out << '\n';
    return;
  }
  out << sub->summary << "\nUsage: " << kProgramName << ' ' << sub->name << " [OPTIONS]";
  for (const Positional& p : sub->positionals) {
    // An optional argument that takes many appears as "[NAME...]", a required one without the
    // brackets.
    const std::string shown = std::string(p.name) + (p.many != nullptr ? "..." : "");
    out << ' ' << (p.required ? shown : "[" + shown + "]");
  }
  out << "\n\nPositionals:\n";
  for (const Positional& p : sub->positionals)
    Row(out, std::string(p.name) + " TEXT" + (p.many != nullptr ? " ..." : "") + (p.required ? " REQUIRED" : ""),
        p.help);
  out << "\nOptions:\n";
  Row(out, "-h,--help", kHelpHelp);
  for (const Option& o : sub->options) {
    // The braces build the string from three characters, giving "-x," before the long name; an
    // option with no short name starts at "--".
    std::string left = o.shortName != '\0' ? std::string{'-', o.shortName, ','} : "";
    left += Dashed(o);
    if (o.flag == nullptr) left += " " + ValueName(o);
    Row(out, left, o.help);
  }
  out << '\n';
}

void WriteOptionList(std::ostream& out, std::span<const Subcommand> subcommands) {
  out << "-h --help --version\n";
  for (const Subcommand& s : subcommands) {
    out << s.name;
    for (const Positional& p : s.positionals) out << ' ' << p.name << (p.many != nullptr ? "..." : "");
    out << " -h --help";
    for (const Option& o : s.options) {
      // The suffix follows both the short and the long form, so that either tells the completion
      // what comes next; a flag has none.
      const char* kind = o.folder != nullptr ? "=folder" : o.count != nullptr ? "=count" : "";
      if (o.shortName != '\0') out << " -" << o.shortName << kind;
      out << " --" << o.longName << kind;
    }
    out << '\n';
  }
}

}  // namespace zorvik::cli
