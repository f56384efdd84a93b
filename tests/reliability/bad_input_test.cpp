// bad_input_test.cpp - tarvek-cfg given what a broken download or a wrong
// path gives it: a missing file, a folder, 50 MB of random bytes, one line
// of 10 MB, lines of NUL bytes. It must end with a clear message and the
// right status, never crash, and write nothing that was not asked for:
// `check` writes nothing at all, `normalize` only its OUT and only when it
// could read IN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "child_process.h"
#include "file_io.h"
#include "file_tree.h"
#include "reader.h"
#include "writer.h"

namespace {

constexpr std::string_view kVehicleLine =
    "TALLGRASS      1400.0\t2.00\t4.60\t1.50\t0.00\t0.00\t-0.10\t75\t1.00\t0.80\t0.50\t4\t150.00\t9.00\tR\tP\t8.00\t0.50\t0\t"
    "30.00\t1.20\t0.10\t0.00\t1.00\t18000\t0.30\t-0.15\t0.50\t0.00\t2001\t1\t1\n";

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

// Each input by its name; "absent.cfg" is never made.
void makeInput(const fs::path& path) {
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

struct BadInput {
    const char* name;
    const char* command;  // "check" or "normalize"
    const char* input;    // below the inputs folder; "absent.cfg" does not exist
    const char* output;   // normalize's OUT below the test's own folder
    int exitCode;
    const char* reason;   // what standard error must say; "" when it must be empty
    bool blamesOutput = false;  // the message names OUT rather than IN
    int vehicles = 0;           // vehicles a successful normalize keeps
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

const BadInput kBadInputs[] = {
    {"CheckMissingFile", "check", "absent.cfg", "", 2, "No such file or directory"},
    {"CheckFolder", "check", "a-folder", "", 2, "Is a directory"},
    {"CheckRandomBytes", "check", "random-50MB.bin", "", 1, ""},
    {"CheckRandomBytesWithoutCtrlZ", "check", "random-50MB-no-ctrl-z.bin", "", 1, ""},
    {"CheckOneLongLine", "check", "one-10MB-line.cfg", "", 1, ""},
    {"CheckNulLines", "check", "nul-lines.cfg", "", 0, ""},
    {"NormalizeMissingFile", "normalize", "absent.cfg", "out.cfg", 2, "No such file or directory"},
    {"NormalizeFolder", "normalize", "a-folder", "out.cfg", 2, "Is a directory"},
    {"NormalizeIntoAFolder", "normalize", "vehicle.cfg", "existing-folder", 2, "Is a directory", true},
    {"NormalizeRandomBytes", "normalize", "random-50MB.bin", "out.cfg", 0, ""},
    {"NormalizeRandomBytesWithoutCtrlZ", "normalize", "random-50MB-no-ctrl-z.bin", "out.cfg", 0, ""},
    {"NormalizeOneLongLine", "normalize", "one-10MB-line.cfg", "out.cfg", 0, ""},
    {"NormalizeNulLines", "normalize", "nul-lines.cfg", "out.cfg", 0, "", false, 2},
    {"NormalizeOneVehicle", "normalize", "vehicle.cfg", "out.cfg", 0, "", false, 1},
};

// Text a person reads: lines of printable characters and tabs, no NUL or
// other control byte.
bool isPlainText(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F;
    });
}

class BadInputs : public testing::TestWithParam<BadInput> {
protected:
    ScratchFolder inputs_{"tarvek-bad-input"};
    ScratchFolder work_{"tarvek-bad-input-run"};
};

TEST_P(BadInputs, ClearMessageNoCrashNothingUnaskedWritten) {
    const BadInput& row = GetParam();
    fs::create_directory(work_ / "existing-folder");
    fs::path input = inputs_.path() / row.input;
    makeInput(input);
    fs::path output = work_ / row.output;
    std::vector<std::string> argv{TARVEK_CFG, row.command, input.string()};
    if (std::string_view(row.command) == "normalize") argv.push_back(output.string());
    TreeSnapshot inputsBefore = snapshotOf(inputs_.path(), Contents::SizeAndTime);
    TreeSnapshot workBefore = snapshotOf(work_.path());

    ChildLimits limits;
    limits.unprivileged = false;
    limits.workingFolder = work_.path().string();  // a stray relative write would land here
    // Each of these runs takes a few seconds at most (under the sanitizers
    // too); a run still going after two minutes has hung.
    limits.hangGuardSeconds = 120;
    ChildRun run = runProgram(limits, argv);

    ASSERT_EQ(run.signal, 0) << run.describe();
    EXPECT_EQ(run.exitCode, row.exitCode) << run.describe();
    EXPECT_TRUE(isPlainText(run.out)) << "standard output holds control bytes";
    EXPECT_TRUE(isPlainText(run.err)) << "standard error holds control bytes";
    if (*row.reason == '\0') {
        EXPECT_EQ(run.err, "");
    } else {
        // One line: the program, the file and the system's reason.
        EXPECT_EQ(run.err.rfind("tarvek-cfg: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find((row.blamesOutput ? output : input).string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
    }
    if (std::string_view(row.command) == "check" && row.exitCode != 2) {
        // The summary names the file.
        EXPECT_NE(run.out.find(input.string() + ": "), std::string::npos) << run.out.substr(0, 2000);
    }

    EXPECT_EQ(differences(inputsBefore, snapshotOf(inputs_.path(), Contents::SizeAndTime)), "");
    TreeSnapshot workExpected = workBefore;
    if (std::string_view(row.command) == "normalize" && row.exitCode == 0) {
        // What the editor's Save writes: its own normal form, with the
        // vehicles that survive the input.
        HandlingSet written;
        ASSERT_TRUE(readHandlingFile(output.string(), written));
        EXPECT_EQ(written.records.size(), static_cast<std::size_t>(row.vehicles));
        workExpected[row.output] = TreeEntry{'f', newFileMode(), toCrLf(handlingFileText(written))};
    }
    EXPECT_EQ(differences(workExpected, snapshotOf(work_.path())), "");
}

std::string rowName(const testing::TestParamInfo<BadInput>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, BadInputs, testing::ValuesIn(kBadInputs), rowName);

}  // namespace
