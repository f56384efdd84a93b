// hold_file.cpp - holds a file open without sharing it, as another program
// can on Windows, until a second file appears. The Windows stages use it to
// start the editor on a handling file it can't read.
//
// Usage: hold_file FILE RELEASE
// Prints "held" once FILE is open, then waits (at most two minutes) until a
// file RELEASE exists, closes FILE and ends with 0; 1 when FILE can't be
// opened, 2 on a usage error.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold_file FILE RELEASE\n");
        return 2;
    }
    // Share mode 0: no other open of the file succeeds while it is held.
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (int waited = 0; waited < 1200 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; ++waited) Sleep(100);
    CloseHandle(file);
    return 0;
}
