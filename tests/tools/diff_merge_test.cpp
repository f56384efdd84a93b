// Runs tarvek-cfg diff and merge on small files built line by line, and
// checks what they print, their exit status and the merged file.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "handling_lines.h"
#include "tool_run.h"

namespace {

using namespace tool_test;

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

// The writer's own line for a data line: what a vehicle changed on both
// sides is written as.
std::string writersLine(const std::string& line) {
    ScratchFolder scratch;
    std::string text = normalized(scratch, {line});
    std::string id = line.substr(0, line.find(' '));
    for (std::string written : linesOf(text)) {
        if (written.rfind(id + " ", 0) != 0) continue;
        if (!written.empty() && written.back() == '\r') written.pop_back();
        return written;
    }
    ADD_FAILURE() << "the writer wrote no line for " << line;
    return {};
}

std::string marker(const std::string& text) { return "; <<< tarvek-cfg merge conflict: " + text + " >>>"; }

struct MergeCase {
    std::string name;
    std::vector<std::string> base, ours, theirs;
    std::string prefer;                  // "", "ours" or "theirs"
    int status;
    std::vector<std::string> conflicts;  // standard error before the summary
    std::vector<std::string> result;     // lines of OUT, each with CR LF unless it ends in "\n"
};

// A line cut to its identifier and first 20 values: the reader refuses it.
std::string cut(const std::string& line) {
    std::size_t at = 0;
    for (int tokens = 0; tokens < 21; ++tokens) at = line.find_first_of(" \t", at + 1);
    return line.substr(0, at);
}

std::vector<MergeCase> mergeCases() {
    const std::string heavierA = vehicle(A, {{kMass, "1700.0"}});
    const std::string fasterA = vehicle(A, {{kMaxVelocity, "175.00"}});
    const std::string spacedB = "BRACKEN   " + vehicle(B).substr(B.size());  // the modder's own spacing
    const std::string note = "; my note: ALDER tuned for the hills";
    return {
        {"each side's change comes out byte for byte as that side wrote it; the rest as OURS has it",
         {note, vehicle(A), "", spacedB, vehicle(C)},
         {note, vehicle(A, {{kMass, "1,700.0"}}), "", spacedB, vehicle(C)},
         {note, vehicle(A), "", spacedB, vehicle(C, {{kMaxVelocity, "1.75e2"}})},
         "", 0, {},
         {note, vehicle(A, {{kMass, "1,700.0"}}), "", spacedB, vehicle(C, {{kMaxVelocity, "1.75e2"}})}},
        {"a line one side changed is carried even when the reader refuses it, whichever side is preferred",
         {vehicle(A), vehicle(B)}, {vehicle(A), vehicle(B)}, {vehicle(A), cut(vehicle(B))},
         "ours", 0, {}, {vehicle(A), cut(vehicle(B))}},
        {"different values of one vehicle changed on each side: the writer's line with both",
         {vehicle(A)}, {heavierA}, {fasterA},
         "", 0, {}, {writersLine(vehicle(A, {{kMass, "1700.0"}, {kMaxVelocity, "175.00"}}))}},
        {"a number read only in part is never written anew as what was read",
         {vehicle(A)}, {fasterA}, {vehicle(A, {{kMass, "1,650.0"}})},
         "", 1,
         {"conflict: ALDER fMass: theirs' '1,650.0' is read only in part, as 1.0; both sides changed the line, "
          "which can't be written anew without it"},
         {marker("ALDER fMass: theirs' '1,650.0' is read only in part, as 1.0; both sides changed the line, which "
                 "can't be written anew without it"),
          fasterA}},
        {"flags merge bit by bit",
         {vehicle(A, {{kFlags, "180"}})}, {vehicle(A, {{kFlags, "181"}})}, {vehicle(A, {{kFlags, "2100"}})},
         "", 0, {}, {writersLine(vehicle(A, {{kFlags, "2101"}}))}},
        {"the same change on both sides, and one below the column's decimals, are no conflict",
         {vehicle(A), vehicle(B)}, {heavierA, vehicle(B, {{kMass, "1500.04"}})}, {heavierA, vehicle(B)},
         "", 0, {}, {heavierA, vehicle(B, {{kMass, "1500.04"}})}},
        {"one value changed to different values: OURS' line under a marker",
         {vehicle(A), vehicle(B)}, {vehicle(A, {{kMass, "1700"}}), vehicle(B)},
         {vehicle(A, {{kMass, "1650.0"}}), vehicle(B, {{kMass, "900.0"}})},
         "", 1, {"conflict: ALDER fMass: base 1500.0, ours 1700, theirs 1650.0"},
         {marker("ALDER fMass: base 1500.0, ours 1700, theirs 1650.0"), vehicle(A, {{kMass, "1700"}}),
          vehicle(B, {{kMass, "900.0"}})}},
        {"a conflict and a change beside it in one vehicle: OURS' value, THEIRS' change, one marker each",
         {vehicle(A)}, {vehicle(A, {{kMass, "1700.0"}, {kFlags, "181"}})},
         {vehicle(A, {{kMass, "1650.0"}, {kMaxVelocity, "175.00"}, {kFlags, "80"}})},
         "", 1, {"conflict: ALDER fMass: base 1500.0, ours 1700.0, theirs 1650.0"},
         {marker("ALDER fMass: base 1500.0, ours 1700.0, theirs 1650.0"),
          writersLine(vehicle(A, {{kMass, "1700.0"}, {kMaxVelocity, "175.00"}, {kFlags, "81"}}))}},
        {"--prefer theirs settles a conflict for theirs, without a marker",
         {vehicle(A)}, {heavierA}, {vehicle(A, {{kMass, "1650.0"}})},
         "theirs", 0, {"conflict, settled for theirs: ALDER fMass: base 1500.0, ours 1700.0, theirs 1650.0"},
         {vehicle(A, {{kMass, "1650.0"}})}},
        {"lines added on one side come at their place; both adding at one place keeps both, OURS' first",
         {vehicle(A), vehicle(B)},
         {vehicle(A), "; ours' comment", vehicle(C), vehicle(B), boat(B)},
         {vehicle(A), vehicle("DOGWOOD"), vehicle(B), vehicle("ELM")},
         "", 0, {},
         {vehicle(A), "; ours' comment", vehicle(C), vehicle("DOGWOOD"), vehicle(B), boat(B), vehicle("ELM")}},
        {"lines removed on one side are removed, comments too",
         {vehicle(A), "; old remark", vehicle(B), boat(B)}, {vehicle(A), "; old remark", vehicle(B), boat(B)},
         {vehicle(A), vehicle(B)},
         "", 0, {}, {vehicle(A), vehicle(B)}},
        {"removed in theirs and changed in ours: kept under a marker",
         {vehicle(A), vehicle(B)}, {vehicle(A), vehicle(B, {{kMass, "1700.0"}})}, {vehicle(A)},
         "", 1, {"conflict: BRACKEN: removed in theirs, changed in ours"},
         {vehicle(A), marker("BRACKEN: removed in theirs, changed in ours"), vehicle(B, {{kMass, "1700.0"}})}},
        {"removed in ours and changed in theirs, settled for theirs",
         {vehicle(A), vehicle(B), vehicle(C)}, {vehicle(A), vehicle(C)},
         {vehicle(A), vehicle(B, {{kMass, "1700.0"}}), vehicle(C)},
         "theirs", 0, {"conflict, settled for theirs: BRACKEN: removed in ours, changed in theirs"},
         {vehicle(A), vehicle(B, {{kMass, "1700.0"}}), vehicle(C)}},
        {"changed differently on both sides where THEIRS' line is refused",
         {vehicle(A)}, {heavierA}, {cut(fasterA)},
         "", 1,
         {"conflict: ALDER: changed on both sides, and theirs' line 1 is refused by the reader, so its values "
          "can't be merged"},
         {marker("ALDER: changed on both sides, and theirs' line 1 is refused by the reader, so its values can't "
                 "be merged"),
          heavierA}},
        {"an extra line changed on both sides",
         {vehicle(A), boat(A)}, {vehicle(A), boat(A, "0.700")}, {vehicle(A), boat(A, "0.800")},
         "", 1, {"conflict: ALDER boat line ThrustY: base 0.650, ours 0.700, theirs 0.800"},
         {vehicle(A), marker("ALDER boat line ThrustY: base 0.650, ours 0.700, theirs 0.800"), boat(A, "0.700")}},
        {"the same vehicle added on both sides with different values",
         {vehicle(A)}, {vehicle(A), vehicle(C, {{kMass, "1700.0"}})}, {vehicle(A), vehicle(C, {{kMass, "1650.0"}})},
         "", 1, {"conflict: CEDAR fMass: added on both sides, ours 1700.0, theirs 1650.0"},
         {vehicle(A), marker("CEDAR fMass: added on both sides, ours 1700.0, theirs 1650.0"),
          vehicle(C, {{kMass, "1700.0"}})}},
        {"line ends stay as each side wrote them",
         {vehicle(A), vehicle(B)}, {vehicle(A) + "\n", vehicle(B) + "\n"}, {vehicle(A), vehicle(B, {{kMass, "900.0"}})},
         "", 0, {}, {vehicle(A) + "\n", vehicle(B, {{kMass, "900.0"}})}},
        {"NUL bytes, cp1252 names, lines of 5,000 characters and text after a Ctrl-Z are carried as bytes",
         {vehicle(A), std::string("; N\0L", 5), std::string(5000, 'x'), vehicle("CAF\xC9"), vehicle(B), "\x1A tail"},
         {heavierA, std::string("; N\0L", 5), std::string(5000, 'x'), vehicle("CAF\xC9"), vehicle(B), "\x1A tail"},
         {vehicle(A), std::string("; N\0L", 5), std::string(5000, 'y'), vehicle("CAF\xC9", {{kMass, "900.0"}}),
          vehicle(B), "\x1A tail, theirs"},
         "", 0, {},
         {heavierA, std::string("; N\0L", 5), std::string(5000, 'y'), vehicle("CAF\xC9", {{kMass, "900.0"}}),
          vehicle(B), "\x1A tail, theirs"}},
        {"a marker line already in the files is a line like any other",
         {marker("old"), vehicle(A)}, {marker("old"), heavierA}, {vehicle(A)},
         "", 0, {}, {heavierA}},
    };
}

TEST(TarvekCfgMerge, EachRuleByTheBytesOfOut) {
    for (const MergeCase& c : mergeCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        writeBytes(scratch / "base.cfg", bytesOf(c.base));
        writeBytes(scratch / "ours.cfg", bytesOf(c.ours));
        writeBytes(scratch / "theirs.cfg", bytesOf(c.theirs));
        std::vector<std::string> args = {"merge", scratch / "base.cfg", scratch / "ours.cfg", scratch / "theirs.cfg",
                                         "-o", scratch / "out.cfg", "--path", "data/handling.cfg"};
        if (!c.prefer.empty()) args.insert(args.end(), {"--prefer", c.prefer});
        ToolRun run = runTool(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        std::vector<std::string> errLines = linesOf(run.err);
        if (c.status == 1) {
            ASSERT_EQ(errLines.size(), c.conflicts.size() + 1) << run.err;
            EXPECT_EQ(errLines.back().rfind("tarvek-cfg: merge: " + std::to_string(c.conflicts.size()) +
                                                " conflict" + (c.conflicts.size() == 1 ? "" : "s") +
                                                " in 'data/handling.cfg', each marked by a line",
                                            0),
                      0u)
                << errLines.back();
            errLines.pop_back();
        }
        EXPECT_EQ(errLines, c.conflicts);
        EXPECT_EQ(readBytes(scratch / "out.cfg"), bytesOf(c.result));
    }
}

// git's case: OUT is OURS itself, replaced only by the whole merge; and the
// conflicts that check finds in it.
TEST(TarvekCfgMerge, OutMayBeOursAndCheckListsItsMarkers) {
    ScratchFolder scratch;
    writeBytes(scratch / "base.cfg", bytesOf({vehicle(A), vehicle(B)}));
    writeBytes(scratch / "ours.cfg", bytesOf({vehicle(A, {{kMass, "1700.0"}}), vehicle(B)}));
    writeBytes(scratch / "theirs.cfg", bytesOf({vehicle(A, {{kMass, "1650.0"}}), vehicle(B, {{kMass, "900.0"}})}));
    ToolRun run = runTool({"merge", scratch / "base.cfg", scratch / "ours.cfg", scratch / "theirs.cfg", "-o",
                           scratch / "ours.cfg"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string conflict = "ALDER fMass: base 1500.0, ours 1700.0, theirs 1650.0";
    EXPECT_EQ(readBytes(scratch / "ours.cfg"),
              bytesOf({marker(conflict), vehicle(A, {{kMass, "1700.0"}}), vehicle(B, {{kMass, "900.0"}})}));
    ToolRun check = runTool({"check", scratch / "ours.cfg"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("line 1: unresolved merge conflict: " + conflict + "\n"), std::string::npos) << check.out;
}

// Many conflicts: one marker each.
TEST(TarvekCfgMerge, TwentyThousandConflictsOneMarkerEach) {
    ScratchFolder scratch;
    std::vector<std::string> base, ours, theirs;
    for (int i = 0; i < 20000; ++i) {
        std::string id = "V" + std::to_string(i);
        base.push_back(vehicle(id));
        ours.push_back(vehicle(id, {{kMass, "1700.0"}}));
        theirs.push_back(vehicle(id, {{kMass, "1650.0"}}));
    }
    writeBytes(scratch / "base.cfg", bytesOf(base));
    writeBytes(scratch / "ours.cfg", bytesOf(ours));
    writeBytes(scratch / "theirs.cfg", bytesOf(theirs));
    ToolRun run = runTool({"merge", scratch / "base.cfg", scratch / "ours.cfg", scratch / "theirs.cfg", "-o",
                           scratch / "out.cfg"});
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> out = linesOf(readBytes(scratch / "out.cfg"));
    ASSERT_EQ(out.size(), 40000u);
    EXPECT_EQ(out[39998], marker("V19999 fMass: base 1500.0, ours 1700.0, theirs 1650.0") + "\r");
    EXPECT_EQ(out[39999], ours.back() + "\r");
}

TEST(TarvekCfgMerge, ErrorsWriteNothing) {
    ScratchFolder scratch;
    const std::string good = scratch / "good.cfg";
    const std::string out = scratch / "out.cfg";
    writeBytes(good, fileOf({vehicle(A)}));
    struct ErrorCase {
        std::vector<std::string> args;
        std::string firstLine;
    };
    const std::vector<ErrorCase> cases = {
        {{"merge", good, good, scratch / "missing.cfg", "-o", out},
         "tarvek-cfg: cannot read '" + std::string(scratch / "missing.cfg") +
             "': No such file or directory; nothing was written"},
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
    {"two values the file's comments name alike are told apart by their column letters",
     {vehicle(A), flying(A)}, {vehicle(A), flying(A, "0.7", "0.8")}, 1,
     {"ALDER flying line: SpeedRes.z (Q) 0.5 -> 0.7; SpeedRes.z (S) 0.5 -> 0.8"}},
    {"a vehicle whose line one file refuses is not compared, never removed or added",
     {vehicle(A), vehicle(B), vehicle(C, {{kFlags, "xyz"}})}, {vehicle(A), vehicle(B, {{kFlags, "ab12"}}), vehicle(C)}, 1,
     {"CEDAR: not compared (line 3 refused)", "BRACKEN: not compared (line 2 refused)",
      "old line 3 was not compared: standard line dropped: nFlags 'xyz' is not 1 to 7 upper-case hex digits",
      "new line 2 was not compared: standard line dropped: nFlags 'ab12' is not 1 to 7 upper-case hex digits"}},
    {"control bytes escaped, long text cut with its length",
     {vehicle(A)}, {vehicle(A), vehicle("Z\x1b[2J"), vehicle(std::string(478, 'Q'))}, 1,
     {"+ Z\\x1B[2J (added, line 2)",
      "new line 3 was not compared: standard line dropped: identifier '" + std::string(40, 'Q') +
          "...' (478 characters) is longer than 14 characters"}},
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

    // A file it can't compare is said on standard error, and git goes on.
    writeBytes(scratch / "notes.txt", "just some words\r\n");
    run = runTool({"diff", "data/handling.cfg", scratch / "old.cfg", "1111111", "100644", scratch / "notes.txt",
                   "2222222", "100644"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is not a handling file"), std::string::npos) << run.err;
}

// ---------------------------------------------------------------------------
// textconv
// ---------------------------------------------------------------------------

TEST(TarvekCfgTextconv, ValuesByNameEveryOtherLineAsItIs) {
    ScratchFolder scratch;
    writeBytes(scratch / "handling.cfg", fileOf({"; my note", vehicle(A, {{kMass, "1,700.0"}}), boat(A), cut(vehicle(B))}));
    ToolRun run = runTool({"textconv", scratch / "handling.cfg"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 1u + 32 + 14 + 1) << run.out;
    EXPECT_EQ(lines[0], "; my note");
    EXPECT_EQ(lines[1], "ALDER fMass 1.0");  // what the editor reads of "1,700.0"
    EXPECT_EQ(lines[13], "ALDER TransmissionData.fMaxVelocity 160.00");
    EXPECT_EQ(lines[32], "ALDER nRearLights 1");
    EXPECT_EQ(lines[33], "ALDER boat ThrustY 0.650");
    EXPECT_EQ(lines[47], cut(vehicle(B)));
    EXPECT_EQ(run.err, "");

    // Any other file is shown as it is (CR LF read as one line end), with
    // status 0: git shows it as text.
    const std::string nul(1, '\0');
    const std::string other =
        "not a handling file\r\nbinary " + nul + "\x01 bytes\r\n" + std::string(3000, 'x') + "\x1A after Ctrl-Z";
    writeBytes(scratch / "notes.txt", other);
    run = runTool({"textconv", scratch / "notes.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "not a handling file\nbinary " + nul + "\x01 bytes\n" + std::string(3000, 'x') + "\x1A after Ctrl-Z");

    run = runTool({"textconv", scratch / "missing.cfg"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tarvek-cfg: cannot open '" + std::string(scratch / "missing.cfg") +
                           "': No such file or directory\n");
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
