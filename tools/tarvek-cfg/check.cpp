// check.cpp - `tarvek-cfg check FILE`: reads the file exactly as the editor
// loads it and reports, in file order, what the editor's Save would drop or
// write differently (the load's account, as the editor tells it), what it
// would keep but never let the modder edit, and values outside the
// documented ranges.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "documented_ranges.h"
#include "file_io.h"
#include "findings.h"
#include "format.h"
#include "large_block_memory.h"
#include "load_account.h"
#include "reader.h"
#include "shown_text.h"

namespace {

// Everything the check learns while the file is read.
struct CheckRun {
    explicit CheckRun(std::string_view bytes) : accountant(bytes) {}
    HandlingSet set{largeBlockMemory()};
    LoadAccountant accountant;
    Findings findings;
    std::vector<Location> recordLines;                // of set.records, in list order
    std::array<std::vector<Location>, kExtraKinds.size()> extraLines;  // of each kind's list, in list order
    std::unordered_map<std::string_view, Location> firstLineOf;  // identifier -> first vehicle
};

std::size_t indexOf(ExtraKind kind) { return static_cast<std::size_t>(kind); }

// ---------------------------------------------------------------------------
// While reading: one call per piece of a line
// ---------------------------------------------------------------------------

void rememberAccepted(CheckRun& run, LineKind kind, const Location& at) {
    std::optional<ExtraKind> extra = extraKindOf(kind);
    if (extra) run.extraLines[indexOf(*extra)].push_back(at);
    else run.recordLines.push_back(at);
}

void observePiece(CheckRun& run, const LineOutcome& outcome) {
    Location at = run.accountant.observe(outcome);
    if (outcome.accepted) rememberAccepted(run, outcome.kind, at);
}

// What a Save would lose: lines left out and values written differently.
struct Losses {
    std::size_t lines = 0;
    std::size_t values = 0;
};

// The load's account, as the findings that make the exit status 1.
Losses addAccount(CheckRun& run) {
    LoadAccount account = run.accountant.finish();
    for (LeftOut& entry : account.entries)
        run.findings.push_back({entry.at, Severity::Dropped, std::move(entry.reason)});
    for (const ChangedValue& value : account.values)
        run.findings.push_back({value.at, Severity::Changed, changedValueReason(value)});
    return {account.lineCount(), account.values.size()};
}

// ---------------------------------------------------------------------------
// After reading: the records as the editor would hold them
// ---------------------------------------------------------------------------

void checkRecords(CheckRun& run) {
    std::size_t index = 0;
    for (const HandlingRecord& record : run.set.records) {
        const Location& at = run.recordLines[index++];
        auto [first, isFirst] = run.firstLineOf.emplace(identifierOf(record), at);
        if (!isFirst)
            run.findings.push_back({at, Severity::Warning,
                                    "identifier " + quotedForPerson(identifierOf(record)) + " is already used on " +
                                        describeLocation(first->second) +
                                        "; the editor opens only the first, so this one can't be edited"});
        checkDocumentedRanges(record, at, run.findings);
    }
}

std::string unownedText(const CheckRun& run, ExtraKind kind, std::string_view identifier) {
    std::string text = std::string(extraLineKind(kind).name) + " line " + quotedForPerson(identifier) + " won't be linked: ";
    auto vehicle = run.firstLineOf.find(identifier);
    if (vehicle == run.firstLineOf.end())
        return text + "no standard line " + quotedForPerson(identifier) +
               " comes before it; move it below its vehicle's line";
    std::string vehicleLine = describeLocation(vehicle->second);
    return text + "its vehicle's " + vehicleLine + " comes after it; move it below " + vehicleLine;
}

std::string replacedText(ExtraKind kind, std::string_view identifier, const Location& shown) {
    std::string kindText(extraLineKind(kind).name);
    return kindText + " line " + quotedForPerson(identifier) + " can't be edited: its vehicle shows the " +
           kindText + " values of " + describeLocation(shown);
}

void checkExtras(CheckRun& run, ExtraKind kind) {
    const std::vector<Location>& lines = run.extraLines[indexOf(kind)];
    std::unordered_map<const ExtraRecord*, Location> lineOf;
    std::size_t index = 0;
    for (const ExtraRecord& extra : run.set.extras(kind)) lineOf.emplace(&extra, lines[index++]);
    for (const ExtraRecord& extra : run.set.extras(kind)) {
        const Location& at = lineOf.at(&extra);
        if (extra.owner == nullptr)
            run.findings.push_back({at, Severity::Warning, unownedText(run, kind, identifierOf(extra))});
        else if (const ExtraRecord* shown = extra.owner->*extraLineKind(kind).link; shown != &extra)
            run.findings.push_back(
                {at, Severity::Warning, replacedText(kind, identifierOf(extra), lineOf.at(shown))});
    }
}

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string summary(const std::string& path, const CheckRun& run, const Losses& losses) {
    std::size_t extras = 0;
    for (ExtraKind kind : kExtraKinds) extras += run.set.extras(kind).size();
    std::size_t warnings = static_cast<std::size_t>(std::count_if(
        run.findings.begin(), run.findings.end(), [](const Finding& f) { return f.severity == Severity::Warning; }));
    return path + ": " + counted(run.set.records.size(), "vehicle", "vehicles") + ", " +
           counted(extras, "extra line", "extra lines") + "; " +
           (losses.lines == 0 ? "nothing would be dropped" : counted(losses.lines, "line", "lines") + " would be dropped") +
           (losses.values == 0 ? "" : ", " + counted(losses.values, "value", "values") + " would change") + ", " +
           (warnings == 0 ? "no warnings" : counted(warnings, "warning", "warnings"));
}

// Gives the sink the findings in file order, one a line, a block at a time
// (a file of many refused lines has a report larger than itself).
bool writeReport(Findings& findings, const ByteSink& sink) {
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.character < b.at.character;
    });
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    std::string block;
    for (const Finding& finding : findings) {
        block += describeFinding(finding);
        block += '\n';
        if (block.size() >= kBlock) {
            if (!sink(block)) return false;
            block.clear();
        }
    }
    return block.empty() || sink(block);
}

// Vehicles whose IS_BOAT, IS_BIKE, IS_HELI or IS_PLANE flag does not match
// the extra line they own. `recordLines` are the lines of set.records, in
// list order.
void checkKindFlags(const HandlingSet& set, const std::vector<Location>& recordLines, Findings& findings) {
    std::size_t index = 0;
    for (const HandlingRecord& record : set.records) {
        const Location& at = recordLines[index++];
        const std::string vehicle = "vehicle " + quotedForPerson(identifierOf(record));
        for (const ExtraLineKind& kind : kExtraLineKinds) {
            const bool flagged = (record.nFlags & kind.flags) != 0;
            const bool owns = record.*kind.link != nullptr;
            if (flagged && !owns)
                findings.push_back({at, Severity::Warning,
                                    vehicle + " has the " + std::string(kind.flagNames) + " flag but no " +
                                        std::string(kind.name) + " line"});
            else if (owns && !flagged)
                findings.push_back({at, Severity::Warning,
                                    vehicle + " owns a " + std::string(kind.name) + " line but lacks the " +
                                        std::string(kind.flagNames) + " flag"});
        }
    }
}

}  // namespace

int runCheck(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("check takes one file");
    const std::string& path = args[0];
    std::string bytes;
    std::string reason;
    if (!readFileBytes(path, bytes, reason)) {
        printError("cannot open '" + path + "': " + reason);
        return kExitError;
    }
    CheckRun run(bytes);
    readHandlingText(std::move(bytes), run.set, [&run](const LineOutcome& outcome) { observePiece(run, outcome); });
    const Losses losses = addAccount(run);
    checkRecords(run);
    for (ExtraKind kind : kExtraKinds) checkExtras(run, kind);
    checkKindFlags(run.set, run.recordLines, run.findings);
    const bool written = writeStandardOutput("the report", [&](const ByteSink& sink) {
        return writeReport(run.findings, sink) && sink(summary(path, run, losses) + '\n');
    });
    if (!written) return kExitError;
    return losses.lines == 0 && losses.values == 0 ? kExitClean : kExitDropped;
}
