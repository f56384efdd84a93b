// commands.h - the commands of tarvek-cfg, each returning the exit status.
#pragma once

#include <string>

// Exit statuses of every command.
enum ExitStatus : int {
    kExitClean = 0,     // done; for check: nothing would be dropped
    kExitDropped = 1,   // check found, or normalize left out, lines a Save leaves out
    kExitError = 2,     // usage error, or a file that can't be read or written
};

// Prints "tarvek-cfg: <message>" on standard error.
void printError(const std::string& message);

// Reads `in` as the editor loads it and writes what the editor's Save
// writes to `out` ("-": standard output, bytes unchanged).
int runNormalize(const std::string& in, const std::string& out);

// Prints what the editor would drop from `path` and the values outside the
// documented ranges, then a summary line.
int runCheck(const std::string& path);
