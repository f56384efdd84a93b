// check.cpp - `tarvek-cfg check FILE`: reads the file exactly as the editor
// loads it and reports, in file order, what the editor would drop without a
// word, what it would keep but never let the modder edit, and values outside
// the documented ranges.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "documented_ranges.h"
#include "file_io.h"
#include "findings.h"
#include "reader.h"

namespace {

// Everything the check learns while the file is read.
struct CheckRun {
    HandlingSet set;
    Findings findings;
    std::vector<Location> recordLines;                // of set.records, in list order
    std::array<std::vector<Location>, 3> extraLines;  // of each kind's list, in list order
    std::unordered_map<std::string_view, Location> firstLineOf;  // identifier -> first vehicle
    long lastLine = 0;
    long pieceIndex = 0;  // of the piece within its line
};

// Characters that carry no data: a line of nothing else is not a vehicle.
constexpr std::string_view kNoData{" \t\r\n\v\f\x1A\0", 8};

bool isBlank(std::string_view text) { return text.find_first_not_of(kNoData) == text.npos; }

std::optional<ExtraKind> extraKindOf(LineKind kind) {
    switch (kind) {
    case LineKind::Boat: return ExtraKind::Boat;
    case LineKind::Bike: return ExtraKind::Bike;
    case LineKind::Flying: return ExtraKind::Flying;
    case LineKind::Comment:
    case LineKind::Standard: break;
    }
    return std::nullopt;
}

std::string_view kindName(LineKind kind) {
    std::optional<ExtraKind> extra = extraKindOf(kind);
    return extra ? extraKindName(*extra) : "standard";
}


std::size_t indexOf(ExtraKind kind) { return static_cast<std::size_t>(kind); }

// ---------------------------------------------------------------------------
// While reading: one call per piece of a line
// ---------------------------------------------------------------------------

// A line longer than 1022 characters comes in several pieces with the same
// line number; each later piece starts 1022 characters further on.
Location pieceLocation(CheckRun& run, long lineNumber) {
    run.pieceIndex = lineNumber == run.lastLine ? run.pieceIndex + 1 : 0;
    run.lastLine = lineNumber;
    return {lineNumber, run.pieceIndex * static_cast<long>(kLinePieceMax) + 1};
}

// The last token of a line carries the line end, and describeFieldFailure
// shows the token without it: "nFlags '12' is not ..." needs the reason.
std::string describeFailure(const FieldFailure& failure) {
    std::string text = describeFieldFailure(failure);
    bool carriesLineEnd = failure.token.size() > 1 && failure.token.back() == '\n';
    if (carriesLineEnd && failure.problem != FieldProblem::Missing)
        text += " (as the line's last value it carries the line end)";
    return text;
}

// Once a line runs out of tokens every later field is missing; a run of
// three or more is named by its ends rather than field by field.
std::string describeMissingRun(const std::vector<FieldFailure>& failures, std::size_t first, std::size_t end) {
    return std::string(failures[first].field) + " to " + std::string(failures[end - 1].field) +
           " are missing (" + std::to_string(end - first) + " fields)";
}

std::size_t missingRunEnd(const std::vector<FieldFailure>& failures, std::size_t first) {
    std::size_t end = first;
    while (end < failures.size() && failures[end].problem == FieldProblem::Missing) ++end;
    return end;
}

std::string describeFailures(const std::vector<FieldFailure>& failures) {
    std::string text;
    for (std::size_t i = 0; i < failures.size();) {
        if (!text.empty()) text += "; ";
        std::size_t runEnd = missingRunEnd(failures, i);
        if (runEnd - i >= 3) {
            text += describeMissingRun(failures, i, runEnd);
            i = runEnd;
        } else {
            text += describeFailure(failures[i++]);
        }
    }
    return text;
}

std::string droppedText(const LineOutcome& outcome) {
    std::string text = std::string(kindName(outcome.kind)) + " line dropped: ";
    return text + (outcome.failures != nullptr ? describeFailures(*outcome.failures) : "a field was refused");
}

void rememberAccepted(CheckRun& run, LineKind kind, const Location& at) {
    std::optional<ExtraKind> extra = extraKindOf(kind);
    if (extra) run.extraLines[indexOf(*extra)].push_back(at);
    else run.recordLines.push_back(at);
}

void observePiece(CheckRun& run, const LineOutcome& outcome) {
    Location at = pieceLocation(run, outcome.line.lineNumber);
    if (at.character > 1)
        run.findings.push_back({at, Severity::Warning,
                                "the line is longer than 1022 characters; from here on it is "
                                "read as a line of its own"});
    if (outcome.kind == LineKind::Comment) return;
    if (outcome.accepted) rememberAccepted(run, outcome.kind, at);
    else if (!isBlank(outcome.line.text)) run.findings.push_back({at, Severity::Dropped, droppedText(outcome)});
}

// ---------------------------------------------------------------------------
// Bytes the reader never parses
// ---------------------------------------------------------------------------

// Turns byte offsets into line and character, for offsets in increasing
// order: each call counts only the line ends since the previous one.
class ByteLocator {
public:
    explicit ByteLocator(std::string_view bytes) : bytes_(bytes) {}
    Location at(std::size_t position) {
        for (std::size_t end = bytes_.find('\n', scanned_); end < position; end = bytes_.find('\n', end + 1)) {
            ++line_;
            lineStart_ = end + 1;
        }
        scanned_ = std::max(scanned_, lineStart_);
        return {line_, static_cast<long>(position - lineStart_) + 1};
    }

private:
    std::string_view bytes_;
    std::size_t scanned_ = 0;    // line ends before this offset are counted
    std::size_t lineStart_ = 0;  // offset of the current line's first byte
    long line_ = 1;
};

// A text-mode reader stops at byte 0x1A; a trailing one is harmless.
void checkEndOfText(std::string_view bytes, Findings& findings) {
    std::size_t end = bytes.find('\x1A');
    if (end == bytes.npos || isBlank(bytes.substr(end))) return;
    findings.push_back({ByteLocator(bytes).at(end), Severity::Dropped,
                        "a Ctrl-Z byte (0x1A) ends the file's text here; the " +
                            std::to_string(bytes.size() - end - 1) + " bytes after it are never read"});
}

// A NUL byte ends a line's text for the reader; one finding per line.
void checkNulBytes(std::string_view bytes, Findings& findings) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    ByteLocator locator(bytes);
    for (std::size_t nul = bytes.find('\0'); nul != bytes.npos; nul = bytes.find('\0', nul + 1)) {
        std::size_t lineEnd = std::min(bytes.find('\n', nul), bytes.size());
        if (isBlank(bytes.substr(nul, lineEnd - nul))) continue;
        findings.push_back({locator.at(nul), Severity::Warning,
                            "a NUL byte ends the line's text here; the rest of the line is ignored"});
        nul = lineEnd;
        if (nul == bytes.size()) break;
    }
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

const ExtraRecord* linkOf(const HandlingRecord& owner, ExtraKind kind) {
    switch (kind) {
    case ExtraKind::Boat: return owner.boatExtra;
    case ExtraKind::Bike: return owner.bikeExtra;
    case ExtraKind::Flying: break;
    }
    return owner.flyingExtra;
}

std::string unownedText(const CheckRun& run, ExtraKind kind, std::string_view identifier) {
    std::string text = std::string(extraKindName(kind)) + " line " + quotedForPerson(identifier) + " won't be linked: ";
    auto vehicle = run.firstLineOf.find(identifier);
    if (vehicle == run.firstLineOf.end())
        return text + "no standard line " + quotedForPerson(identifier) +
               " comes before it; move it below its vehicle's line";
    std::string vehicleLine = describeLocation(vehicle->second);
    return text + "its vehicle's " + vehicleLine + " comes after it; move it below " + vehicleLine;
}

std::string replacedText(ExtraKind kind, std::string_view identifier, const Location& shown) {
    std::string kindText(extraKindName(kind));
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
        else if (const ExtraRecord* shown = linkOf(*extra.owner, kind); shown != &extra)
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

std::string summary(const std::string& path, const CheckRun& run, std::size_t dropped) {
    std::size_t extras = 0;
    for (ExtraKind kind : kExtraKinds) extras += run.set.extras(kind).size();
    std::size_t warnings = run.findings.size() - dropped;
    return path + ": " + counted(run.set.records.size(), "vehicle", "vehicles") + ", " +
           counted(extras, "extra line", "extra lines") + "; " +
           (dropped == 0 ? "nothing would be dropped" : counted(dropped, "line", "lines") + " would be dropped") +
           ", " + (warnings == 0 ? "no warnings" : counted(warnings, "warning", "warnings"));
}

std::size_t printFindings(Findings& findings) {
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.character < b.at.character;
    });
    std::size_t dropped = 0;
    for (const Finding& finding : findings) {
        std::cout << describeFinding(finding) << '\n';
        if (finding.severity == Severity::Dropped) ++dropped;
    }
    return dropped;
}

}  // namespace

int runCheck(const std::string& path) {
    std::string bytes;
    std::string reason;
    if (!readFileBytes(path, bytes, reason)) {
        printError("cannot open '" + path + "': " + reason);
        return kExitError;
    }
    CheckRun run;
    checkEndOfText(bytes, run.findings);
    checkNulBytes(bytes, run.findings);
    readHandlingText(std::move(bytes), run.set, [&run](const LineOutcome& outcome) { observePiece(run, outcome); });
    checkRecords(run);
    for (ExtraKind kind : kExtraKinds) checkExtras(run, kind);
    std::size_t dropped = printFindings(run.findings);
    std::cout << summary(path, run, dropped) << '\n' << std::flush;
    if (!std::cout) {
        printError("cannot write the report to standard output");
        return kExitError;
    }
    return dropped == 0 ? kExitClean : kExitDropped;
}
