#include "cli/app.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <string>

#include "archive/errors.h"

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

}  // namespace

int RunCli(int argc, const char* const* argv, Output& io) {
  CLI::App app("Lists, extracts and checks the entries of LOD archives.", kProgramName);
  // "/name" is a path on every system, never an option, also on Windows.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string(kProgramName) + " " + ZORVIK_VERSION);
  app.require_subcommand(0, 1);  // none is reported below, naming the choices
  Arguments args;
  for (const Subcommand& s : kSubcommands) s.define(*app.add_subcommand(s.name, s.summary), args);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end the parse as a success.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e, io.out, io.err);
    WriteError(io.err, e.what());
    io.err << "Run with --help for more information.\n";
    return kUsageError;
  }

  const Subcommand* chosen = nullptr;
  std::string names;
  for (const Subcommand& s : kSubcommands) {
    if (app.got_subcommand(s.name)) chosen = &s;
    names += (names.empty() ? "" : ", ") + std::string(s.name);
  }
  if (chosen == nullptr) {
    WriteError(io.err, "a subcommand is required: " + names);
    io.err << "Run with --help for more information.\n";
    return kUsageError;
  }

  int status = kFailure;
  try {
    status = chosen->run(args, io);
  } catch (const std::exception& e) {
    WriteError(io.err, lod::ErrorBoxText(e));
    return kFailure;
  }
  if (!io.out.flush()) {
    WriteError(io.err, "cannot write to standard output");
    return kFailure;
  }
  return status;
}

}  // namespace zorvik::cli
