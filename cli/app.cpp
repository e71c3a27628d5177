/*
 * Turns a command line into an exit status. A constant table describes the subcommands, and RunCli
 * hands it to ReadCommandLine, whose result names one action: report an error, print help, version
 * or option list, or run a subcommand. For a run, the values read are passed to the chosen row's
 * run function, which picks out its own argument struct and calls the matching Run function with
 * the caller's streams. Paths that end normally after writing to standard output go through
 * Finish, so output that could not be written turns a success into a failure.
 */
#include "cli/app.h"

#include <exception>
#include <string>

#include "archive/errors.h"
#include "cli/grammar.h"

namespace zorvik::cli {
namespace {

// Passed to WriteHelp along with the table, which holds a summary for each subcommand but none for
// the program as a whole.
constexpr const char* kSummary = "Lists, extracts and checks the entries of LOD archives.";
// Shared by the ARCHIVE positional of all four subcommands, so a change here shows in the help of
// each.
constexpr const char* kArchiveHelp = "The LOD archive";

// The command line's grammar, one row per subcommand: it drives the reading
// of the command line, the help, the completion's options and the dispatch.
const Subcommand kSubcommands[] = {
    {.name = "list",
     .summary = "Show every catalog record: index, name, position and size",
     .options = {{.longName = "json",
                  .help = "Write one JSON object instead of a table",
                  .flag = Field<&Arguments::list, &ListArgs::json>},
                 {.shortName = 'l',
                  .longName = "long",
                  .help = "Also show whether extract would unpack each entry (column Packed)",
                  .flag = Field<&Arguments::list, &ListArgs::longFormat>}},
     .positionals = {{.name = "ARCHIVE",
                      .help = kArchiveHelp,
                      .required = true,
                      .one = Field<&Arguments::list, &ListArgs::archive>}},
     .run = [](const Arguments& a, Output& io) { return RunList(a.list, io); }},
    {.name = "extract",
     .summary = "Write entries out as files, unpacking the packed ones",
     .options = {{.longName = "raw",
                  .help = "Write every entry byte for byte, as stored",
                  .flag = Field<&Arguments::extract, &ExtractArgs::raw>},
                 {.longName = "keep-going",
                  .help = "Go on after a failing entry and report every failure",
                  .flag = Field<&Arguments::extract, &ExtractArgs::keepGoing>},
                 {.shortName = 'k',
                  .longName = "keep-old-files",
                  .help = "Never replace an existing file: skip its entry with a warning",
                  .flag = Field<&Arguments::extract, &ExtractArgs::keepOld>},
                 {.shortName = 'j',
                  .longName = "jobs",
                  .help = "Entries prepared at once (default: the number of processors)",
                  .count = Field<&Arguments::extract, &ExtractArgs::jobs>,
                  .min = 1,
                  .max = 256},
                 {.shortName = 'C',
                  .longName = "directory",
                  .help = "Folder to write into (created when missing; default: the current one)",
                  .folder = Field<&Arguments::extract, &ExtractArgs::folder>}},
     .positionals = {{.name = "ARCHIVE",
                      .help = kArchiveHelp,
                      .required = true,
                      .one = Field<&Arguments::extract, &ExtractArgs::archive>},
                     {.name = "NAME",
                      .help = "Write only these entries: exact names, or patterns with *, ? and [...]",
                      .required = false,
                      .many = Field<&Arguments::extract, &ExtractArgs::names>}},
     .run = [](const Arguments& a, Output& io) { return RunExtract(a.extract, io); }},
    {.name = "cat",
     .summary = "Write entries' data to standard output, unpacking the packed ones",
     .options = {{.longName = "raw",
                  .help = "Write the data byte for byte, as stored",
                  .flag = Field<&Arguments::cat, &CatArgs::raw>}},
     .positionals = {{.name = "ARCHIVE",
                      .help = kArchiveHelp,
                      .required = true,
                      .one = Field<&Arguments::cat, &CatArgs::archive>},
                     {.name = "NAME",
                      .help = "The entries, in catalog order: exact names, or patterns with *, ? and [...]",
                      .required = true,
                      .many = Field<&Arguments::cat, &CatArgs::names>}},
     .run = [](const Arguments& a, Output& io) { return RunCat(a.cat, io); }},
    {.name = "test",
     .summary = "Check that entries can be read and unpacked, writing nothing",
     .options = {},
     .positionals = {{.name = "ARCHIVE",
                      .help = kArchiveHelp,
                      .required = true,
                      .one = Field<&Arguments::test, &TestArgs::archive>},
                     {.name = "NAME",
                      .help = "Check only these entries: exact names, or patterns with *, ? and [...]",
                      .required = false,
                      .many = Field<&Arguments::test, &TestArgs::names>}},
     .run = [](const Arguments& a, Output& io) { return RunTest(a.test, io); }},
};

// The outcome once everything is written: a failed standard output fails the
// run, with the system's reason when it is known.
int Finish(int status, Output& io) {
  // The flush pushes out what is still buffered, so a late error such as a full disk shows up
  // here. A write that failed earlier is caught too, because the stream keeps its error state and
  // still tests false.
  if (io.out.flush()) return status;
  // The callback may be null, and it may return an empty text; either way the message below ends
  // without a colon and reason.
  const std::string why = io.outFailure != nullptr ? io.outFailure() : std::string();
  WriteError(io.err, "cannot write to standard output" + (why.empty() ? "" : ": " + why));
  // Replaces whatever status came in: a list that returned 0 but could not be written in full
  // exits with 1.
  return kFailure;
}

}  // namespace

// Every case of the switch returns except kRun, which breaks out to the code below it. Exceptions
// derived from std::exception that a subcommand throws become a message and kFailure; those thrown
// while the command line is read or the help is written are not caught here.
int RunCli(int argc, const char* const* argv, Output& io) {
  const CommandLine line = ReadCommandLine(kSubcommands, argc, argv);
  switch (line.action) {
    // Both lines go to the error stream, leaving standard output empty for a pipe. The status is
    // 2, so a script can tell a mistyped command from a run that failed with 1.
    case CommandLine::Action::kError:
      WriteError(io.err, line.error);
      io.err << "Run with --help for more information.\n";
      return kUsageError;
    case CommandLine::Action::kHelp:
      WriteHelp(io.out, kSummary, kSubcommands, line.subcommand);
      return Finish(kSuccess, io);
    case CommandLine::Action::kVersion:
      io.out << kProgramName << ' ' << ZORVIK_VERSION << '\n';
      return Finish(kSuccess, io);
    case CommandLine::Action::kListOptions:
      WriteOptionList(io.out, kSubcommands);
      return Finish(kSuccess, io);
    case CommandLine::Action::kRun:
      break;
  }
  int status = kFailure;
  try {
    // Reached only for kRun, which must come with a subcommand set, as the pointer is used
    // unchecked.
    status = line.subcommand->run(line.values, io);
  } catch (const std::exception& e) {
    WriteError(io.err, lod::ErrorBoxText(e));
    // Returns without Finish: the status is already a failure, and a broken standard output adds
    // no second message.
    return kFailure;
  }
  // A subcommand's own failure status passes through unchanged when the flush succeeds.
  return Finish(status, io);
}

}  // namespace zorvik::cli
