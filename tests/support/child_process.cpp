#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Exit codes a child uses for its own set-up failing, far from any code of
// the programs under test.
constexpr int kCannotDropRights = 120;
constexpr int kCannotLimit = 121;
constexpr int kCannotExec = 122;
constexpr int kCannotAnswer = 123;
constexpr int kCannotEnterFolder = 124;

bool dropRights(const std::vector<gid_t>& groups = {}) {
    if (geteuid() != 0) return true;
    return setgroups(groups.size(), groups.data()) == 0 && setgid(kUnprivilegedGroup) == 0 &&
           setuid(kUnprivilegedUser) == 0;
}

// In the child: the limits, then the rights, as the step will see them.
int applyLimits(const ChildLimits& limits) {
    signal(SIGXFSZ, SIG_IGN);
    if (limits.fileSizeLimit) {
        rlimit limit{*limits.fileSizeLimit, *limits.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return kCannotLimit;
    }
    if (limits.unprivileged && !dropRights(limits.groups)) return kCannotDropRights;
    for (const std::string& entry : limits.environment) putenv(const_cast<char*>(entry.c_str()));
    if (!limits.workingFolder.empty() && chdir(limits.workingFolder.c_str()) != 0) return kCannotEnterFolder;
    // A pending alarm survives exec, so it also ends a program that hangs.
    if (limits.hangGuardSeconds > 0) alarm(limits.hangGuardSeconds);
    return 0;
}

// Reads both pipes to their end at once, so a child that writes much to
// one of them never blocks on the other.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&out, &err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

ChildRun waitFor(pid_t child, int outFd, int errFd) {
    ChildRun run;
    drain(outFd, errFd, run.out, run.err);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

// Forks with standard output and error on pipes; in the child runs `body`,
// whose result is the child's exit code.
ChildRun forkWithPipes(const std::function<int()>& body) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return ChildRun{-1, 0, "", std::string("pipe: ") + std::strerror(errno)};
    pid_t child = fork();
    if (child < 0) return ChildRun{-1, 0, "", std::string("fork: ") + std::strerror(errno)};
    if (child == 0) {
        close(out[0]);
        close(err[0]);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[1]);
        close(err[1]);
        _exit(body());
    }
    close(out[1]);
    close(err[1]);
    return waitFor(child, out[0], err[0]);
}

bool writeAllTo(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool canRunUnprivileged() {
    if (geteuid() != 0) return true;
    ChildRun probe = forkWithPipes([] { return dropRights() ? 0 : kCannotDropRights; });
    return probe.exitCode == 0;
}

std::string ChildRun::describe() const {
    std::string text = signal == SIGALRM ? "still running at its hang guard's deadline"
                       : signal != 0      ? "killed by signal " + std::to_string(signal)
                                          : "exit code " + std::to_string(exitCode);
    switch (exitCode) {
    case kCannotDropRights: text += " (could not become an ordinary user)"; break;
    case kCannotLimit: text += " (could not set the file-size limit)"; break;
    case kCannotExec: text += " (could not start the program)"; break;
    case kCannotAnswer: text += " (could not send its answer)"; break;
    case kCannotEnterFolder: text += " (could not enter its working folder)"; break;
    default: break;
    }
    return text + "; stderr: " + err.substr(0, 2000);
}

ChildRun runStep(const ChildLimits& limits, const std::function<std::string()>& step) {
    return forkWithPipes([&] {
        if (int failed = applyLimits(limits); failed != 0) return failed;
        return writeAllTo(STDOUT_FILENO, step()) ? 0 : kCannotAnswer;
    });
}

namespace {

// In the child: the limits, standard input from /dev/null, standard output
// to its file when one is given, then the program.
int execUnder(const ChildLimits& limits, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (int failed = applyLimits(limits); failed != 0) return failed;
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    if (!limits.standardOutput.empty()) {
        int output = open(limits.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output < 0 || dup2(output, STDOUT_FILENO) < 0) return kCannotExec;
        close(output);
    }
    execv(args[0], args.data());
    return kCannotExec;
}

}  // namespace

ChildRun runProgram(const ChildLimits& limits, const std::vector<std::string>& argv) {
    return forkWithPipes([&] { return execUnder(limits, argv); });
}

pid_t startProgram(const ChildLimits& limits, const std::vector<std::string>& argv) {
    pid_t child = fork();
    if (child != 0) return child;
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    _exit(execUnder(limits, argv));
}
