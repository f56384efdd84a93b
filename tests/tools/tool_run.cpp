// tool_run.cpp - starting tarvek-cfg from tests.
#include "tool_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <utility>

#include "child_process.h"

extern char** environ;

namespace tool_test {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

namespace {

// argv for posix_spawn: the program, `args`, and the closing null pointer.
std::vector<char*> argvOf(std::vector<std::string>& strings) {
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

int spawnTool(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> strings{TARVEK_CFG};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv = argvOf(strings);
    pid_t pid = 0;
    int waitStatus = 0;
    bool exited = posix_spawn(&pid, TARVEK_CFG, &actions, nullptr, argv.data(), environ) == 0 &&
                  waitpid(pid, &waitStatus, 0) == pid && WIFEXITED(waitStatus);
    posix_spawn_file_actions_destroy(&actions);
    return exited ? WEXITSTATUS(waitStatus) : -1;
}

ToolRun runTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{TARVEK_CFG};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildLimits limits;
    limits.unprivileged = false;
    ChildRun child = runProgram(limits, argv);
    ToolRun run;
    run.status = child.signal == 0 ? child.exitCode : -1;
    run.out = std::move(child.out);
    run.err = std::move(child.err);
    return run;
}

}  // namespace tool_test
