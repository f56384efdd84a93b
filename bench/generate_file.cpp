// generate_file.cpp - writes the benchmarks' generated handling file to a
// path, for timing whole tarvek-cfg processes on it:
//   generate_file VEHICLES OUT [--tuned]
// --tuned writes a second version of it: every 100th vehicle heavier, every
// 1000th with one more flag, as a mod would change it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generated_file.h"
#include "writer.h"

namespace {

void tune(HandlingSet& set) {
    int index = 0;
    for (HandlingRecord& record : set.records) {
        if (index % 100 == 0) record.fMass += 100.0f;
        if (index % 1000 == 0) record.nFlags ^= 0x2000u;
        ++index;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--tuned") != 0) || argc > 4) {
        std::fputs("usage: generate_file VEHICLES OUT [--tuned]\n", stderr);
        return 2;
    }
    HandlingSet set;
    fillGeneratedSet(set, std::atoi(argv[1]));
    if (argc == 4) tune(set);
    std::string bytes = handlingFileBytes(set);
    std::FILE* out = std::fopen(argv[2], "wb");
    bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "generate_file: cannot write '%s'\n", argv[2]);
        return 2;
    }
    return 0;
}
