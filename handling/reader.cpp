#include "reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "format.h"
#include "numbers.h"

// ---------------------------------------------------------------------------
// [SECTION] Text-mode lines
// ---------------------------------------------------------------------------

TextModeLines::TextModeLines(std::string bytes) : buffer_(std::move(bytes)) {
    end_ = std::min(buffer_.find('\x1A'), buffer_.size());
    ctrlZ_ = end_ < buffer_.size();
}

std::string_view TextModeLines::bytesAfterCtrlZ() const {
    if (!ctrlZ_) return {};
    if (fromFile_) return afterCtrlZ_;
    return std::string_view(buffer_).substr(end_ + 1);
}

// The text has ended at a Ctrl-Z: the rest of the window and of the file
// are read only to be told about.
void TextModeLines::keepRestAfterCtrlZ(const char* from, const char* to) {
    ctrlZ_ = true;
    afterCtrlZ_.assign(from, to);
    char chunk[1 << 14];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) afterCtrlZ_.append(chunk, got);
    readFailed_ = std::ferror(file_) != 0;
    file_ = nullptr;
}

TextModeLines::TextModeLines(std::FILE* file, std::size_t blockSize) : file_(file), fromFile_(true) {
    buffer_.resize(std::max(blockSize, 2 * (kLinePieceMax + 1)));
}

// Keeps at least one piece's worth of bytes (and the LF that may close it)
// ahead of position_, until the text ends: moves what is left to the front
// of the window and reads on behind it.
void TextModeLines::fill() {
    while (file_ != nullptr && end_ - position_ <= kLinePieceMax) {
        std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
        end_ -= position_;
        if (nul_ < position_) {
            // A NUL behind the window's new start: what lies after it is
            // searched again.
            nul_ = nulSearched_ = 0;
        } else {
            nul_ -= position_;
            nulSearched_ -= position_;
        }
        position_ = 0;
        std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        const char* read = buffer_.data() + end_;
        const char* stop = static_cast<const char*>(std::memchr(read, '\x1A', got));
        if (stop != nullptr) {
            end_ = static_cast<std::size_t>(stop - buffer_.data());
            keepRestAfterCtrlZ(stop + 1, read + got);
        } else if (got == 0) {
            readFailed_ = std::ferror(file_) != 0;
            file_ = nullptr;
        } else {
            end_ += got;
        }
    }
}

// The first NUL byte of the text at or after `from`, or end_. A NUL is
// rare, so the text is searched once as it arrives rather than line by line.
std::size_t TextModeLines::nulFrom(std::size_t from) {
    if (nul_ >= from && nul_ < nulSearched_) return nul_;
    const std::size_t searchFrom = nul_ < from ? from : std::max(from, nulSearched_);
    const void* found =
        searchFrom < end_ ? std::memchr(buffer_.data() + searchFrom, '\0', end_ - searchFrom) : nullptr;
    nul_ = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data()) : end_;
    nulSearched_ = end_;
    return nul_;
}

bool TextModeLines::next(TextLine& line) {
    fill();
    if (position_ >= end_) return false;
    char* start = buffer_.data() + position_;
    const std::size_t available = end_ - position_;
    // A piece holds at most kLinePieceMax characters; a closing CR LF pair
    // counts as one, so its LF may stand one byte further.
    auto* lineEnd = static_cast<char*>(std::memchr(start, '\n', std::min(available, kLinePieceMax + 1)));
    std::size_t length = std::min(available, kLinePieceMax);
    std::size_t consumed = length;
    if (lineEnd != nullptr) {
        std::size_t bytes = static_cast<std::size_t>(lineEnd - start) + 1;
        bool pair = bytes >= 2 && lineEnd[-1] == '\r';
        if (bytes - pair <= kLinePieceMax) {
            if (pair) lineEnd[-1] = '\n';
            length = bytes - pair;
            consumed = bytes;
        } else {
            lineEnd = nullptr;
        }
    }
    const std::size_t nul = nulFrom(position_);
    const std::size_t beforeNul = std::min(length, nul - position_);
    position_ += consumed;
    line.lineNumber = lineNumber_;
    if (lineEnd != nullptr) ++lineNumber_;
    column_ = lineEnd != nullptr ? 0 : column_ + static_cast<long>(length);
    line.piece = std::string_view(start, length);
    line.text = line.piece.substr(0, beforeNul);
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Line parsers
// ---------------------------------------------------------------------------

namespace {

// Notes a refused field: the token its reader took from `before`, the
// rest of the line as it was before the reader ran.
void noteFailure(std::vector<FieldFailure>* failures, std::string_view field, std::string_view before,
                 FieldProblem refusal) {
    if (failures == nullptr) return;
    LineCursor cursor(before);
    std::string_view token = nextToken(cursor);
    failures->push_back({field, token, token.empty() ? FieldProblem::Missing : refusal});
}

// Reads one column's token into its member; returns how a present token
// was refused (a float or an integer only when its token is absent), or
// nothing when the value was stored.
// With `partlyRead`, a number's token not read whole is put there.
TARVEK_COLUMN_STEP std::optional<FieldProblem> readColumn(LineCursor& cursor, const StandardColumn& column,
                                                       HandlingRecord& record, std::string_view* partlyRead) {
    switch (column.kind) {
    case ColumnKind::Text:
        if (readText(cursor, &valueOf<char>(record, column), kIdentifierMaxLength) == 0) return {};
        return FieldProblem::TooLong;
    case ColumnKind::Float:
        if (readFloat(cursor, floatOf(record, column), partlyRead) == 0) return {};
        break;
    case ColumnKind::Int:
        if (readInt(cursor, intOf(record, column), partlyRead) == 0) return {};
        break;
    case ColumnKind::Choice:
        if (readChoice(cursor, choiceOf(record, column), column.choices) == 0) return {};
        return FieldProblem::NotChoice;
    case ColumnKind::Abs:
        if (readAbs(cursor, intOf(record, column)) == 0) return {};
        return FieldProblem::NotChoice;
    case ColumnKind::HexFlags:
        if (readHexFlags(cursor, flagsOf(record, column)) == 0) return {};
        return FieldProblem::NotHexFlags;
    }
    return FieldProblem::Missing;
}

// The allowed characters of a choice field, in words.
std::string_view choiceWords(std::string_view field) {
    const StandardColumn* column = findStandardColumn(field);
    return column != nullptr && !column->choiceWords.empty() ? column->choiceWords : "0 or 1";
}

}  // namespace

std::string describeFieldFailure(const FieldFailure& failure) {
    std::string field(failure.field);
    std::string_view token = failure.token;
    if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
    // A space before the line end leaves the line end as a token of its own:
    // to a person the field is simply not there.
    if (failure.problem != FieldProblem::Missing && token.empty()) {
        return field + " is missing (only the line end is left)";
    }
    switch (failure.problem) {
    case FieldProblem::Missing:
        return field + " is missing";
    case FieldProblem::TooLong:
        return field + " " + quotedForPerson(token) + " is longer than 14 characters";
    case FieldProblem::NotChoice:
        return field + " " + quotedForPerson(token) + " is not " + std::string(choiceWords(field));
    case FieldProblem::NotHexFlags:
        return field + " " + quotedForPerson(token) + " is not 1 to 7 upper-case hex digits";
    }
    return field + " was refused";
}

namespace {

// Notes a number whose token was not read whole, with what Save writes for
// the value stored. The line end alone, left as a token by a space before
// it, is a missing value read as 0, not a number read in part.
void notePartlyRead(std::vector<PartlyReadValue>* partlyRead, std::string_view field, std::string_view token,
                    std::string written) {
    if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
    if (token.empty()) return;
    partlyRead->push_back({field, token, std::move(written)});
}

std::string writtenText(const StandardColumn& column, const HandlingRecord& record) {
    if (column.kind == ColumnKind::Float) return formatFixed(floatOf(record, column), column.decimals);
    char text[12];
    return std::string(text, formatInt(text, intOf(record, column)));
}

// Reads one column; returns 1 when it was refused, noting why.
TARVEK_COLUMN_STEP int parseColumn(LineCursor& cursor, const StandardColumn& column, HandlingRecord& record,
                                   std::vector<FieldFailure>* failures,
                                   std::vector<PartlyReadValue>* partlyRead) {
    std::string_view before = cursor.rest;
    std::string_view partly;
    std::optional<FieldProblem> refusal = readColumn(cursor, column, record, partlyRead ? &partly : nullptr);
    if (!partly.empty()) notePartlyRead(partlyRead, column.name, partly, writtenText(column, record));
    if (!refusal) return 0;
    noteFailure(failures, column.name, before, *refusal);
    return 1;
}

// Every column in order (see TARVEK_COLUMN_STEP).
template <std::size_t... Index>
int parseColumns(LineCursor& cursor, HandlingRecord& record, std::vector<FieldFailure>* failures,
                 std::vector<PartlyReadValue>* partlyRead, std::index_sequence<Index...>) {
    int failed = 0;
    ((failed += parseColumn(cursor, kStandardColumns[Index], record, failures, partlyRead)), ...);
    return failed;
}

}  // namespace

int parseStandardLine(LineCursor& cursor, HandlingRecord& record, std::vector<FieldFailure>* failures,
                      std::vector<PartlyReadValue>* partlyRead) {
    return parseColumns(cursor, record, failures, partlyRead, std::make_index_sequence<kStandardColumns.size()>());
}

int parseExtraLine(LineCursor& cursor, ExtraRecord& record, ExtraKind kind, std::vector<FieldFailure>* failures,
                   std::vector<PartlyReadValue>* partlyRead) {
    std::string_view before = cursor.rest;
    int failed = readText(cursor, record.identifier, kIdentifierMaxLength);
    if (failed != 0) noteFailure(failures, "identifier", before, FieldProblem::TooLong);
    const ExtraLineKind& row = extraLineKind(kind);
    for (int i = 0; i < row.valueCount; ++i) {
        const ExtraColumn& column = row.values[static_cast<std::size_t>(i)];
        before = cursor.rest;
        std::string_view partly;
        if (readFloat(cursor, record.values[i], partlyRead ? &partly : nullptr) == 0) {
            if (!partly.empty())
                notePartlyRead(partlyRead, column.name, partly, formatFixed(record.values[i], column.decimals));
            continue;
        }
        ++failed;
        noteFailure(failures, column.name, before, FieldProblem::Missing);
    }
    return failed;
}

// ---------------------------------------------------------------------------
// [SECTION] Whole files
// ---------------------------------------------------------------------------

LineKind lineKindOf(std::string_view piece) {
    if (piece.empty()) return LineKind::Standard;
    if (piece.front() == kCommentMarker) return LineKind::Comment;
    for (const ExtraLineKind& row : kExtraLineKinds)
        if (piece.front() == row.marker) return lineKindOf(row.kind);
    return LineKind::Standard;
}

std::optional<ExtraKind> extraKindOf(LineKind kind) {
    if (kind == LineKind::Comment || kind == LineKind::Standard) return std::nullopt;
    return static_cast<ExtraKind>(kind);
}

namespace {

// What the parsers note about a piece for an observer.
struct PieceNotes {
    std::vector<FieldFailure> failures;
    std::vector<PartlyReadValue> partlyRead;
};

// Parses one piece and appends its record when every field was accepted;
// returns whether it was appended. `unevenRuns` is the cursor's setting for
// this piece, and becomes the one for the next (startsUneven).
bool readPiece(std::string_view text, LineKind kind, HandlingSet& set, PieceNotes* notes, bool& unevenRuns) {
    std::vector<FieldFailure>* failures = notes ? &notes->failures : nullptr;
    std::vector<PartlyReadValue>* partlyRead = notes ? &notes->partlyRead : nullptr;
    if (kind == LineKind::Standard) {
        LineCursor cursor(text, unevenRuns);
        HandlingRecord record;
        const int failed = parseStandardLine(cursor, record, failures, partlyRead);
        unevenRuns = startsUneven(cursor);
        if (failed != 0) return false;
        appendRecord(set, record);
        return true;
    }
    LineCursor cursor(text.substr(1), unevenRuns);
    ExtraRecord extra;
    ExtraKind extraKind = *extraKindOf(kind);
    const int failed = parseExtraLine(cursor, extra, extraKind, failures, partlyRead);
    unevenRuns = startsUneven(cursor);
    if (failed != 0) return false;
    appendExtra(set, extraKind, extra);
    return true;
}

}  // namespace

void readHandlingLines(TextModeLines& lines, HandlingSet& set, const LineObserver& observer) {
    PieceNotes notes;
    PieceNotes* collect = observer ? &notes : nullptr;
    TextLine line;
    bool unevenRuns = false;
    while (lines.next(line)) {
        LineKind kind = lineKindOf(line.text);
        notes.failures.clear();
        notes.partlyRead.clear();
        bool accepted = kind != LineKind::Comment && readPiece(line.text, kind, set, collect, unevenRuns);
        if (!observer) continue;
        bool refused = !accepted && kind != LineKind::Comment;
        observer({line, kind, accepted, refused ? &notes.failures : nullptr,
                  accepted && !notes.partlyRead.empty() ? &notes.partlyRead : nullptr});
    }
    indexRecords(set);
}

void readHandlingText(std::string bytes, HandlingSet& set, const LineObserver& observer) {
    TextModeLines lines(std::move(bytes));
    readHandlingLines(lines, set, observer);
}

bool readHandlingStream(std::FILE* file, HandlingSet& set, const LineObserver& observer) {
    TextModeLines lines(file);
    readHandlingLines(lines, set, observer);
    return !lines.readFailed();
}
