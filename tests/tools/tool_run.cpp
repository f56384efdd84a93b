// tool_run.cpp - starting tarvek-cfg from tests.
#include "tool_run.h"

#include <sstream>
#include <utility>

#include "child_process.h"

namespace tool_test {

// A line end at the very end adds no empty entry: "a\n\nb\n" gives "a", "" and "b", and empty text
// gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

ToolRun runTool(const std::vector<std::string>& args, const std::string& standardOutput) {
    std::vector<std::string> argv{TARVEK_CFG};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildLimits limits;
    limits.unprivileged = false;
    limits.standardOutput = standardOutput;
    ChildRun child = runProgram(limits, argv);
    ToolRun run;
    // The exit code counts only when no signal ended the program; -1 keeps a crash from passing
    // for a status the tool returned.
    run.status = child.signal == 0 ? child.exitCode : -1;
    run.out = std::move(child.out);
    run.err = std::move(child.err);
    return run;
}

}  // namespace tool_test
