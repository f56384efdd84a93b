// save_probe - saves a file as the editor does and prints how it went, for
// the save's fault table (run with the fault injector) and its crash loop.
//
//   save_probe handling SOURCE TARGET   loads SOURCE as the editor loads a
//                                       handling file and saves it at TARGET
//   save_probe bytes SOURCE TARGET      saves SOURCE's bytes at TARGET as
//                                       they are
//
// Prints one "key=value" line each: status, refuser, inPlace (numbers),
// reason, error (the system's number), leftover, warning. Exit 0 when it could ask the save, 3 when not.
#include <cstdio>
#include <string>

#include "file_io.h"
#include "reader.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_probe handling|bytes SOURCE TARGET\n");
        return 3;
    }
    const std::string mode = argv[1];
    SaveResult result;
    if (mode == "handling") {
        HandlingSet set;
        if (!readHandlingFile(argv[2], set)) return 3;
        result = saveHandlingFile(argv[3], set);
    } else {
        std::string bytes;
        std::string reason;
        if (!readFileBytes(argv[2], bytes, reason)) return 3;
        result = saveFileSafely(argv[3], bytes);
    }
    std::printf("status=%d\nrefuser=%d\ninPlace=%d\nreason=%s\nerror=%d\nleftover=%s\nwarning=%s\n",
                static_cast<int>(result.status), static_cast<int>(result.refuser), result.inPlace ? 1 : 0,
                result.reason.c_str(), result.systemError, result.leftover.c_str(), result.warning.c_str());
    return 0;
}
