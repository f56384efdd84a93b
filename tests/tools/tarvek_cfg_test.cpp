// Runs the real tarvek-cfg program on small files named for their case and
// checks its exact output and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace tool_test;

// TARVEK_FIXTURES must be a string literal, since it is joined to "/cfg/" at compile time. The
// trailing slash lets tests append a bare file name.
const std::string kFixtures = TARVEK_FIXTURES "/cfg/";

// ---------------------------------------------------------------------------
// check
// ---------------------------------------------------------------------------

struct CheckCase {
    std::string fixture;
    // 0 when nothing would be lost, even with warnings (unowned_extra.cfg has four); 1 when a line
    // would be dropped or a value would change.
    int status;
    // Compared in order and in full, so one entry stands for exactly one output line.
    std::vector<std::string> findings;  // the lines before the summary
    std::string summary;                // the summary after "<path>: "
};

const std::vector<CheckCase> kCheckCases = {
    {"clean.cfg", 0, {}, "2 vehicles, 1 extra line; nothing would be dropped, no warnings"},
    {"dropped_standard.cfg",
     1,
     {"line 1: comment line dropped: Save writes only its own comments ('; standard lines the editor refuses')",
      "line 2: standard line dropped: nFlags 'ab12' is not 1 to 7 upper-case hex digits",
      "line 3: standard line dropped: TransmissionData.nDriveType 'f' is not F, R or 4; bABS '2' is not "
      "0 or 1; nFlags '10000000' is not 1 to 7 upper-case hex digits",
      "line 4: standard line dropped: identifier 'FIFTEENCHARSXYZ' is longer than 14 characters",
      "line 5: standard line dropped: Dimensions.z to nRearLights are missing (29 fields)",
      "line 6: standard line dropped: nFlags '12' is not 1 to 7 upper-case hex digits (as the line's "
      "last value it carries the line end); nFrontLights is missing; nRearLights is missing"},
     "0 vehicles, 0 extra lines; 6 lines would be dropped, no warnings"},
    {"dropped_boat.cfg",
     1,
     {"line 1: warning: vehicle 'SILTSKIFF' has the IS_BOAT flag but no boat line",
      "line 2: boat line dropped: Look_L_R_BehindCamHeight is missing"},
     "1 vehicle, 0 extra lines; 1 line would be dropped, 1 warning"},
    {"dropped_bike.cfg",
     1,
     {"line 1: warning: vehicle 'THORNBIKE' has the IS_BIKE flag but no bike line",
      "line 2: bike line dropped: identifier 'THORNBIKEWHEELS' is longer than 14 characters"},
     "1 vehicle, 0 extra lines; 1 line would be dropped, 1 warning"},
    {"dropped_flying.cfg",
     1,
     {"line 1: warning: vehicle 'DRAKEWING' has the IS_HELI or IS_PLANE flag but no flying line",
      "line 2: flying line dropped: YawStab to SpeedRes.z are missing (15 fields)"},
     "1 vehicle, 0 extra lines; 1 line would be dropped, 1 warning"},
    {"unowned_extra.cfg",
     0,
     {"line 1: warning: bike line 'ZIPPET' won't be linked: its vehicle's line 2 comes after it; "
      "move it below line 2",
      "line 2: warning: vehicle 'ZIPPET' has the IS_BIKE flag but no bike line",
      "line 3: warning: flying line 'NOSUCHPLANE' won't be linked: no standard line 'NOSUCHPLANE' "
      "comes before it; move it below its vehicle's line",
      "line 4: warning: boat line 'ESC\\x1BAPE' won't be linked: no standard line 'ESC\\x1BAPE' "
      "comes before it; move it below its vehicle's line"},
     "1 vehicle, 3 extra lines; nothing would be dropped, 4 warnings"},
    {"duplicate_identifier.cfg",
     1,
     {"line 2: comment line dropped: Save writes only its own comments ('; the same identifier twice more')",
      "line 3: warning: identifier 'TWIN' is already used on line 1; the editor opens only the first, "
      "so this one can't be edited",
      "line 4: warning: identifier 'TWIN' is already used on line 1; the editor opens only the first, "
      "so this one can't be edited"},
     "3 vehicles, 0 extra lines; 1 line would be dropped, 2 warnings"},
    {"replaced_extra.cfg",
     0,
     {"line 2: warning: boat line 'REEDRUNNER' can't be edited: its vehicle shows the boat values of line 3"},
     "1 vehicle, 2 extra lines; nothing would be dropped, 1 warning"},
    {"range_warning.cfg",
     1,
     {"line 1: warning: fMass 60000.5 is outside the documented range 1 to 50000",
      "line 1: warning: TransmissionData.nNumberOfGears 6 is outside the documented range 1 to 4",
      "line 1: warning: TransmissionData.fEngineAcceleration 0.05 is outside the documented range 0.1 to 10",
      "line 1: warning: nFrontLights 5 is outside 0 to 3, the values the editor's lists show",
      "line 2: comment line dropped: Save writes only its own comments ('; a boat uses its brake deceleration "
      "for...' (67 characters))",
      "line 3: warning: vehicle 'WAVECUTTER' has the IS_BOAT flag but no boat line"},
     "2 vehicles, 0 extra lines; 1 line would be dropped, 5 warnings"},
    {"long_line.cfg",
     1,
     {"line 2: comment line dropped: Save writes only its own comments ('; "
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (1022 characters))",
      "line 2, character 1023: the line is longer than 1022 characters; from here on it is "
      "read as a line of its own",
      "line 2, character 1023: standard line dropped: fMass to nRearLights are missing (32 fields)"},
     "1 vehicle, 0 extra lines; 1 line would be dropped, no warnings"},
    {"text_after_ctrl_z.cfg",
     1,
     {"line 2: a Ctrl-Z byte (0x1A) ends the file's text here; the 161 bytes after it are never read"},
     "1 vehicle, 0 extra lines; 1 line would be dropped, no warnings"},
    {"partial_numbers.cfg",
     1,
     {"line 1: fMass '14o0.0' is read only in part; Save writes 14.0",
      "line 1: Dimensions.x '3x.000' is read only in part; Save writes 3.00",
      "line 1: nPercentSubmerged '75.5' is read only in part; Save writes 75",
      "line 1: fTractionMultiplier '1,5' is read only in part; Save writes 1.00",
      "line 1: fSuspensionAntiDive 'abc' is not a number; Save writes 0.00",
      "line 2: Look_L_R_BehindCamHeight '1e' is read only in part; Save writes 1.000"},
     "2 vehicles, 1 extra line; nothing would be dropped, 6 values would change, no warnings"},
    {"kind_flags.cfg",
     0,
     {"line 1: warning: vehicle 'SKIFF' has the IS_BOAT flag but no boat line",
      "line 2: warning: vehicle 'RAFT' owns a boat line but lacks the IS_BOAT flag",
      "line 8: warning: vehicle 'SCOOT' has the IS_BIKE flag but no bike line"},
     "5 vehicles, 3 extra lines; nothing would be dropped, 3 warnings"},
    {"nul_byte.cfg",
     1,
     {"line 1, character 161: a NUL byte ends the line's text here; the rest of the line is ignored"},
     "1 vehicle, 0 extra lines; 1 line would be dropped, no warnings"},
};

// Runs the whole table in one test. The checks are EXPECTs, so a failing row doesn't hide the rows
// after it.
TEST(TarvekCfgCheck, ReportsEachCaseWithItsExitStatus) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.fixture);
        // The tool repeats the path as it was given, so the expected summary below is built from
        // this same string.
        const std::string path = kFixtures + c.fixture;
        ToolRun run = runTool({"check", path});
        // A copy, because the row is const and the summary has to be added as the last line.
        std::vector<std::string> expected = c.findings;
        expected.push_back(path + ": " + c.summary);
        // Comparing whole vectors also catches extra, missing and reordered lines.
        EXPECT_EQ(linesOf(run.out), expected);
        // Findings belong to the report on standard output; even a row with status 1 leaves
        // standard error empty.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, c.status);
    }
}

// The counts are fixed here, so adding or removing a vehicle or an extra line in the demo file
// means changing this text too.
TEST(TarvekCfgCheck, DemoFileLoadsWithoutLossOrWarning) {
    ToolRun run = runTool({"check", TARVEK_DEMO_FILE});
    EXPECT_EQ(linesOf(run.out),
              std::vector<std::string>{std::string(TARVEK_DEMO_FILE) +
                                       ": 20 vehicles, 6 extra lines; nothing would be dropped, no warnings"});
    EXPECT_EQ(run.status, 0);
}

// ---------------------------------------------------------------------------
// Usage and I/O errors
// ---------------------------------------------------------------------------

TEST(TarvekCfgErrors, MissingFileIsOneLineOnStandardError) {
    const std::string missing = kFixtures + "no_such_file.cfg";
    // The first list spells out its type because the loop takes its element type from it; the
    // second is a bare brace list and converts to that type.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", missing}, {"normalize", missing, "-"}}) {
        SCOPED_TRACE(args[0]);
        ToolRun run = runTool(args);
        // The match is exact up to the final newline, so a second message line would fail it. The
        // ending is the system's own text for a missing file.
        EXPECT_EQ(run.err, "tarvek-cfg: cannot open '" + missing + "': No such file or directory\n");
        EXPECT_EQ(run.out, "");
        // 2 means the command could not do its work, as opposed to 1, which reports losses found
        // in a file that was read.
        EXPECT_EQ(run.status, 2);
    }
}

TEST(TarvekCfgErrors, FullStandardOutputIsAnErrorNotSuccess) {
    struct FullCase {
        std::vector<std::string> args;
        std::string error;
    };
    // One row per command that writes to standard output; each error names what was being written.
    // The diff row uses two different files so that there are differences to print.
    const std::vector<FullCase> cases = {
        {{"check", kFixtures + "clean.cfg"},
         "tarvek-cfg: cannot write the report to standard output: No space left on device\n"},
        {{"normalize", kFixtures + "clean.cfg", "-"},
         "tarvek-cfg: cannot write the handling file to standard output: No space left on device\n"},
        {{"diff", kFixtures + "clean.cfg", kFixtures + "dropped_boat.cfg"},
         "tarvek-cfg: cannot write the differences to standard output: No space left on device\n"},
        {{"merge", kFixtures + "clean.cfg", kFixtures + "clean.cfg", kFixtures + "clean.cfg", "-o", "-"},
         "tarvek-cfg: cannot write the merged file to standard output: No space left on device\n"},
        {{"textconv", kFixtures + "clean.cfg"},
         "tarvek-cfg: cannot write the text to standard output: No space left on device\n"},
    };
    for (const FullCase& c : cases) {
        // Safe to index because each row here names a command; the usage table below has a row
        // with no arguments and traces by its message instead.
        SCOPED_TRACE(c.args[0]);
        // /dev/full is a Linux device on which writes fail with "No space left on device".
        // Buffered output may meet that failure only when it is flushed, so the tool has to check
        // its output to the very end to return 2 here.
        ToolRun run = runTool(c.args, "/dev/full");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.error);
    }
}

TEST(TarvekCfgErrors, UsageErrorsPrintUsageOnStandardError) {
    struct UsageCase {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // The file names need not exist: the wrong command or argument count is expected as the error,
    // not a failure to open x.cfg or a.cfg.
    const std::vector<UsageCase> cases = {
        {{}, "tarvek-cfg: no command given"},
        {{"frobnicate", "x.cfg"}, "tarvek-cfg: unknown command 'frobnicate'"},
        {{"check"}, "tarvek-cfg: check takes one file"},
        {{"check", "a.cfg", "b.cfg"}, "tarvek-cfg: check takes one file"},
        {{"normalize", "a.cfg"}, "tarvek-cfg: normalize takes two files, IN and OUT"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.firstLine);
        ToolRun run = runTool(c.args);
        std::vector<std::string> lines = linesOf(run.err);
        // Guards the two index accesses below. ASSERT leaves the whole test, so the remaining rows
        // are skipped if it fails.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.firstLine);
        // Only the first usage line is fixed; the lines after it can change without touching this
        // test.
        EXPECT_EQ(lines[1], "usage: tarvek-cfg normalize [--force] IN OUT");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, 2);
    }
}

TEST(TarvekCfgErrors, HelpExplainsBothCommandsOnStandardOutput) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        ToolRun run = runTool({flag});
        // Descriptions start at column 20. "  check FILE" takes 12 characters, so 8 spaces follow
        // it; "  normalize [--force] IN OUT" takes 28, so its description moves to the next line
        // behind 20 spaces.
        EXPECT_NE(run.out.find("  normalize [--force] IN OUT\n                    Read IN as the editor loads it"),
                  std::string::npos);
        EXPECT_NE(run.out.find("  check FILE        Before you save"), std::string::npos);
        // Help that was asked for goes to standard output with status 0, unlike the usage text
        // after an error, which goes to standard error with status 2.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

// ---------------------------------------------------------------------------
// normalize
// ---------------------------------------------------------------------------

TEST(TarvekCfgNormalize, StandardOutputGetsTheBytesOfTheFile) {
    ScratchFolder scratch;
    const std::string out = scratch / "out.cfg";
    // This fixture gives warnings but no losses, so both runs must return 0.
    ToolRun toFile = runTool({"normalize", kFixtures + "unowned_extra.cfg", out});
    ToolRun toStdout = runTool({"normalize", kFixtures + "unowned_extra.cfg", "-"});
    // Stops here on failure, since the file read below might not exist.
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(toStdout.out, readBytes(out));
    // The bike line that check reports as not linked is still written. The leading line end shows
    // that it starts a line of its own, and the spacing and tabs are part of the match.
    EXPECT_NE(toStdout.out.find("\r\n! ZIPPET         0.500\t0.750\t"), std::string::npos);
}

TEST(TarvekCfgNormalize, WritesCrLfLineEndsOnly) {
    ToolRun run = runTool({"normalize", kFixtures + "clean.cfg", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < run.out.size(); ++i) {
        if (run.out[i] != '\n') continue;
        ++lineEnds;
        // Testing i > 0 first matters: at i == 0 the unsigned i - 1 would wrap round and index far
        // outside the string.
        ASSERT_TRUE(i > 0 && run.out[i - 1] == '\r') << "LF without CR at byte " << i;
    }
    // Keeps the loop from passing on output with few or no line ends. The fixture holds two
    // vehicles and one extra line, so most of these lines are text that the tool adds.
    EXPECT_GT(lineEnds, 100u);
    // ";the end" is 8 characters and CR LF 2, hence 10: nothing may follow the end marker.
    EXPECT_EQ(run.out.substr(run.out.size() - 10), ";the end\r\n");
}

TEST(TarvekCfgNormalize, NormalizingTwiceGivesTheSameBytes) {
    ScratchFolder scratch;
    const std::string once = scratch / "once.cfg";
    const std::string twice = scratch / "twice.cfg";
    // Besides a clean file, these cover a vehicle with two boat lines and an identifier used three
    // times, where a second pass could choose or order lines differently.
    for (const char* fixture : {"clean.cfg", "replaced_extra.cfg", "duplicate_identifier.cfg"}) {
        SCOPED_TRACE(fixture);
        // Not a test for 0, because duplicate_identifier.cfg loses a comment line and returns 1
        // while still writing its output. Status 2 would mean there is no file to go on with.
        ASSERT_NE(runTool({"normalize", kFixtures + fixture, once}).status, 2);
        // Whatever the first pass had to leave out is gone by now, so the second must return 0.
        // Both scratch files are overwritten for each fixture.
        ASSERT_EQ(runTool({"normalize", once, twice}).status, 0) << "the normal form leaves nothing out";
        EXPECT_EQ(readBytes(twice), readBytes(once));
    }
}

// OUT is written all the same; one line says what was left out of IN.
TEST(TarvekCfgNormalize, LeftOutLinesGiveOneLineAndStatus1) {
    ScratchFolder scratch;
    const std::string out = scratch / "out.cfg";
    const std::string in = kFixtures + "dropped_standard.cfg";
    ToolRun run = runTool({"normalize", in, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarvek-cfg: normalize: 6 lines of " + in + " were left out (line 1 first); tarvek-cfg check " +
                           in + " lists them\n");
    EXPECT_EQ(run.out, "");
    // Writing to standard output must give the same status and bytes as writing to a file. The
    // comparison has to come before the partial_numbers run below, which overwrites out.
    ToolRun toStdout = runTool({"normalize", in, "-"});
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_EQ(toStdout.out, readBytes(out));
    // All six lines of this input are dropped and no vehicle remains, yet the file is still
    // written through to its end marker.
    EXPECT_NE(readBytes(out).find(";the end\r\n"), std::string::npos);

    // Losses in values have their own wording: no line is dropped here, but six numbers are read
    // only in part or not at all, and that also gives status 1.
    const std::string partial = kFixtures + "partial_numbers.cfg";
    ToolRun values = runTool({"normalize", partial, out});
    EXPECT_EQ(values.status, 1);
    EXPECT_EQ(values.err, "tarvek-cfg: normalize: 6 values of " + partial +
                              " were written differently, as read (line 1 first); tarvek-cfg check " + partial +
                              " lists them\n");
}

TEST(TarvekCfgErrors, VersionPrintsTheNameAndTheVersion) {
    ToolRun run = runTool({"--version"});
    // TARVEK_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    EXPECT_EQ(run.out, "tarvek-cfg " TARVEK_VERSION "\n");
    EXPECT_EQ(run.status, 0);
}

TEST(TarvekCfgNormalize, CanRewriteAFileInPlace) {
    ScratchFolder scratch;
    const std::string expected = scratch / "expected.cfg";
    const std::string inPlace = scratch / "in-place.cfg";
    // Works on a copy so that the fixture itself is never rewritten.
    fs::copy_file(kFixtures + "clean.cfg", inPlace);
    // The reference comes from a run where IN and OUT differ, so it can't be affected by
    // overwriting the input.
    ASSERT_EQ(runTool({"normalize", kFixtures + "clean.cfg", expected}).status, 0);
    // Passes only if IN has been read in full before OUT replaces it; emptying the file first
    // would lose the vehicles. No --force is needed, since clean.cfg loses nothing.
    ASSERT_EQ(runTool({"normalize", inPlace, inPlace}).status, 0);
    EXPECT_EQ(readBytes(inPlace), readBytes(expected));
}

// Over IN itself a loss is final: nothing is written without --force,
// whichever name or link OUT reaches IN through.
TEST(TarvekCfgNormalize, OverItselfALossIsRefusedUnlessForced) {
    ScratchFolder scratch;
    const std::string file = scratch / "handling.cfg";
    const std::string hardLink = scratch / "deployed.cfg";
    const std::string symbolicLink = scratch / "link.cfg";
    struct SameCase {
        const char* name;
        std::string fixture;
        std::string out;
        std::string loss;  // "" when nothing would be lost: written
    };
    // The message names IN as it was given, whichever name OUT uses, so this text serves all three
    // partial_numbers rows.
    const std::string partial = "6 values of " + file + " would be written differently, as read (line 1 first)";
    // Comparing path strings would catch only the first row. The dot row spells the same path
    // differently, the symbolic link has to be followed, and a hard link has a path of its own
    // that resolves to itself, so it shows up only by comparing the identity of the files.
    const std::vector<SameCase> cases = {
        {"the same name", "dropped_standard.cfg", file, "6 lines of " + file + " would be left out (line 1 first)"},
        {"a hard link", "partial_numbers.cfg", hardLink, partial},
        {"a symbolic link", "partial_numbers.cfg", symbolicLink, partial},
        {"through the folder's dot", "partial_numbers.cfg", scratch / "." / "handling.cfg", partial},
        {"a clean file is written in place", "clean.cfg", hardLink, ""},
    };
    for (const SameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts afresh, because the copy and link calls below throw if their target name
        // already exists. On the first row there is nothing to remove, and fs::remove then just
        // returns false.
        fs::remove(file);
        fs::remove(hardLink);
        fs::remove(symbolicLink);
        fs::copy_file(kFixtures + c.fixture, file);
        // The hard link needs an existing file, so it must come after the copy. From here the
        // three names lead to the same contents.
        fs::create_hard_link(file, hardLink);
        fs::create_symlink(file, symbolicLink);
        const std::string before = readBytes(file);
        ToolRun run = runTool({"normalize", file, c.out});
        if (c.loss.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            // The fixture is not in normal form, so changed bytes prove that a write took place.
            // It reads through c.out, the name that was written to, and makes no claim about the
            // other names.
            EXPECT_NE(readBytes(c.out), before) << "normalized";
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tarvek-cfg: normalize: OUT is IN itself, and " + c.loss +
                               "; nothing was written. tarvek-cfg check " + file +
                               " lists them; normalize --force writes anyway\n");
        // Read through IN's own name: after a refusal the original must be untouched.
        EXPECT_EQ(readBytes(file), before) << "byte for byte";

        // The same arguments plus --force, on the file the refusal left unchanged, so before is
        // still the right thing to compare with.
        ToolRun forced = runTool({"normalize", "--force", file, c.out});
        // --force permits the write but doesn't turn the loss into a success.
        EXPECT_EQ(forced.status, 1) << "still told what was lost";
        EXPECT_NE(readBytes(c.out), before) << "written";
    }
}

TEST(TarvekCfgNormalize, SaveFailureGivesTheReasonAndStatus2) {
    ScratchFolder scratch;
    // The parent folder is never created, so the input loads but the save must fail.
    const std::string out = scratch / "missing-folder" / "handling.cfg";
    ToolRun run = runTool({"normalize", kFixtures + "clean.cfg", out});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 can match only at the start, which makes this a "starts with" test.
    // The wording between this prefix and the system's reason is left open.
    EXPECT_EQ(run.err.rfind("tarvek-cfg: '" + out + "': ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
    EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
    // The failed save must not create the missing folder and file either.
    EXPECT_FALSE(fs::exists(out));
}

// Ties the demo file to the writer: a change in what normalize writes, or a hand edit that isn't
// in normal form, fails here until the two agree byte for byte.
TEST(TarvekCfgNormalize, DemoFileIsItsOwnNormalForm) {
    ToolRun run = runTool({"normalize", TARVEK_DEMO_FILE, "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, readBytes(TARVEK_DEMO_FILE));
}

}  // namespace
