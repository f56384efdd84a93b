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

// Runs tarvek-cfg with `args` and returns what it printed; with
// `standardOutput`, its output goes to that file instead ("/dev/full" for a
// full disk) and `out` stays empty.
ToolRun runTool(const std::vector<std::string>& args, const std::string& standardOutput = "");

}  // namespace tool_test
