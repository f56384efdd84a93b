#include "bad_inputs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "file_tree.h"

namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;

// A fixed pseudo-random sequence (splitmix64), the same on every run and
// quick to make even in an unoptimised sanitizer build.
std::string randomBytes(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    char* out = bytes.data();
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::memcpy(out + i, &z, std::min<std::size_t>(8, size - i));
    }
    return bytes;
}

std::string nulLines() {
    std::string line(100, '\0');
    line += '\n';
    std::string text;
    for (int i = 0; i < 1000; ++i) text += line;
    text += kVehicleLine;
    for (int i = 0; i < 1000; ++i) text += line;
    std::string junkAfterNul(kVehicleLine.substr(0, kVehicleLine.size() - 1));
    junkAfterNul.replace(0, 9, "NULTAILED");
    return text + junkAfterNul + std::string("\0\0junk after the NUL bytes\n", 27);
}

}  // namespace

void makeBadInput(const fs::path& path) {
    std::string name = path.filename().string();
    if (name == "random-50MB.bin") {
        writeBytes(path, randomBytes(50 * kMegabyte, 20240501));
    } else if (name == "random-50MB-no-ctrl-z.bin") {
        // Without 0x1A the reader goes through all 50 MB instead of stopping
        // at the first Ctrl-Z, a few hundred bytes in.
        std::string bytes = randomBytes(50 * kMegabyte, 20240501);
        for (char* c = bytes.data(); (c = static_cast<char*>(std::memchr(c, 0x1A, bytes.data() + bytes.size() - c)));)
            *c = 0x1B;
        writeBytes(path, bytes);
    } else if (name == "one-10MB-line.cfg") {
        writeBytes(path, std::string(10 * kMegabyte, 'A') + "\n");
    } else if (name == "nul-lines.cfg") {
        writeBytes(path, nulLines());
    } else if (name == "vehicle.cfg") {
        writeBytes(path, std::string(kVehicleLine));
    } else if (name == "a-folder") {
        fs::create_directory(path);
    }
}

