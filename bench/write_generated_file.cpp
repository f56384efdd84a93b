// write_generated_file - writes a generated handling file of about LINES
// lines, its identifiers out of order, for the whole-process benchmarks.
// Usage: write_generated_file LINES PATH
#include "generated_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: write_generated_file LINES PATH\n");
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << generatedFileBytes(vehiclesForLines(std::atoi(argv[1])), true);
    out.close();
    if (!out) {
        std::fprintf(stderr, "write_generated_file: could not write %s: check the folder exists and is writable\n", argv[2]);
        return 1;
    }
    return 0;
}
