// child_process.h - running a step or a program in a child process, under a
// fault when asked: a file-size limit (the disk fills up at a chosen byte)
// and, when the tests run as the superuser, an ordinary user's rights, since
// the superuser writes through every permission bit.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The user a child becomes when the tests run as the superuser.
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

struct ChildLimits {
    // Largest file the child may write, in bytes (RLIMIT_FSIZE); a write
    // past it fails with EFBIG, as on a full disk. SIGXFSZ is ignored.
    std::optional<rlim_t> fileSizeLimit;
    // Become kUnprivilegedUser first when running as the superuser.
    bool unprivileged = true;
    // The folder the child works in; its parent's when empty.
    std::string workingFolder;
    // A guard against a hang, not a measure of speed: the child is ended by
    // SIGALRM after this many seconds; 0 for none.
    unsigned hangGuardSeconds = 0;
    // Supplementary groups of the ordinary user the child becomes (only
    // when the tests run as the superuser).
    std::vector<gid_t> groups;
    // "NAME=value" entries added to a started program's environment.
    std::vector<std::string> environment;
    // A file a started program's standard output goes to, created or
    // emptied, instead of being captured ("/dev/full" for a full disk).
    std::string standardOutput;
};

// Whether this process can start children with an ordinary user's rights:
// either it is not the superuser, or the superuser may switch users here.
bool canRunUnprivileged();

// How a child ended and what it said.
struct ChildRun {
    int exitCode = -1;  // -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out;    // its standard output, or the answer of runStep
    std::string err;    // its standard error
    std::string describe() const;
};

// Runs `step` in a child under `limits`; the text it returns comes back as
// `out`. The child ends with _exit, so nothing of this process runs twice.
ChildRun runStep(const ChildLimits& limits, const std::function<std::string()>& step);

// Runs the program `argv[0]` with `argv` in a child under `limits`.
ChildRun runProgram(const ChildLimits& limits, const std::vector<std::string>& argv);

// Starts the program like runProgram, its output thrown away, and returns
// at once with its process id (-1 when it could not be started); the caller
// waits for it.
pid_t startProgram(const ChildLimits& limits, const std::vector<std::string>& argv);
