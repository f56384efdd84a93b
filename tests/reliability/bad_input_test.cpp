// bad_input_test.cpp - tarvek-cfg given what a broken download or a wrong
// path gives it: a missing file, a folder, 50 MB of random bytes, one line
// of 10 MB, lines of NUL bytes. It must end with a clear message and the
// right status, never crash, and write nothing that was not asked for:
// `check` writes nothing at all, `normalize` only its OUT and only when it
// could read IN.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "bad_inputs.h"
#include "child_process.h"
#include "file_io.h"
#include "file_tree.h"
#include "reader.h"
#include "writer.h"

namespace {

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
    {"CheckFolder", "check", "a-folder", "", 2, "is a folder"},
    {"CheckRandomBytes", "check", "random-50MB.bin", "", 1, ""},
    {"CheckRandomBytesWithoutCtrlZ", "check", "random-50MB-no-ctrl-z.bin", "", 1, ""},
    {"CheckOneLongLine", "check", "one-10MB-line.cfg", "", 1, ""},
    {"CheckNulLines", "check", "nul-lines.cfg", "", 1, ""},
    {"NormalizeMissingFile", "normalize", "absent.cfg", "out.cfg", 2, "No such file or directory"},
    {"NormalizeFolder", "normalize", "a-folder", "out.cfg", 2, "is a folder"},
    {"NormalizeIntoAFolder", "normalize", "vehicle.cfg", "existing-folder", 2, "is a folder", true},
    {"NormalizeRandomBytes", "normalize", "random-50MB.bin", "out.cfg", 1, "were left out"},
    {"NormalizeRandomBytesWithoutCtrlZ", "normalize", "random-50MB-no-ctrl-z.bin", "out.cfg", 1, "were left out"},
    {"NormalizeOneLongLine", "normalize", "one-10MB-line.cfg", "out.cfg", 1, "1 line of"},
    {"NormalizeNulLines", "normalize", "nul-lines.cfg", "out.cfg", 1, "1 line of", false, 2},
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
    makeBadInput(input);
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
        // One line: the program, the file and the reason.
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
    if (std::string_view(row.command) == "normalize" && row.exitCode != 2) {
        // What the editor's Save writes: its own normal form, with the
        // vehicles that survive the input (also when lines were left out).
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
