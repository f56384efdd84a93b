#include "load_account.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>

#include "format.h"
#include "line_cursor.h"
#include "numbers.h"
#include "shown_text.h"
#include "writer.h"

namespace {

// Characters that carry no data: a line of nothing else is not a vehicle.
constexpr std::string_view kNoData{" \t\r\n\v\f\x1A\0", 8};

// A comment line as compared with the writer's: without its line end and
// trailing white space, which carry nothing.
std::string_view trimmedRight(std::string_view text) {
    std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Every comment line that Save writes, whatever the set holds.
const std::unordered_set<std::string>& writersCommentLines() {
    static const std::unordered_set<std::string> lines = [] {
        std::unordered_set<std::string> found;
        const std::string text = handlingFileText(HandlingSet{});
        std::string_view rest = text;
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.front() == ';') found.emplace(trimmedRight(line));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        return found;
    }();
    return lines;
}

bool isWritersComment(std::string_view text) {
    return writersCommentLines().count(std::string(trimmedRight(text))) != 0;
}

// A comment as quoted in a reason, without its line end.
std::string commentExcerpt(std::string_view text) { return quotedForPerson(trimmedRight(text)); }

// What a conflict marker line says, between its start and end, as a
// message shows it.
std::string conflictText(std::string_view text) {
    text = trimmedRight(text);
    text.remove_prefix(kConflictMarkerStart.size());
    if (text.ends_with(kConflictMarkerEnd)) text.remove_suffix(kConflictMarkerEnd.size());
    // The merge cuts what it quotes; a marker written by hand is cut here.
    constexpr std::size_t kLongest = 400;
    if (text.size() <= kLongest) return escapedText(text);
    return escapedText(text.substr(0, kLongest)) + "...";
}

std::string_view kindName(LineKind kind) {
    if (kind == LineKind::Comment) return "comment";
    std::optional<ExtraKind> extra = extraKindOf(kind);
    return extra ? extraLineKind(*extra).name : "standard";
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

std::size_t missingRunEnd(const std::vector<FieldFailure>& failures, std::size_t first) {
    std::size_t end = first;
    while (end < failures.size() && failures[end].problem == FieldProblem::Missing) ++end;
    return end;
}

// Counts the line ends in `text`.
long lineEndsIn(std::string_view text) {
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// The lines of `after`, the text after a Ctrl-Z byte, that hold text: the
// rest of the byte's own line and every later line.
std::size_t linesWithText(std::string_view after) {
    std::size_t count = 0;
    while (!after.empty()) {
        std::size_t lineEnd = after.find('\n');
        std::string_view line = after.substr(0, lineEnd);
        if (!isBlankText(line)) ++count;
        after = lineEnd == std::string_view::npos ? std::string_view() : after.substr(lineEnd + 1);
    }
    return count;
}

bool startsVehicleName(std::string_view token) {
    if (token.empty()) return false;
    const char c = token.front();
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A refused standard line that was never a vehicle's: its first field is
// not a vehicle name (a '#' comment, a heading, a separator), or no number
// follows it (a sentence). Listing its missing fields would say nothing.
bool isForeignLine(std::string_view text) {
    LineCursor cursor(text);
    if (!startsVehicleName(nextToken(cursor))) return true;
    std::string_view second = nextToken(cursor);
    std::size_t used = 0;
    parseDoubleText(second, &used);
    return second.empty() || used == 0;
}

// `continued`: the piece is a later part of a line too long for one.
std::string refusedReason(const LineOutcome& outcome, bool continued) {
    const std::string_view text = outcome.line.text;
    if (outcome.kind == LineKind::Standard && !continued && isForeignLine(text)) {
        const std::string quoted = commentExcerpt(text);
        LineCursor cursor(text);
        if (nextToken(cursor).front() == '#')
            return "comment line dropped: only lines that begin with ';' are comments, and Save writes only its "
                   "own (" + quoted + ")";
        return "line dropped: it is not a vehicle line (" + quoted + ")";
    }
    std::string why = outcome.failures != nullptr ? describeFieldFailures(*outcome.failures)
                                                  : std::string("a field was refused");
    return std::string(kindName(outcome.kind)) + " line dropped: " + why;
}

}  // namespace

bool isBlankText(std::string_view text) { return text.find_first_not_of(kNoData) == std::string_view::npos; }

std::string describeLocation(const TextLocation& at) {
    std::string text = "line " + std::to_string(at.line);
    if (at.character > 1) text += ", character " + std::to_string(at.character);
    return text;
}

std::string describeLeftOut(const LeftOut& entry) { return describeLocation(entry.at) + ": " + entry.reason; }

std::string changedValueReason(const ChangedValue& value) {
    std::size_t used = 0;
    parseDoubleText(value.text, &used);
    const char* how = used == 0 ? " is not a number" : " is read only in part";
    return std::string(value.field) + " " + quotedForPerson(value.text) + how + "; Save writes " + value.written;
}

std::string describeChangedValue(const ChangedValue& value) {
    return describeLocation(value.at) + ": " + changedValueReason(value);
}

std::string describeFieldFailures(const std::vector<FieldFailure>& failures) {
    std::string text;
    for (std::size_t i = 0; i < failures.size();) {
        if (!text.empty()) text += "; ";
        std::size_t runEnd = missingRunEnd(failures, i);
        if (runEnd - i >= 3) {
            text += std::string(failures[i].field) + " to " + std::string(failures[runEnd - 1].field) +
                    " are missing (" + std::to_string(runEnd - i) + " fields)";
            i = runEnd;
        } else {
            text += describeFailure(failures[i++]);
        }
    }
    return text;
}

std::size_t LoadAccount::lineCount() const {
    std::size_t count = 0;
    long counted = 0;  // the last line counted; entries are in file order
    std::optional<long> ctrlZLine;
    for (const LeftOut& entry : entries) {
        if (entry.kind == LeftOutKind::AfterCtrlZ) {
            ctrlZLine = entry.at.line;
            continue;
        }
        if (entry.at.line != counted) ++count;
        counted = entry.at.line;
    }
    if (!ctrlZLine) return count;
    // The Ctrl-Z's own line may be counted already for a loss before the byte.
    bool ownLineCounted = counted == *ctrlZLine;
    return count + linesAfterCtrlZ - (ownLineCounted && linesAfterCtrlZ > 0 ? 1 : 0);
}

LoadAccountant::LoadAccountant(std::string_view bytes) {
    std::size_t end = bytes.find('\x1A');
    if (end == std::string_view::npos) return;
    std::string_view before = bytes.substr(0, end);
    std::size_t lineStart = before.rfind('\n');
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    noteTextAfterCtrlZ({lineEndsIn(before) + 1, static_cast<long>(end - lineStart) + 1}, bytes.substr(end + 1));
}

void LoadAccountant::noteTextAfterCtrlZ(const TextLocation& at, std::string_view after) {
    if (isBlankText(after)) return;
    ctrlZ_.push_back({at, LeftOutKind::AfterCtrlZ,
                      "a Ctrl-Z byte (0x1A) ends the file's text here; the " + std::to_string(after.size()) +
                          " bytes after it are never read"});
    account_.linesAfterCtrlZ = linesWithText(after);
}

TextLocation LoadAccountant::observe(const LineOutcome& outcome) {
    const TextLine& line = outcome.line;
    pieceIndex_ = line.lineNumber == lastLine_ ? pieceIndex_ + 1 : 0;
    lastLine_ = line.lineNumber;
    const TextLocation at{line.lineNumber, pieceIndex_ * static_cast<long>(kLinePieceMax) + 1};

    if (at.character > 1 && !isBlankText(line.piece))
        account_.entries.push_back({at, LeftOutKind::SplitLine,
                                    "the line is longer than 1022 characters; from here on it is read as "
                                    "a line of its own"});
    if (outcome.partlyRead != nullptr)
        for (const PartlyReadValue& value : *outcome.partlyRead)
            account_.values.push_back({at, value.field, std::string(value.token), value.written});
    if (outcome.kind == LineKind::Comment && line.text.starts_with(kConflictMarkerStart)) {
        account_.entries.push_back({at, LeftOutKind::Conflict, "unresolved merge conflict: " + conflictText(line.text)});
        return at;
    }
    if (outcome.kind == LineKind::Comment && !isWritersComment(line.text)) {
        // The whole line is lost, whatever a NUL in it cuts.
        account_.entries.push_back({at, LeftOutKind::Comment,
                                    "comment line dropped: Save writes only its own comments (" +
                                        commentExcerpt(line.text) + ")"});
        return at;
    }
    if (outcome.kind != LineKind::Comment && !outcome.accepted && !isBlankText(line.text))
        account_.entries.push_back({at, LeftOutKind::Refused, refusedReason(outcome, at.character > 1)});
    if (line.text.size() < line.piece.size() && !isBlankText(line.piece.substr(line.text.size())))
        account_.entries.push_back({{at.line, at.character + static_cast<long>(line.text.size())},
                                    LeftOutKind::CutByNul,
                                    "a NUL byte ends the line's text here; the rest of the line is ignored"});
    return at;
}

LoadAccount LoadAccountant::finish() {
    std::stable_sort(account_.entries.begin(), account_.entries.end(), [](const LeftOut& a, const LeftOut& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.character < b.at.character;
    });
    for (LeftOut& entry : ctrlZ_) account_.entries.push_back(std::move(entry));
    ctrlZ_.clear();
    return std::move(account_);
}

LoadAccount readHandlingTextAccounted(std::string bytes, HandlingSet& set) {
    LoadAccountant accountant(bytes);
    readHandlingText(std::move(bytes), set, [&accountant](const LineOutcome& outcome) { accountant.observe(outcome); });
    return accountant.finish();
}

bool readHandlingStreamAccounted(std::FILE* file, HandlingSet& set, LoadAccount& account,
                                 const LineObserver& observer) {
    LoadAccountant accountant;
    TextModeLines lines(file);
    readHandlingLines(lines, set, [&](const LineOutcome& outcome) {
        accountant.observe(outcome);
        if (observer) observer(outcome);
    });
    if (lines.endedAtCtrlZ())
        accountant.noteTextAfterCtrlZ({lines.ctrlZLine(), lines.ctrlZCharacter()}, lines.bytesAfterCtrlZ());
    account = accountant.finish();
    return !lines.readFailed();
}
