// tool_run.h - runs the built tarvek-cfg in tests: scratch folders, the
// program's output and exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace tool_test {

namespace fs = std::filesystem;

using ::readBytes;
using ::ScratchFolder;
using ::writeBytes;
std::vector<std::string> linesOf(const std::string& text);

struct ToolRun {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Starts tarvek-cfg with `args`, its standard output and error going to the
// two files, and returns its exit status (-1 when it did not exit normally).
int spawnTool(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath);

// Runs tarvek-cfg with `args` and returns what it printed.
ToolRun runTool(const std::vector<std::string>& args);

}  // namespace tool_test
