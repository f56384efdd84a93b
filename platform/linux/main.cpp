// main.cpp - the process entry of a program built on the layer: calls the
// program's WinMain as Windows would, and exits with what it returns.
//
// Kept in its own library (win32api_main) so that only programs link it;
// test programs bring their own main.
#include "windows_api.h"

#include <string>

namespace {

// The command line without the program's name, arguments separated by one
// space, as WinMain's lpCmdLine has it.
std::string commandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

constexpr int kShowDefault = 10;  // SW_SHOWDEFAULT

}  // namespace

int main(int argc, char** argv) {
    std::string line = commandLine(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), kShowDefault);
}
