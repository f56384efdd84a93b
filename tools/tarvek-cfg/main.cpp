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
    "       tarvek-cfg --help\n";

constexpr std::string_view kHelp =
    "Reads and rewrites the vehicle handling file of Corvale (data\\handling.cfg)\n"
    "exactly as the Tarvek editor does, without a window.\n"
    "\n"
    "  normalize IN OUT  Read IN as the editor loads it and write what the\n"
    "                    editor's Save writes (CR LF line ends) to OUT; OUT may\n"
    "                    be IN itself, '-' writes to standard output. OUT is\n"
    "                    replaced only once the whole text has been written.\n"
    "  check FILE        Before you save, list every line of FILE that the\n"
    "                    editor's Save would leave out, and why: refused lines\n"
    "                    with each failed field, text after a Ctrl-Z byte or a\n"
    "                    NUL byte, lines longer than 1022 characters, and\n"
    "                    comment lines that are not the editor's own. As\n"
    "                    warnings: boat, bike and flying lines that no vehicle\n"
    "                    owns or that a later line replaces, identifiers used by\n"
    "                    more than one vehicle, and values outside the ranges\n"
    "                    the file's comments document.\n"
    "\n"
    "Exit status: 0 done, and check found nothing that would be dropped;\n"
    "             1 check found lines that would be dropped;\n"
    "             2 usage error, or a file that can't be read or written.\n";

int usageError(const std::string& message) {
    printError(message);
    std::cerr << kUsage;
    return kExitError;
}

bool isHelp(std::string_view argument) { return argument == "-h" || argument == "--help"; }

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
    return usageError("unknown command '" + command + "'");
}

}  // namespace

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
    return runCommand(args);
}
