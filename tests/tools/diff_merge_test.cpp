// Runs tarvek-cfg diff and merge on small files built line by line, and
// checks what they print, their exit status and the merged file.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using namespace tool_test;

// Positions of the values of a standard line after the identifier.
constexpr int kMass = 1;
constexpr int kMaxVelocity = 13;
constexpr int kFlags = 30;

// A standard line: `id` and 32 ordinary values, some replaced by position.
std::string vehicle(const std::string& id, const std::map<int, std::string>& values = {}) {
    const std::vector<std::string> plain = {
        "1500.0", "2.00",  "4.50", "1.40",  "0.00", "0.00",  "-0.20", "75",   "1.00", "0.80",  "0.50",
        "4",      "160.00", "20.00", "R",   "P",    "8.00",  "0.50",  "0",    "30.00", "1.20", "0.10",
        "0.25",   "0.60",  "20000", "0.30", "-0.15", "0.50", "0.00",  "180",  "0",    "1"};
    std::string line = id;
    for (int i = 1; i <= 32; ++i) {
        auto replaced = values.find(i);
        line += (i == 1 ? " " : "\t") + (replaced != values.end() ? replaced->second : plain[i - 1]);
    }
    return line;
}

// A boat line: `id` and 14 values, the first one given.
std::string boat(const std::string& id, const std::string& thrustY = "0.650") {
    return "% " + id + " " + thrustY + " 0.300 0.100 0.200 0.400 0.500 1.000 0.010 0.020 0.030 0.040 0.050 0.060 1.500";
}

std::string fileOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// What our own Save writes for `lines`: what a merged file must equal.
std::string normalized(const ScratchFolder& scratch, const std::vector<std::string>& lines) {
    writeBytes(scratch / "expected-in.cfg", fileOf(lines));
    ToolRun run = runTool({"normalize", scratch / "expected-in.cfg", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

const std::string A = "ALDER";
const std::string B = "BRACKEN";
const std::string C = "CEDAR";

// ---------------------------------------------------------------------------
// merge
// ---------------------------------------------------------------------------

struct MergeCase {
    std::string name;
    std::vector<std::string> base, ours, theirs;
    std::string prefer;                  // "", "ours" or "theirs"
    int status;
    std::vector<std::string> conflicts;  // standard error before the summary
    std::vector<std::string> result;     // lines of OUT; empty: OUT untouched
};

const std::vector<MergeCase> kMergeCases = {
    {"each side tunes its own vehicle",
     {vehicle(A), vehicle(B)},
     {vehicle(A, {{kMass, "1700.0"}}), vehicle(B)},
     {vehicle(A), vehicle(B, {{kMaxVelocity, "175.00"}})},
     "", 0, {},
     {vehicle(A, {{kMass, "1700.0"}}), vehicle(B, {{kMaxVelocity, "175.00"}})}},
    {"the same change on both sides",
     {vehicle(A)}, {vehicle(A, {{kMass, "1700.0"}})}, {vehicle(A, {{kMass, "1700.0"}})},
     "", 0, {}, {vehicle(A, {{kMass, "1700.0"}})}},
    {"a change below the column's decimals is no change",
     {vehicle(A)}, {vehicle(A, {{kMass, "1700.0"}})}, {vehicle(A, {{kMass, "1500.04"}})},
     "", 0, {}, {vehicle(A, {{kMass, "1700.0"}})}},
    {"different changes to one value conflict and nothing is written",
     {vehicle(A)}, {vehicle(A, {{kMass, "1700.0"}})}, {vehicle(A, {{kMass, "1650.0"}})},
     "", 1, {"conflict: ALDER: fMass: base 1500.0, ours 1700.0, theirs 1650.0"}, {}},
    {"--prefer ours settles a conflict for ours",
     {vehicle(A)}, {vehicle(A, {{kMass, "1700.0"}})}, {vehicle(A, {{kMass, "1650.0"}, {kMaxVelocity, "175.00"}})},
     "ours", 0, {"conflict, settled for ours: ALDER: fMass: base 1500.0, ours 1700.0, theirs 1650.0"},
     {vehicle(A, {{kMass, "1700.0"}, {kMaxVelocity, "175.00"}})}},
    {"--prefer theirs settles a conflict for theirs",
     {vehicle(A)}, {vehicle(A, {{kMass, "1700.0"}})}, {vehicle(A, {{kMass, "1650.0"}})},
     "theirs", 0, {"conflict, settled for theirs: ALDER: fMass: base 1500.0, ours 1700.0, theirs 1650.0"},
     {vehicle(A, {{kMass, "1650.0"}})}},
    {"flags merge bit by bit",
     {vehicle(A, {{kFlags, "180"}})}, {vehicle(A, {{kFlags, "181"}})}, {vehicle(A, {{kFlags, "2100"}})},
     "", 0, {}, {vehicle(A, {{kFlags, "2101"}})}},
    {"vehicles added on one side: ours in place, theirs after ours in their order",
     {vehicle(A), vehicle(B)},
     {vehicle(A), vehicle(C), vehicle(B)},
     {vehicle(A), vehicle(B), vehicle("DOGWOOD"), vehicle("ELM")},
     "", 0, {},
     {vehicle(A), vehicle(C), vehicle(B), vehicle("DOGWOOD"), vehicle("ELM")}},
    {"an extra line added on one side",
     {vehicle(A), vehicle(B)}, {vehicle(A, {{kMass, "1700.0"}}), vehicle(B)}, {vehicle(A), vehicle(B), boat(B)},
     "", 0, {}, {vehicle(A, {{kMass, "1700.0"}}), vehicle(B), boat(B)}},
    {"a vehicle that becomes a boat on one side and is tuned on the other",
     {vehicle(A, {{kFlags, "0"}})},
     {vehicle(A, {{kFlags, "80000"}}), boat(A)},
     {vehicle(A, {{kFlags, "0"}, {kMass, "1700.0"}})},
     "", 0, {}, {vehicle(A, {{kFlags, "80000"}, {kMass, "1700.0"}}), boat(A)}},
    {"removed on one side and untouched on the other",
     {vehicle(A), vehicle(B), boat(B)}, {vehicle(A), vehicle(B), boat(B)}, {vehicle(A)},
     "", 0, {}, {vehicle(A)}},
    {"removed in theirs and changed in ours conflict",
     {vehicle(A), vehicle(B)}, {vehicle(A), vehicle(B, {{kMass, "1700.0"}})}, {vehicle(A)},
     "", 1, {"conflict: BRACKEN: removed in theirs, changed in ours (fMass 1500.0 -> 1700.0)"}, {}},
    {"removed in ours and changed in theirs, settled for theirs",
     {vehicle(A), vehicle(B)}, {vehicle(A)}, {vehicle(A), vehicle(B, {{kMass, "1700.0"}})},
     "theirs", 0, {"conflict, settled for theirs: BRACKEN: removed in ours, changed in theirs (fMass 1500.0 -> 1700.0)"},
     {vehicle(A), vehicle(B, {{kMass, "1700.0"}})}},
    {"an extra line changed on both sides conflicts",
     {vehicle(A), boat(A)}, {vehicle(A), boat(A, "0.700")}, {vehicle(A), boat(A, "0.800")},
     "", 1, {"conflict: ALDER boat line: ThrustY: base 0.650, ours 0.700, theirs 0.800"}, {}},
    {"added on both sides alike, and differently",
     {vehicle(A)}, {vehicle(A), vehicle(B), vehicle(C, {{kMass, "1700.0"}})},
     {vehicle(A), vehicle(B), vehicle(C, {{kMass, "1650.0"}})},
     "", 1, {"conflict: CEDAR: fMass: added on both sides, ours 1700.0, theirs 1650.0"}, {}},
    {"a line the editor would leave out of ours can't be merged",
     {vehicle(A)}, {vehicle(A), vehicle(B, {{kFlags, "ab12"}})}, {vehicle(A, {{kMass, "1700.0"}})},
     "", 1,
     {"conflict: ours line 2 can't be merged: standard line dropped: nFlags 'ab12' is not 1 to 7 upper-case "
      "hex digits"},
     {}},
};

TEST(TarvekCfgMerge, EachRuleOnceWithItsConflictsAndResult) {
    for (const MergeCase& c : kMergeCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        writeBytes(scratch / "base.cfg", fileOf(c.base));
        writeBytes(scratch / "ours.cfg", fileOf(c.ours));
        writeBytes(scratch / "theirs.cfg", fileOf(c.theirs));
        writeBytes(scratch / "out.cfg", "untouched");
        std::vector<std::string> args = {"merge", scratch / "base.cfg", scratch / "ours.cfg", scratch / "theirs.cfg",
                                         "-o", scratch / "out.cfg"};
        if (!c.prefer.empty()) args.insert(args.end(), {"--prefer", c.prefer});
        ToolRun run = runTool(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        std::vector<std::string> errLines = linesOf(run.err);
        if (c.status == 1) {
            ASSERT_EQ(errLines.size(), c.conflicts.size() + 1) << run.err;
            EXPECT_EQ(errLines.back().rfind("tarvek-cfg: merge: " + std::to_string(c.conflicts.size()) + " conflict", 0),
                      0u);
            errLines.pop_back();
        }
        EXPECT_EQ(errLines, c.conflicts);
        std::string expected = c.result.empty() ? "untouched" : normalized(scratch, c.result);
        EXPECT_EQ(readBytes(scratch / "out.cfg"), expected);
    }
}

TEST(TarvekCfgMerge, ErrorsWriteNothing) {
    ScratchFolder scratch;
    const std::string good = scratch / "good.cfg";
    const std::string notHandling = scratch / "notes.txt";
    const std::string out = scratch / "out.cfg";
    writeBytes(good, fileOf({vehicle(A)}));
    writeBytes(notHandling, "Shopping list\r\nbread\r\nmilk\r\n");
    struct ErrorCase {
        std::vector<std::string> args;
        std::string firstLine;
    };
    const std::vector<ErrorCase> cases = {
        {{"merge", good, good, scratch / "missing.cfg", "-o", out},
         "tarvek-cfg: cannot open '" + std::string(scratch / "missing.cfg") +
             "': No such file or directory; nothing was written"},
        {{"merge", good, notHandling, good, "-o", out},
         "tarvek-cfg: '" + notHandling + "' is not a handling file: none of its 3 data lines can be read as a "
                                         "vehicle; tarvek-cfg check '" + notHandling + "' says why; nothing was written"},
        {{"merge", good, good, good}, "tarvek-cfg: merge needs -o OUT, the file to write the result to"},
        {{"merge", good, good, "-o", out}, "tarvek-cfg: merge takes three files, BASE OURS THEIRS, and -o OUT"},
        {{"merge", good, good, good, "-o", out, "--prefer", "mine"},
         "tarvek-cfg: --prefer takes ours or theirs, not 'mine'"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.firstLine);
        writeBytes(out, "untouched");
        ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 2);
        ASSERT_FALSE(linesOf(run.err).empty());
        EXPECT_EQ(linesOf(run.err)[0], c.firstLine);
        EXPECT_EQ(readBytes(out), "untouched");
    }
}

// ---------------------------------------------------------------------------
// diff
// ---------------------------------------------------------------------------

struct DiffCase {
    std::string name;
    std::vector<std::string> old, now;
    int status;
    std::vector<std::string> report;
};

const std::vector<DiffCase> kDiffCases = {
    {"identical files", {vehicle(A), boat(A)}, {vehicle(A), boat(A)}, 0, {}},
    {"only below the column's decimals", {vehicle(A)}, {vehicle(A, {{kMass, "1500.04"}})}, 0, {}},
    {"values, flags by name, extra lines, added and removed, in the order of NEW",
     {vehicle(A), vehicle(B), vehicle(C), boat(C)},
     {vehicle(C, {{kMass, "1700.0"}, {kMaxVelocity, "175.00"}, {kFlags, "2101"}}), boat(C, "0.700"), vehicle(A),
      vehicle("NEWCAR")},
     1,
     {"CEDAR: fMass 1500.0 -> 1700.0; TransmissionData.fMaxVelocity 160.00 -> 175.00",
      "CEDAR: nFlags 180 -> 2101 (+1G_BOOST +HAS_NO_ROOF -IS_LOW)", "CEDAR boat line: ThrustY 0.650 -> 0.700",
      "+ NEWCAR (added, line 4)", "- BRACKEN (removed)"}},
    {"a vehicle that becomes a boat",
     {vehicle(A, {{kFlags, "0"}})}, {vehicle(A, {{kFlags, "80000"}}), boat(A)}, 1,
     {"ALDER: nFlags 0 -> 80000 (+IS_BOAT)", "+ ALDER boat line (added, line 2)"}},
    {"a repeated identifier: the first is compared, the others are said to be not",
     {vehicle(A), vehicle(A, {{kMass, "900.0"}})}, {vehicle(A), vehicle(A, {{kMass, "900.0"}})}, 0,
     {"ALDER: old line 2 was not compared: an earlier line has the same identifier, and the editor opens only "
      "the first",
      "ALDER: new line 2 was not compared: an earlier line has the same identifier, and the editor opens only "
      "the first"}},
    {"lines the editor leaves out are reported, not compared",
     {vehicle(A)}, {vehicle(A), vehicle(B, {{kFlags, "ab12"}})}, 1,
     {"new line 2 was not compared: standard line dropped: nFlags 'ab12' is not 1 to 7 upper-case hex digits"}},
    {"the same comment of the modder's in both: listed, and no change",
     {"; my mod v3", vehicle(A)}, {"; my mod v3", vehicle(A)}, 0,
     {"old line 1 was not compared: comment line dropped: Save writes only its own comments ('; my mod v3')",
      "new line 1 was not compared: comment line dropped: Save writes only its own comments ('; my mod v3')"}},
    {"vehicles moved, removed, and a repeat where the first one was: each compared with OLD's first",
     {vehicle("ROWAN"), vehicle(A), vehicle(B), vehicle(A, {{kMass, "900.0"}}), vehicle(C)},
     {vehicle(B, {{kMass, "1600.0"}}), vehicle(A, {{kMass, "1700.0"}}), vehicle(C)},
     1,
     {"BRACKEN: fMass 1500.0 -> 1600.0", "ALDER: fMass 1500.0 -> 1700.0", "- ROWAN (removed)",
      "ALDER: old line 4 was not compared: an earlier line has the same identifier, and the editor opens only "
      "the first"}},
    {"from an empty file", {}, {vehicle(A), boat(A)}, 1, {"+ ALDER (added, line 1)", "+ ALDER boat line (added, line 2)"}},
};

TEST(TarvekCfgDiff, EachCaseWithItsReportAndStatus) {
    for (const DiffCase& c : kDiffCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        writeBytes(scratch / "old.cfg", fileOf(c.old));
        writeBytes(scratch / "new.cfg", fileOf(c.now));
        ToolRun run = runTool({"diff", scratch / "old.cfg", scratch / "new.cfg"});
        EXPECT_EQ(linesOf(run.out), c.report);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, c.status);
    }
}

TEST(TarvekCfgDiff, JsonLinesSayTheSame) {
    ScratchFolder scratch;
    writeBytes(scratch / "old.cfg", fileOf({vehicle(A), vehicle(B)}));
    writeBytes(scratch / "new.cfg",
               fileOf({vehicle(A, {{kMass, "1700.0"}, {kFlags, "2101"}}), boat(A, "0.700"), vehicle("Z\x01\xE9\"")}));
    ToolRun run = runTool({"diff", "--json", scratch / "old.cfg", scratch / "new.cfg"});
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{
                  R"({"vehicle":"ALDER","line":"standard","change":"value","field":"fMass","old":"1500.0","new":"1700.0"})",
                  R"({"vehicle":"ALDER","line":"standard","change":"value","field":"nFlags","old":"180","new":"2101","set":["1G_BOOST","HAS_NO_ROOF"],"cleared":["IS_LOW"]})",
                  R"({"vehicle":"ALDER","line":"boat","change":"added","at":2})",
                  R"({"vehicle":"Z\u0001\u00E9\"","line":"standard","change":"added","at":3})",
                  R"({"vehicle":"BRACKEN","line":"standard","change":"removed"})",
              }));
    EXPECT_EQ(run.status, 1);
}

TEST(TarvekCfgDiff, GitExternalDiffFormReportsChangesWithStatus0) {
    ScratchFolder scratch;
    writeBytes(scratch / "old.cfg", fileOf({vehicle(A)}));
    writeBytes(scratch / "new.cfg", fileOf({vehicle(A, {{kMass, "1700.0"}})}));
    ToolRun run = runTool({"diff", "data/handling.cfg", scratch / "old.cfg", "1111111", "100644", scratch / "new.cfg",
                           "2222222", "100644"});
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{"tarvek-cfg diff data/handling.cfg", "ALDER: fMass 1500.0 -> 1700.0"}));
    EXPECT_EQ(run.status, 0);
}

TEST(TarvekCfgDiff, ErrorsAreStatus2) {
    ScratchFolder scratch;
    const std::string good = scratch / "good.cfg";
    const std::string notHandling = scratch / "notes.txt";
    writeBytes(good, fileOf({vehicle(A)}));
    writeBytes(notHandling, "just some words\r\n");
    struct ErrorCase {
        std::vector<std::string> args;
        std::string firstLine;
    };
    const std::vector<ErrorCase> cases = {
        {{"diff", good, scratch / "missing.cfg"},
         "tarvek-cfg: cannot open '" + std::string(scratch / "missing.cfg") + "': No such file or directory"},
        {{"diff", notHandling, good},
         "tarvek-cfg: '" + notHandling + "' is not a handling file: none of its 1 data line can be read as a "
                                         "vehicle; tarvek-cfg check '" + notHandling + "' says why"},
        {{"diff", good}, "tarvek-cfg: diff takes two files, OLD and NEW (or the seven arguments git gives an "
                         "external diff)"},
        {{"diff", "--color", good, good}, "tarvek-cfg: diff has no option '--color'"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.firstLine);
        ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(linesOf(run.err).empty());
        EXPECT_EQ(linesOf(run.err)[0], c.firstLine);
    }
}

}  // namespace
