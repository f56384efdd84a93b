// commands.h - the commands of tarvek-cfg, each returning the exit status.
//
// A command is a file of its own with one run function below, taking the
// arguments after the command's name, and one row of kCommands in main.cpp
// (name, usage, help).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "atomic_file.h"
#include "handling_records.h"
#include "writer.h"

// Exit statuses of every command.
enum ExitStatus : int {
    kExitClean = 0,     // done; for check: nothing would be dropped
    kExitDropped = 1,   // check found, or normalize left out, lines a Save leaves out
    kExitDifferent = 1, // diff: the files differ
    kExitConflict = 1,  // merge: OUT written with conflicts marked in it; apply: conflicts
    kExitError = 2,     // usage error, or a file that can't be read or written
};

// Prints "tarvek-cfg: <message>" on standard error.
void printError(const std::string& message);

// The one writer to standard output (output.cpp): writes what `write` gives
// the sink, bytes unchanged (no LF to CR LF on Windows), then flushes. False,
// after printing "cannot write <what> to standard output: <reason>", when any
// of it failed.
bool writeStandardOutput(std::string_view what, const std::function<bool(const ByteSink&)>& write);
bool writeStandardOutput(std::string_view what, std::string_view bytes);

// The one way a command writes a handling file: OUT "-" is standard output;
// any other OUT is saved as the editor saves, and a good save's warning is
// printed (the status stays kExitClean). kExitClean or kExitError.
int writeHandlingOutput(const std::string& out, const HandlingSet& set);

// Whether `argument` is -o or --output, the option every command that
// saves a file takes OUT with.
bool isOutputOption(const std::string& argument);

// Takes the OUT that follows the output option at args[at] into `out` and
// moves `at` onto it. False, with `error` set, when no OUT follows.
bool takeOutput(const std::vector<std::string>& args, std::size_t& at, std::string& out, std::string& error);

// Whether writing OUT would write over the file at `input` (the same name,
// or the same file through a hard or symbolic link); never for "-".
bool writesOver(const std::string& out, const std::string& input);

// The one way a command writes what it made to OUT: "-" is standard output
// (`what` names it in the error), any other OUT is saved with the editor's
// safe save and reported as reportSave does. kExitClean or kExitError.
int writeOutput(const std::string& out, std::string_view what, std::string_view bytes);

// How every command reports a save of OUT: the error, or a good save's
// note that it went in place and its warning (the status then stays
// kExitClean). kExitClean or kExitError.
int reportSave(const std::string& out, const SaveResult& result);

// printError, then the usage; returns kExitError.
int usageError(const std::string& message);

// IN OUT: reads IN as the editor loads it and writes what the editor's
// Save writes to OUT ("-": standard output, bytes unchanged).
int runNormalize(const std::vector<std::string>& args);

// FILE: prints what the editor would drop from FILE and the values outside
// the documented ranges, then a summary line.
int runCheck(const std::vector<std::string>& args);

// Prints what changed from one file to another, vehicle by vehicle; `args`
// are those after "diff".
int runDiff(const std::vector<std::string>& args);

// FILE: prints the file with every vehicle value on a line of its own,
// for git's textconv.
int runTextconv(const std::vector<std::string>& args);

// Merges BASE, OURS and THEIRS into OUT; `args` are those after "merge".
int runMerge(const std::vector<std::string>& args);

// Applies patches made by diff --patch to FILE; `args` are those after
// "apply".
int runApply(const std::vector<std::string>& args);
// FILE [-o OUT] [--json]: the vehicles as a table, one row each.
int runExport(const std::vector<std::string>& args);
// TABLE FILE [-o OUT] [--add]: takes the table's values into FILE.
int runImport(const std::vector<std::string>& args);
// FILE VEHICLE [COLUMN...] [--json]: prints the vehicle's values.
int runGet(const std::vector<std::string>& args);
// FILE VEHICLE COLUMN=VALUE... [-o OUT]: changes the vehicle's values.
int runSet(const std::vector<std::string>& args);
// FILE FROM NEW [-o OUT]: adds NEW as a copy of FROM.
int runCopy(const std::vector<std::string>& args);
