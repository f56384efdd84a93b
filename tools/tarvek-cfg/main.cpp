// main.cpp - tarvek-cfg, the command-line companion of the Tarvek editor:
// reads and rewrites handling files exactly as the editor does.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace {

constexpr std::string_view kUsage =
    "usage: tarvek-cfg normalize IN OUT\n"
    "       tarvek-cfg check FILE\n"
    "       tarvek-cfg diff [--json] OLD NEW\n"
    "       tarvek-cfg merge BASE OURS THEIRS -o OUT [--prefer ours|theirs]\n"
    "       tarvek-cfg --help | --version\n";

constexpr std::string_view kHelp =
    "Reads and rewrites the vehicle handling file of Corvale (data\\handling.cfg)\n"
    "exactly as the Tarvek editor does, without a window.\n"
    "\n"
    "  normalize IN OUT  Read IN as the editor loads it and write what the\n"
    "                    editor's Save writes (CR LF line ends) to OUT; OUT may\n"
    "                    be IN itself, '-' writes to standard output. OUT is\n"
    "                    replaced only once the whole text has been written.\n"
    "                    When that text leaves lines of IN out, OUT is written\n"
    "                    all the same, one line on standard error says how\n"
    "                    many, and the exit status is 1.\n"
    "  check FILE        Before you save, list every line of FILE that the\n"
    "                    editor's Save would leave out, and why: refused lines\n"
    "                    with each failed field, text after a Ctrl-Z byte or a\n"
    "                    NUL byte, lines longer than 1022 characters, and\n"
    "                    comment lines that are not the editor's own. As\n"
    "                    warnings: boat, bike and flying lines that no vehicle\n"
    "                    owns or that a later line replaces, identifiers used by\n"
    "                    more than one vehicle, values outside the ranges the\n"
    "                    file's comments document, numbers read only in part\n"
    "                    ('14o0.0' is read as 14), and IS_BOAT, IS_BIKE,\n"
    "                    IS_HELI or IS_PLANE flags that don't match the extra\n"
    "                    line the vehicle owns.\n"
    "  diff OLD NEW      What changed from OLD to NEW, as the editor loads them:\n"
    "                    vehicle by vehicle in the order of NEW, each value by\n"
    "                    its column's name and as the file writes it, flags by\n"
    "                    name, added and removed vehicles and extra lines.\n"
    "                    --json: the same as one JSON object per line. Also\n"
    "                    takes the seven arguments git gives an external diff.\n"
    "  merge BASE OURS THEIRS -o OUT [--prefer ours|theirs]\n"
    "                    Merge two versions of BASE vehicle by vehicle and\n"
    "                    value by value (flags bit by bit) and save the result\n"
    "                    to OUT. Values changed on both sides to different\n"
    "                    values, and lines removed on one side but changed on\n"
    "                    the other, are conflicts: they are listed on standard\n"
    "                    error and OUT is not written, unless --prefer says\n"
    "                    which side takes every conflict.\n"
    "  --version         Print the program's name and version.\n"
    "\n"
    "Exit status: 0 done: nothing of the file would be left out, diff found\n"
    "               no change, merge wrote OUT;\n"
    "             1 check found, or normalize left out, lines that the\n"
    "               editor's Save would leave out; diff found changes;\n"
    "               merge found conflicts (OUT not written);\n"
    "             2 usage error, or a file that can't be read or written.\n"
    "             diff in git's external diff form exits 0 on changes: git\n"
    "             takes any other status as a failure.\n";

// "/?" is how Windows programs are asked for help.
bool isHelp(std::string_view argument) {
#ifdef _WIN32
    if (argument == "/?") return true;
#endif
    return argument == "-h" || argument == "--help";
}

int runCommand(const std::vector<std::string>& args) {
    const std::string& command = args[0];
    if (command == "normalize") {
        if (args.size() != 3) return usageError("normalize takes two files, IN and OUT");
        return runNormalize(args[1], args[2]);
    }
    if (command == "check") {
        if (args.size() != 2) return usageError("check takes one file");
        return runCheck(args[1]);
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "diff") return runDiff(rest);
    if (command == "merge") return runMerge(rest);
    return usageError("unknown command '" + command + "'");
}

}  // namespace

int usageError(const std::string& message) {
    printError(message);
    std::cerr << kUsage;
    return kExitError;
}

void printError(const std::string& message) { std::cerr << "tarvek-cfg: " << message << '\n'; }

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command given");
    for (const std::string& argument : args) {
        if (isHelp(argument)) {
            std::cout << kUsage << '\n' << kHelp;
            return kExitClean;
        }
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "tarvek-cfg " TARVEK_VERSION "\n";
        return kExitClean;
    }
    return runCommand(args);
}
