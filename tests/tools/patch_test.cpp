// Runs tarvek-cfg diff --patch and apply: patches made from two versions of
// a file, applied to a third, by the bytes of the result; and patches that
// are not whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handling_lines.h"
#include "tool_run.h"

namespace {

using namespace tool_test;

// The first three names are spelled out in the expected messages and in the hand-written patches
// below, so renaming one here means changing those texts as well.
const std::string A = "ALDER";
const std::string B = "BRACKEN";
const std::string C = "CEDAR";
const std::string D = "DOGWOOD";

// What the writer writes for one line: the text a patch adds a line as.
std::string writtenLine(const std::string& line) {
    // The line goes through normalize with "-" as its output, so the text comes from the tool
    // itself and the tests keep no second copy of the writer's number formats.
    ScratchFolder scratch;
    writeBytes(scratch / "in.cfg", bytesOf({line}));
    ToolRun run = runTool({"normalize", scratch / "in.cfg", "-"});
    // Each line is taken by copy because its CR may be cut off below.
    for (std::string written : linesOf(run.out)) {
        // Comment lines around the data are passed over, so the first data line is the answer.
        // Empty lines must go first, because back() on an empty string is undefined.
        if (written.empty() || written[0] == ';') continue;
        // bytesOf adds CR LF to what is returned here, so a CR left on would end the line in CR CR
        // LF.
        if (written.back() == '\r') written.pop_back();
        return written;
    }
    // ADD_FAILURE records the failure and lets the function go on to return a value; the ASSERT
    // macros can't be used in a function that returns one.
    ADD_FAILURE() << "the writer wrote no line for " << line << ": " << run.err;
    return {};
}

// The file's text with `prefix` taken out, so messages name files as a
// modder in the folder would.
std::string without(std::string text, const std::string& prefix) {
    // The search starts again from the front after each removal and ends when `prefix` is nowhere
    // in the text. `prefix` must not be empty: an empty string is found at 0 each time and the
    // loop would not end.
    for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
    return text;
}

// The patch diff --patch makes from OLD to NEW, saved as `name` in `scratch`.
std::string makePatch(const ScratchFolder& scratch, const std::string& name, const std::string& oldBytes,
                      const std::string& newBytes) {
    // Both versions are named after the patch, so several patches made in one folder keep their
    // own inputs.
    writeBytes(scratch / (name + ".old"), oldBytes);
    writeBytes(scratch / (name + ".new"), newBytes);
    ToolRun run = runTool({"diff", "--patch", scratch / (name + ".old"), scratch / (name + ".new")});
    // diff exits with 1 when the versions differ, so the two texts must differ; equal ones give 0
    // and fail here.
    EXPECT_EQ(run.status, 1) << run.err;
    // diff --patch names on standard error whatever it can't carry. Silence here means the patch
    // holds the whole difference, which the callers' expected results rest on.
    EXPECT_EQ(run.err, "");
    writeBytes(scratch / name, run.out);
    return scratch / name;
}

// ---------------------------------------------------------------------------
// apply, rule by rule
// ---------------------------------------------------------------------------

struct Mod {
    // Lines of the older and the newer version without line ends; bytesOf adds them.
    std::vector<std::string> old, now;
};

// The cases fill this struct by position, so a field that is added or moved must be added or moved
// in each entry of applyCases too.
struct ApplyCase {
    std::string name;
    std::vector<Mod> mods;  // each made into mod1.patch, mod2.patch, ... and applied in that order
    std::vector<std::string> file;
    bool force;
    // 0 when each change was applied or was already there, 1 when a conflict was found, with or
    // without --force.
    int status;
    // Compared as a whole list, so the order and the number of conflicts count too.
    std::vector<std::string> conflicts;  // standard error's "conflict: " lines, without that
    // With a conflict and no --force this is the same as `file`, since one conflict holds back the
    // other changes as well.
    std::vector<std::string> result;     // FILE afterwards
};

// The modder's own spacing after the identifier.
std::string spaced(const std::string& line) { return line.substr(0, line.find(' ')) + "    " + line.substr(line.find(' ') + 1); }

// Values are matched as numbers, not as text: 1500 in the file counts as the patch's 1500.0, both
// for a change and for a removal. Flags are hexadecimal and merge by bit: 180 -> 81 clears 100 and
// sets 1, so a file with 2180 ends at 2081 and keeps its 2000.
std::vector<ApplyCase> applyCases() {
    const Mod heavierA{{vehicle(A), vehicle(B)}, {vehicle(A, {{kMass, "1700.0"}}), vehicle(B)}};
    // The second change shows what a conflict on ALDER does to the rest: BRACKEN stays at 1500.0
    // without --force and becomes 900.0 with it.
    const Mod heavierALighterB{{vehicle(A), vehicle(B)},
                               {vehicle(A, {{kMass, "1700.0"}}), vehicle(B, {{kMass, "900.0"}})}};
    // The patch adds a line in the writer's form, so the expected bytes need that form and not the
    // spacing of vehicle().
    const std::string addedC = writtenLine(vehicle(C));
    const Mod addsC{{vehicle(A), vehicle(B), vehicle(D)}, {vehicle(A), vehicle(B), addedC, vehicle(D)}};
    const Mod removesB{{vehicle(A), vehicle(B), vehicle(C)}, {vehicle(A), vehicle(C)}};
    // The colon, hash, brackets and comma also occur in a patch's own lines, as in "ALDER: fMass"
    // or "(added)", so the name must not be split at them.
    const std::string odd = "A:B#(1),";
    // Four characters: Q, the control byte 07, a real backslash and an x. The last two look like
    // the start of an escape but belong to the name, and must come back as they are.
    const std::string control = "Q\x07\\x";
    return {
        {"a value at the patch's old text takes the new one in its own token: spacing, comments and the "
         "line's other text stay",
         {heavierA}, {"; my note", spaced(vehicle(A, {{kMass, "1500"}, {kMaxVelocity, "160,5"}})), vehicle(B)},
         false, 0, {}, {"; my note", spaced(vehicle(A, {{kMass, "1700.0"}, {kMaxVelocity, "160,5"}})), vehicle(B)}},
        {"a value already at the new text is left: a patch applied twice changes nothing more",
         {heavierA, heavierA}, {vehicle(A), vehicle(B)}, false, 0, {}, {vehicle(A, {{kMass, "1700.0"}}), vehicle(B)}},
        {"a value at neither text is a conflict, listed with the three texts; nothing is written",
         {heavierALighterB}, {vehicle(A, {{kMass, "1,600"}}), vehicle(B)}, false, 1,
         {"mod1.patch line 2: ALDER fMass: the patch changes 1500.0 to 1700.0, the file's line 1 has 1,600"},
         {vehicle(A, {{kMass, "1,600"}}), vehicle(B)}},
        {"--force applies every other change and keeps the file's own value",
         {heavierALighterB}, {vehicle(A, {{kMass, "1600.0"}}), vehicle(B)}, true, 1,
         {"mod1.patch line 2: ALDER fMass: the patch changes 1500.0 to 1700.0, the file's line 1 has 1600.0"},
         {vehicle(A, {{kMass, "1600.0"}}), vehicle(B, {{kMass, "900.0"}})}},
        {"flags change bit by bit: the file's other bits stay",
         {{{vehicle(A, {{kFlags, "180"}})}, {vehicle(A, {{kFlags, "81"}})}}}, {vehicle(A, {{kFlags, "2180"}})}, false,
         0, {}, {vehicle(A, {{kFlags, "2081"}})}},
        {"an added vehicle goes in where the newer file had it",
         {addsC}, {"; tuned", vehicle(A), vehicle(B), vehicle(D)}, false, 0, {},
         {"; tuned", vehicle(A), vehicle(B), addedC, vehicle(D)}},
        {"an added vehicle already there is left; with other values it is a conflict",
         {addsC, addsC}, {vehicle(A), vehicle(B), vehicle(C, {{kMass, "1650.0"}}), vehicle(D)}, true, 1,
         {"mod1.patch line 2: CEDAR: the patch adds it, but the file's line 3 has it already, with fMass 1500.0 "
          "in the patch, 1650.0 in the file",
          "mod2.patch line 2: CEDAR: the patch adds it, but the file's line 3 has it already, with fMass 1500.0 "
          "in the patch, 1650.0 in the file"},
         {vehicle(A), vehicle(B), vehicle(C, {{kMass, "1650.0"}}), vehicle(D)}},
        {"an added vehicle and its boat line: the boat line goes below the vehicle, among the boat lines",
         {{{vehicle(A), vehicle(B), boat(B)}, {vehicle(A), addedC, vehicle(B), writtenLine(boat(C)), boat(B)}}},
         {vehicle(A), vehicle(B), "; boats", boat(B)}, false, 0, {},
         {vehicle(A), addedC, vehicle(B), "; boats", writtenLine(boat(C)), boat(B)}},
        {"a removed vehicle goes where the file holds it as the patch removed it; one already gone is left",
         {removesB, removesB}, {vehicle(A), vehicle(B, {{kMass, "1500"}}), vehicle(C)}, false, 0, {},
         {vehicle(A), vehicle(C)}},
        {"a removed vehicle the file holds changed is a conflict",
         {removesB}, {vehicle(A), vehicle(B, {{kMass, "900.0"}}), vehicle(C)}, false, 1,
         {"mod1.patch line 2: BRACKEN: the patch removes it as it was, but the file's line 2 holds it changed: "
          "fMass 1500.0 in the patch, 900.0 in the file"},
         {vehicle(A), vehicle(B, {{kMass, "900.0"}}), vehicle(C)}},
        {"a change of a line the file does not have is a conflict",
         {{{vehicle(A), boat(A)}, {vehicle(A), boat(A, "0.700")}}}, {vehicle(A)}, false, 1,
         {"mod1.patch line 2: ALDER boat line ThrustY: the patch changes 0.650 to 0.700, but the file has no such "
          "line"},
         {vehicle(A)}},
        {"several patches one after another",
         {heavierA, {{vehicle(A, {{kMass, "1700.0"}})}, {vehicle(A, {{kMass, "1800.0"}})}}}, {vehicle(A), vehicle(B)},
         false, 0, {}, {vehicle(A, {{kMass, "1800.0"}}), vehicle(B)}},
        {"two patches that change different values of one vehicle combine",
         {heavierA, {{vehicle(A)}, {vehicle(A, {{kMaxVelocity, "175.00"}})}}}, {vehicle(A), vehicle(B)}, false, 0, {},
         {vehicle(A, {{kMass, "1700.0"}, {kMaxVelocity, "175.00"}}), vehicle(B)}},
        {"identifiers with a patch's own punctuation, a backslash and control bytes",
         {{{vehicle(odd)}, {vehicle(odd, {{kMass, "1700.0"}}), writtenLine(vehicle(control))}}}, {vehicle(odd)}, false,
         0, {}, {vehicle(odd, {{kMass, "1700.0"}}), writtenLine(vehicle(control))}},
    };
}

// Each case runs in its own folder: its mods become patches, its file is written, apply runs once
// with all the patches, and then the status, the conflicts and the file's bytes are compared.
TEST(TarvekCfgApply, EachRuleByTheBytesOfTheFile) {
    for (const ApplyCase& c : applyCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        // Patches come first in the order they are to be applied, then FILE as the last name.
        std::vector<std::string> args = {"apply"};
        // Numbering starts at 1, because the expected conflicts name mod1.patch and mod2.patch.
        for (std::size_t i = 0; i < c.mods.size(); ++i)
            args.push_back(makePatch(scratch, "mod" + std::to_string(i + 1) + ".patch", bytesOf(c.mods[i].old),
                                     bytesOf(c.mods[i].now)));
        args.push_back(scratch / "handling.cfg");
        if (c.force) args.push_back("--force");
        writeBytes(scratch / "handling.cfg", bytesOf(c.file));
        ToolRun run = runTool(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        std::vector<std::string> conflicts;
        for (const std::string& line : linesOf(without(run.err, scratch.path().string() + "/")))
            if (line.rfind(c.force ? "conflict, not applied: " : "conflict: ", 0) == 0)
                conflicts.push_back(line.substr(line.find(": ") + 2));
        EXPECT_EQ(conflicts, c.conflicts) << run.err;
        // Without -o, apply writes its result over FILE itself.
        EXPECT_EQ(readBytes(scratch / "handling.cfg"), bytesOf(c.result));
    }
}

// The messages around the conflicts, and OUT.
TEST(TarvekCfgApply, SaysWhatItDidAndWritesOutOnlyWhenWhole) {
    ScratchFolder scratch;
    const std::string patch = makePatch(scratch, "mod.patch", bytesOf({vehicle(A), vehicle(B)}),
                                        bytesOf({vehicle(A, {{kMass, "1700.0"}}), vehicle(B, {{kMass, "900.0"}})}));
    const std::string file = scratch / "handling.cfg";
    const std::string out = scratch / "out.cfg";
    // BRACKEN already has the patch's new mass, so of the two changes one is applied and one is
    // counted as already in.
    writeBytes(file, bytesOf({vehicle(A), vehicle(B, {{kMass, "900.0"}})}));
    ToolRun run = runTool({"apply", patch, file, "-o", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, patch + ": 1 change applied, 1 already in '" + file + "'\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(out), bytesOf({vehicle(A, {{kMass, "1700.0"}}), vehicle(B, {{kMass, "900.0"}})}));
    // With -o the result goes to OUT alone and FILE keeps its bytes.
    EXPECT_EQ(readBytes(file), bytesOf({vehicle(A), vehicle(B, {{kMass, "900.0"}})}));

    // Now ALDER's mass is neither 1500.0 nor 1700.0, which is a conflict, while BRACKEN's change
    // would still fit.
    writeBytes(file, bytesOf({vehicle(A, {{kMass, "1600.0"}}), vehicle(B)}));
    run = runTool({"apply", patch, file, "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(linesOf(run.err).back(), "tarvek-cfg: apply: 1 conflict, so nothing was written. Change the values in '" +
                                           file + "' by hand, or give --force to apply every other change");
    // OUT still holds the first run's result, so the refused run neither emptied nor rewrote it.
    EXPECT_EQ(readBytes(out), bytesOf({vehicle(A, {{kMass, "1700.0"}}), vehicle(B, {{kMass, "900.0"}})}));

    run = runTool({"apply", patch, file, "-o", "-"});
    EXPECT_EQ(run.status, 1);
    // Standard output follows the same rule as a file: a conflict without --force leaves it empty.
    EXPECT_EQ(run.out, "");
    run = runTool({"apply", patch, file, "-o", "-", "--force"});
    // The status stays 1 under --force, because ALDER's change was still left out.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, bytesOf({vehicle(A, {{kMass, "1600.0"}}), vehicle(B, {{kMass, "900.0"}})}));

    // A file that is no handling file takes no lines.
    const std::string picture = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, '\x07') + "\n";
    writeBytes(file, picture);
    run = runTool({"apply", patch, file});
    // 2 stands for input that apply refuses outright, apart from the 1 that conflicts give.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tarvek-cfg: '" + file + "' is not a handling file: none of its 1 data line can be read as a "
                       "vehicle; tarvek-cfg check '" + file + "' says why; nothing was written\n");
    EXPECT_EQ(readBytes(file), picture);

    // A vehicle removed while the file holds a boat line of it: the boat
    // line stays, and the modder hears of it.
    const std::string removal =
        makePatch(scratch, "removal.patch", bytesOf({vehicle(A), vehicle(B)}), bytesOf({vehicle(A)}));
    writeBytes(file, bytesOf({vehicle(A), vehicle(B), boat(B)}));
    run = runTool({"apply", removal, file});
    // The boat line left behind is only a note, not a conflict, so the status is 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "tarvek-cfg: note: BRACKEN boat line (line 3) stays without its vehicle, which " + removal +
                           " line 2 removed; tarvek-cfg check lists it\n");
    EXPECT_EQ(readBytes(file), bytesOf({vehicle(A), boat(B)}));
}

// ---------------------------------------------------------------------------
// Two mods of the demo game
// ---------------------------------------------------------------------------

// The demo's file with the line of `id` (of its standard or extra line,
// by its first characters) replaced, or removed when `line` is empty.
std::string withLine(std::string bytes, const std::string& start, const std::string& line) {
    // Searching with the CR LF in front matches `start` only at the beginning of a line, which
    // also means the file's first line can't be found.
    std::size_t at = bytes.find("\r\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    // Steps over that CR LF, which belongs to the line before and has to stay.
    at += 2;
    // The line's own CR LF is included, so an empty `line` takes the whole line out and leaves no
    // blank one.
    std::size_t end = bytes.find("\r\n", at) + 2;
    // `line` may hold several lines joined by CR LF. The callers add a vehicle that way, by
    // putting back the old line with the new one below it.
    bytes.replace(at, end - at, line.empty() ? "" : line + "\r\n");
    return bytes;
}

// Gives the line without its CR LF. `start` must begin some line after the first. The space at the
// end of "SKARVEL " keeps a longer name with the same beginning from matching.
std::string lineOf(const std::string& bytes, const std::string& start) {
    std::size_t at = bytes.find("\r\n" + start) + 2;
    return bytes.substr(at, bytes.find("\r\n", at) - at);
}

// Changes only the first place where `from` occurs. The flags are therefore passed with a tab on
// each side, so that "180" can't match inside another number.
std::string replaced(std::string line, const std::string& from, const std::string& to) {
    std::size_t at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return line.replace(at, from.size(), to);
}

TEST(TarvekCfgApply, TwoModsOfTheDemoGiveTheSameBytesInEitherOrder) {
    ScratchFolder scratch;
    const std::string demo = readBytes(TARVEK_DEMO_FILE);
    const std::string skarvel = lineOf(demo, "SKARVEL ");
    const std::string rotorwren = lineOf(demo, "ROTORWREN ");
    // One mod tunes SKARVEL's mass and flags, adds a car and its boat line
    // and drops TUMBLEKIN; the other tunes SKARVEL's speed and another flag,
    // SILTSKIFF's boat line, and adds a car at the same place.
    std::string first = withLine(demo, "SKARVEL ", replaced(replaced(skarvel, "1200.0", "1300.0"), "\t180\t", "\t181\t"));
    // Both mods put their new car right below ROTORWREN, so its place in the result must not
    // depend on which patch goes first.
    first = withLine(first, "ROTORWREN ", rotorwren + "\r\n" + replaced(rotorwren, "ROTORWREN", "MARSHKITE"));
    // The space after MARSHKITE makes up for its one letter less than REEDRUNNER, so the values
    // stay in their columns.
    first = withLine(first, "% REEDRUNNER", lineOf(demo, "% REEDRUNNER") + "\r\n" +
                                                replaced(lineOf(demo, "% REEDRUNNER"), "REEDRUNNER", "MARSHKITE "));
    first = withLine(first, "TUMBLEKIN ", "");
    std::string second = withLine(demo, "SKARVEL ", replaced(replaced(skarvel, "150.00", "165.00"), "\t180\t", "\t1180\t"));
    second = withLine(second, "% SILTSKIFF", replaced(lineOf(demo, "% SILTSKIFF"), "0.650", "0.700"));
    second = withLine(second, "ROTORWREN ", rotorwren + "\r\n" + replaced(rotorwren, "ROTORWREN", "FENRUNNER"));
    const std::string firstPatch = makePatch(scratch, "first.patch", demo, first);
    const std::string secondPatch = makePatch(scratch, "second.patch", demo, second);

    std::string results[2];
    const std::vector<std::string> orders[2] = {{firstPatch, secondPatch}, {secondPatch, firstPatch}};
    for (int order = 0; order < 2; ++order) {
        const std::string file = scratch / ("game" + std::to_string(order) + ".cfg");
        // Each order starts from the untouched demo, not from the other order's result.
        writeBytes(file, demo);
        std::vector<std::string> args = {"apply"};
        args.insert(args.end(), orders[order].begin(), orders[order].end());
        args.push_back(file);
        ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        results[order] = readBytes(file);
    }
    EXPECT_EQ(results[0], results[1]);
    // The two results were just compared, so looking at one of them is enough.
    writeBytes(scratch / "both.cfg", results[0]);
    ToolRun diff = runTool({"diff", TARVEK_DEMO_FILE, scratch / "both.cfg"});
    // The line numbers are places in the merged file. Adding or removing lines above them in the
    // demo file shifts 98, 99 and 127.
    EXPECT_EQ(linesOf(diff.out),
              (std::vector<std::string>{"SKARVEL: fMass 1200.0 -> 1300.0; TransmissionData.fMaxVelocity 150.00 -> 165.00",
                                        "SKARVEL: nFlags 180 -> 1181 (+1G_BOOST +NEUTRALHANDLING)",
                                        "SILTSKIFF boat line: ThrustY 0.650 -> 0.700", "+ FENRUNNER (added, line 98)",
                                        "+ MARSHKITE (added, line 99)", "+ MARSHKITE boat line (added, line 127)",
                                        "- TUMBLEKIN (removed)"}))
        << diff.err;
}

// ---------------------------------------------------------------------------
// Patches that are not whole, and what diff --patch can't carry
// ---------------------------------------------------------------------------

// `text` in UTF-16 with its byte-order mark first and CR LF line ends, as
// Windows PowerShell's '>' (little-endian) or Out-File -Encoding
// BigEndianUnicode writes it.
std::string utf16(const std::string& text, bool bigEndian) {
    // Only for ASCII text: each character becomes one unit whose high byte is zero.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        // A line feed becomes two units, in little-endian the bytes 0D 00 0A 00. The braces in the
        // next line matter: they list two characters, while parentheses would read the first as a
        // count.
        for (char unit : c == '\n' ? std::string("\r\n") : std::string(1, c))
            bytes += bigEndian ? std::string{'\0', unit} : std::string{unit, '\0'};
    }
    return bytes;
}

TEST(TarvekCfgApply, APatchThatIsNotWholeIsAnErrorNamingItsLineAndNothingIsWritten) {
    ScratchFolder scratch;
    // A whole patch with two changes, ALDER's mass and the removal of CEDAR. It is cut short for
    // one case and is also the good patch applied beside each bad one.
    const std::string patch = makePatch(scratch, "mod.patch", bytesOf({vehicle(A), vehicle(B), vehicle(C)}),
                                        bytesOf({vehicle(A, {{kMass, "1700.0"}}), vehicle(B)}));
    const std::string text = readBytes(patch);
    ASSERT_EQ(linesOf(text).size(), 4u) << text;  // heading, two changes, closing line
    const std::string heading = "# tarvek-cfg patch, format 1\n";
    const std::string change = "ALDER: fMass 1500.0 -> 1700.0\n";
    const std::string closing = "# end of patch: 1 change\n";
    // `error` is only how the message begins, so an entry may stop before its end.
    struct BadCase {
        std::string text;
        std::string error;  // after "tarvek-cfg: 'bad.patch' "
    };
    const BadCase cases[] = {
        {"# tarvek-cfg patch, format 2\n" + change + closing,
         "line 1: the patch is in format 2; this tarvek-cfg reads format 1 only"},
        {"\xEF\xBB\xBF" + heading + change + closing, "line 1: this is not a tarvek-cfg patch"},
        {utf16(heading + change + closing, false),
         "line 1: the patch is UTF-16, as PowerShell's '>' writes it; write it with tarvek-cfg diff --patch OLD NEW "
         "-o PATCH instead; nothing was written\n"},
        {utf16(heading + change + closing, true), "line 1: the patch is UTF-16"},
        {text.substr(0, text.size() - 10), "line 4: the patch is cut short: its last line has no line end"},
        {heading + change, "line 2: the patch is cut short: it ends without its closing line '# end of patch: 1 change'"},
        {heading + "ALDER: fMass 1500.0 -> 1700.0\r\n" + closing, "line 2: the line ends in CR LF"},
        {heading + "ALDER: fmass 1500.0 -> 1700.0\n" + closing, "line 2: 'fmass' names no value of a standard line"},
        {heading + "ALDER bike line: ThrustY 1 -> 2\n" + closing, "line 2: 'ThrustY' names no value of a bike line"},
        {heading + "ALDER: fMass 1,500.0 -> 1700.0\n" + closing,
         "line 2: fMass: '1,500.0' is not a value the reader takes whole for it"},
        {heading + "ALDER: nFlags 180 -> 181 (+IS_BOAT)\n" + closing,
         "line 2: the flag names '(+IS_BOAT)' are not what 180 -> 181 changes: (+1G_BOOST)"},
        {heading + "+ CEDAR (added): CEDAR 1500.0 2.0\n" + closing,
         "line 2: the reader refuses the line: Dimensions.y to nRearLights are missing (30 fields)"},
        {heading + change + change + "# end of patch: 2 changes\n", "line 3: ALDER is changed again here (line 2)"},
        {heading + change + "# end of patch: 2 changes\n", "line 3: the closing line counts 2 but the patch holds 1 change"},
        {heading + change + closing + heading + change + closing, "line 4: text after the closing line 3"},
        {heading + "ALDER fMass 1500.0 -> 1700.0\n" + closing, "line 2: a change reads 'VEHICLE: NAME OLD -> NEW'"},
        {heading + "ALDER bus line: fMass 1500.0 -> 1700.0\n" + closing, "line 2: 'ALDER bus line' names no line of a vehicle"},
    };
    const std::string file = scratch / "handling.cfg";
    // The file matches the good patch's older version, so that patch alone would apply without a
    // conflict.
    writeBytes(file, bytesOf({vehicle(A), vehicle(B), vehicle(C)}));
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.error);
        writeBytes(scratch / "bad.patch", c.text);
        // The good patch comes first. That the file is still unchanged afterwards shows nothing is
        // written until the patches have all been read.
        ToolRun run = runTool({"apply", patch, scratch / "bad.patch", file});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("tarvek-cfg: '" + std::string(scratch / "bad.patch") + "' " + c.error, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("; nothing was written\n"), std::string::npos) << run.err;
        EXPECT_EQ(readBytes(file), bytesOf({vehicle(A), vehicle(B), vehicle(C)}));
    }
}

// Doesn't use makePatch, which expects nothing on standard error; here those messages are what is
// tested.
TEST(TarvekCfgApply, DiffPatchSaysWhatItCannotCarry) {
    ScratchFolder scratch;
    writeBytes(scratch / "old.cfg", bytesOf({vehicle(A), vehicle(B), vehicle(C), "; kept note"}));
    // Each edit fails in its own way: the comma in 1,650.0 ends the number at 1, the lower-case a
    // in 2a0 makes the reader drop BRACKEN's line, and the new comment has no place in a patch.
    writeBytes(scratch / "new.cfg", bytesOf({vehicle(A, {{kMass, "1,650.0"}}), vehicle(B, {{kFlags, "2a0"}}),
                                             vehicle(C), "; kept note", "; a new note"}));
    ToolRun run = runTool({"diff", "--patch", scratch / "old.cfg", scratch / "new.cfg"});
    EXPECT_EQ(run.status, 1);
    // BRACKEN is not listed as removed, though its new line was dropped; the closing line counts
    // ALDER's change alone.
    EXPECT_EQ(run.out, "# tarvek-cfg patch, format 1\nALDER: fMass 1500.0 -> 1.0\n# end of patch: 1 change\n");
    EXPECT_EQ(linesOf(run.err),
              (std::vector<std::string>{
                  "tarvek-cfg: diff --patch: new line 2 is not in the patch: standard line dropped: nFlags '2a0' is "
                  "not 1 to 7 upper-case hex digits",
                  "tarvek-cfg: diff --patch: new line 5 is not in the patch: comment line dropped: Save writes only its own "
                  "comments ('; a new note')",
                  "tarvek-cfg: diff --patch: new line 1: fMass '1,650.0' is read only in part; Save writes 1.0; the "
                  "patch carries 1.0"}));
}

// ---------------------------------------------------------------------------
// diff --patch -o: the patch saved byte for byte, never over OLD or NEW
// ---------------------------------------------------------------------------

TEST(TarvekCfgDiffPatch, OutIsWhatStandardOutputGetsAndNeverOldOrNew) {
    ScratchFolder scratch;
    const std::string oldFile = scratch / "old.cfg";
    const std::string newFile = scratch / "new.cfg";
    const std::string link = scratch / "link.cfg";
    const std::string out = scratch / "mod.patch";
    // The folder is not created, so the patch can't be saved there.
    const std::string unwritable = scratch / "no folder" / "mod.patch";
    const std::string oldBytes = bytesOf({vehicle(A), vehicle(B)});
    const std::string newBytes = bytesOf({vehicle(A, {{kMass, "1700.0"}}), vehicle(B)});
    writeBytes(oldFile, oldBytes);
    writeBytes(newFile, newBytes);
    // A second name for NEW, to show that OUT is compared by the file it leads to and not by its
    // spelling.
    fs::create_symlink(newFile, link);
    // What standard output gets without -o is the measure for the saved patch in the cases below.
    const std::string patch = runTool({"diff", "--patch", oldFile, newFile}).out;
    ASSERT_EQ(linesOf(patch).size(), 3u) << patch;  // heading, the change, closing line
    const std::string overNew = "tarvek-cfg: diff: OUT is NEW itself, and the patch would take the handling file's "
                                "place; name another file";
    const std::string needsPatch = "tarvek-cfg: diff saves only a patch to a file: -o OUT needs --patch (the "
                                   "changes as text or --json go to standard output)";
    // `saved` looks at mod.patch only, so it is also "" where the case names another OUT.
    struct OutCase {
        std::vector<std::string> args;  // after "diff"
        int status;
        std::string error;  // how standard error begins; "" for nothing on it
        std::string saved;  // OUT afterwards, "" when it is not there
        std::string shown;  // standard output
    };
    // -o may stand before or after the other arguments. Comparing OLD with itself gives status 0
    // but still saves a whole patch, with a count of 0.
    const OutCase cases[] = {
        {{"--patch", oldFile, newFile, "-o", out}, 1, "", patch, ""},
        {{"--output", out, "--patch", oldFile, newFile}, 1, "", patch, ""},
        {{"--patch", oldFile, oldFile, "-o", out}, 0, "", "# tarvek-cfg patch, format 1\n# end of patch: 0 changes\n", ""},
        {{"--patch", oldFile, newFile, "-o", "-"}, 1, "", "", patch},
        {{"--patch", oldFile, newFile, "-o", oldFile}, 2,
         "tarvek-cfg: diff: OUT is OLD itself, and the patch would take the handling file's place; name another file\n",
         "", ""},
        {{"--patch", oldFile, newFile, "-o", newFile}, 2, overNew + "\n", "", ""},
        {{"--patch", oldFile, newFile, "-o", link}, 2, overNew + "\n", "", ""},
        {{oldFile, newFile, "-o", out}, 2, needsPatch + "\n", "", ""},
        {{"--json", oldFile, newFile, "--output", "-"}, 2, needsPatch + "\n", "", ""},
        {{"--patch", oldFile, newFile, "-o", unwritable}, 2, "tarvek-cfg: '" + unwritable + "': ", "", ""},
    };
    for (const OutCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Removes what an earlier case saved, which would otherwise pass for this one's output. A
        // file that isn't there is no error for remove.
        fs::remove(out);
        std::vector<std::string> args{"diff"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = runTool(args);
        EXPECT_EQ(run.status, c.status);
        // An empty `error` needs its own check, since any text begins with the empty string.
        if (c.error.empty()) EXPECT_EQ(run.err, "");
        else EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_EQ(fs::exists(out) ? readBytes(out) : "", c.saved);
        EXPECT_EQ(run.out, c.shown);
        // Checked after each case, the successful ones too, as the cases share these files and a
        // later one relies on them being intact.
        EXPECT_EQ(readBytes(oldFile), oldBytes);
        EXPECT_EQ(readBytes(newFile), newBytes);
        // Writing a new file in the link's place would leave NEW's bytes alone and still lose the
        // link, so the link itself is checked.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_FALSE(fs::exists(unwritable));
    }
}

}  // namespace
