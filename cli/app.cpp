#include "cli/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "archive/errors.h"
#include "cli/arguments.h"

namespace zorvik::cli {
namespace {

// The values of every subcommand's arguments; each subcommand fills its own.
struct Arguments {
  ListArgs list;
  ExtractArgs extract;
  TestArgs test;
  CatArgs cat;
};

// One row per subcommand: it drives both the help text and the dispatch.
struct Subcommand {
  const char* name;
  const char* summary;
  void (*define)(CLI::App& app, Arguments& args);
  int (*run)(const Arguments& args, Output& io);
};

const Subcommand kSubcommands[] = {
    {"list", "Show every catalog record: index, name, position and size",
     [](CLI::App& app, Arguments& a) {
       app.add_flag("--json", a.list.json, "Write one JSON object instead of a table");
       app.add_flag("-l,--long", a.list.longFormat,
                    "Also show whether extract would unpack each entry (column Packed)");
       app.add_option("ARCHIVE", a.list.archive, "The LOD archive")->required();
     },
     [](const Arguments& a, Output& io) { return RunList(a.list, io); }},
    {"extract", "Write entries out as files, unpacking the packed ones",
     [](CLI::App& app, Arguments& a) {
       app.add_flag("--raw", a.extract.raw, "Write every entry byte for byte, as stored");
       app.add_flag("--keep-going", a.extract.keepGoing,
                    "Go on after a failing entry and report every failure");
       app.add_flag("-k,--keep-old-files", a.extract.keepOld,
                    "Never replace an existing file: skip its entry with a warning");
       app.add_option("-j,--jobs", a.extract.jobs,
                      "Entries prepared at once (default: the number of processors)")
           ->type_name("N")
           ->check(CLI::Range(1u, 256u));
       app.add_option("-C,--directory", a.extract.folder,
                      "Folder to write into (created when missing; default: the current one)");
       app.add_option("ARCHIVE", a.extract.archive, "The LOD archive")->required();
       app.add_option("NAME", a.extract.names,
                      "Write only these entries: exact names, or patterns with *, ? and [...]");
     },
     [](const Arguments& a, Output& io) { return RunExtract(a.extract, io); }},
    {"cat", "Write entries' data to standard output, unpacking the packed ones",
     [](CLI::App& app, Arguments& a) {
       app.add_flag("--raw", a.cat.raw, "Write the data byte for byte, as stored");
       app.add_option("ARCHIVE", a.cat.archive, "The LOD archive")->required();
       app.add_option("NAME", a.cat.names,
                      "The entries, in catalog order: exact names, or patterns with *, ? and [...]")
           ->required();
     },
     [](const Arguments& a, Output& io) { return RunCat(a.cat, io); }},
    {"test", "Check that entries can be read and unpacked, writing nothing",
     [](CLI::App& app, Arguments& a) {
       app.add_option("ARCHIVE", a.test.archive, "The LOD archive")->required();
       app.add_option("NAME", a.test.names,
                      "Check only these entries: exact names, or patterns with *, ? and [...]");
     },
     [](const Arguments& a, Output& io) { return RunTest(a.test, io); }},
};

// The first argument before "--" that starts with '-' but is no option of
// `app` (or of the program), as typed; empty when there is none.
std::string UnknownOption(const CLI::App& app, const std::vector<std::string>& args) {
  const auto options = app.get_options();
  const auto parentOptions = app.get_parent() != nullptr ? app.get_parent()->get_options()
                                                         : decltype(options){};
  const auto find = [&](const std::string& name, bool isLong) -> const CLI::Option* {
    for (const auto* list : {&options, &parentOptions}) {
      for (const CLI::Option* o : *list) {
        const auto& names = isLong ? o->get_lnames() : o->get_snames();
        if (std::find(names.begin(), names.end(), name) != names.end()) return o;
      }
    }
    return nullptr;
  };
  bool valueNext = false;  // the argument before was an option waiting for its value
  for (const std::string& a : args) {
    if (valueNext && (a.size() < 2 || a[0] != '-')) {
      valueNext = false;
      continue;
    }
    valueNext = false;
    if (a.size() < 2 || a[0] != '-') continue;
    if (a[1] == '-') {
      const std::size_t eq = a.find('=');
      const CLI::Option* o = find(a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2), true);
      if (o == nullptr) return a;
      valueNext = eq == std::string::npos && o->get_expected_min() > 0;
      continue;
    }
    // Short options, several in one argument; one that takes a value takes
    // the rest of the argument, or the next one.
    for (std::size_t i = 1; i < a.size(); ++i) {
      const CLI::Option* o = find(std::string(1, a[i]), false);
      if (o == nullptr) return a;
      if (o->get_expected_min() > 0) {
        valueNext = i + 1 == a.size();
        break;
      }
    }
  }
  return {};
}

// Writes a usage error; always kUsageError.
int UsageError(Output& io, const std::string& message) {
  WriteError(io.err, message);
  io.err << "Run with --help for more information.\n";
  return kUsageError;
}

// The outcome once everything is written: a failed standard output fails the
// run, with the system's reason when it is known.
int Finish(int status, Output& io) {
  if (io.out.flush()) return status;
  const std::string why = io.outFailure != nullptr ? io.outFailure() : std::string();
  WriteError(io.err, "cannot write to standard output" + (why.empty() ? "" : ": " + why));
  return kFailure;
}

}  // namespace

int RunCli(int argc, const char* const* argv, Output& io) {
  CLI::App app("Lists, extracts and checks the entries of LOD archives.", kProgramName);
  // "/name" is a path on every system, never an option, also on Windows.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string(kProgramName) + " " + ZORVIK_VERSION);
  app.require_subcommand(0, 1);  // none is reported below, naming the choices
  Arguments args;
  for (const Subcommand& s : kSubcommands) s.define(*app.add_subcommand(s.name, s.summary), args);

  const ParserArguments parsed(argc, argv);
  try {
    app.parse(parsed.argc(), parsed.argv());
  } catch (const CLI::ParseError& e) {
    // --help and --version end the parse as a success.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(e, io.out, io.err);
      return Finish(kSuccess, io);
    }
    // An option the program does not know says so, whatever else the parser
    // found wrong; where a NAME could have been meant, it says how to give one.
    const CLI::App* where = &app;
    const char* subName = nullptr;
    for (const Subcommand& s : kSubcommands) {
      if (!app.get_subcommand(s.name)->parsed()) continue;
      where = app.get_subcommand(s.name);
      subName = s.name;
    }
    const std::string unknown = UnknownOption(*where, parsed.BeforeOptionsEnd());
    if (unknown.empty()) return UsageError(io, parsed.Message(e.what()));
    std::string message = "unknown option '" + ShownArgument(unknown) + "'";
    if (subName != nullptr && where->get_option_no_throw("NAME") != nullptr)
      message += "; a NAME that starts with '-' goes after '--': " + std::string(kProgramName) + " " +
                 subName + " ARCHIVE -- " + ShownArgument(unknown);
    return UsageError(io, message);
  }
  for (std::string* value : {&args.list.archive, &args.extract.archive, &args.extract.folder,
                             &args.test.archive, &args.cat.archive})
    parsed.Restore(*value);
  for (std::vector<std::string>* names : {&args.extract.names, &args.test.names, &args.cat.names})
    parsed.Restore(*names);

  const Subcommand* chosen = nullptr;
  std::string names;
  for (const Subcommand& s : kSubcommands) {
    if (app.got_subcommand(s.name)) chosen = &s;
    names += (names.empty() ? "" : ", ") + std::string(s.name);
  }
  if (chosen == nullptr) return UsageError(io, "a subcommand is required: " + names);

  int status = kFailure;
  try {
    status = chosen->run(args, io);
  } catch (const std::exception& e) {
    WriteError(io.err, lod::ErrorBoxText(e));
    return kFailure;
  }
  return Finish(status, io);
}

}  // namespace zorvik::cli
