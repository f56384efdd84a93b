// reader.h - reads a handling file into a HandlingSet.
//
// [SECTION] Text-mode lines
// [SECTION] Line parsers
// [SECTION] Whole files
//
// The file is seen as the game's own loader sees it through the C library in
// text mode: CR LF is one line end, a lone CR is an ordinary character, byte
// 0x1A ends the content, a line is read in pieces of at most 1022 characters
// (its line end included) and every piece is a line of its own, and a NUL
// byte ends a piece's text for parsing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format.h"
#include "handling_records.h"
#include "line_cursor.h"
#include "shown_text.h"

// ---------------------------------------------------------------------------
// [SECTION] Text-mode lines
// ---------------------------------------------------------------------------

struct TextLine {
    std::string_view text;   // the piece up to its first NUL, line end ("\n") included
    std::string_view piece;  // the whole piece, a NUL and what follows it included
    long lineNumber = 0;     // 1-based line of the file the piece comes from
};

// Bytes of a file read at a time when its pieces are cut as it is read.
inline constexpr std::size_t kReadBlockSize = std::size_t{1} << 18;

// The pieces of a file's text, in order: its bytes up to the first 0x1A,
// cut into pieces, each piece's closing CR LF pair read as one LF. Only the
// last byte of a piece can be a line end, so the bytes are used where they
// lie; a piece's text is valid until the next call of next.
class TextModeLines {
public:
    // Over a file's bytes in memory, which it takes and changes in place.
    explicit TextModeLines(std::string bytes);
    // Over an open file, read `blockSize` bytes at a time (at least twice a
    // piece): a file of any size is read in a window of that size.
    explicit TextModeLines(std::FILE* file, std::size_t blockSize = kReadBlockSize);
    // The next piece; false after the last.
    bool next(TextLine& line);
    // Reading the file failed part way: the pieces given were all there was.
    bool readFailed() const { return readFailed_; }

    // Once next has returned false: whether a Ctrl-Z byte ended the text,
    // its line and character (1-based), and the bytes after it.
    bool endedAtCtrlZ() const { return ctrlZ_; }
    long ctrlZLine() const { return lineNumber_; }
    long ctrlZCharacter() const { return column_ + 1; }
    std::string_view bytesAfterCtrlZ() const;

private:
    void fill();
    void keepRestAfterCtrlZ(const char* from, const char* to);
    std::size_t nulFrom(std::size_t from);

    std::string buffer_;         // the bytes, or the window of the file read so far
    std::size_t position_ = 0;   // of the next piece in buffer_
    std::size_t end_ = 0;        // of the text in buffer_
    // The text up to nulSearched_ has been searched for NUL bytes; nul_ is
    // the first found there at or after the last piece, or nulSearched_.
    std::size_t nul_ = 0;
    std::size_t nulSearched_ = 0;
    std::FILE* file_ = nullptr;  // still to be read; null once the text's end is known
    bool fromFile_ = false;
    bool readFailed_ = false;
    bool ctrlZ_ = false;
    std::string afterCtrlZ_;     // read from a file: the bytes after the Ctrl-Z
    long lineNumber_ = 1;
    long column_ = 0;            // characters of the current line given so far
};

// ---------------------------------------------------------------------------
// [SECTION] Line parsers
// ---------------------------------------------------------------------------

// Why a field of a line was refused.
enum class FieldProblem {
    Missing,        // the line ended before the field
    TooLong,        // identifier longer than 14 characters
    NotChoice,      // drive type, engine type or ABS not one allowed character
    NotHexFlags,    // flags not 1 to 7 upper-case hexadecimal digits
};

struct FieldFailure {
    std::string_view field;  // the field's name, e.g. "nFlags" or "ThrustY"
    std::string_view token;  // the refused token ("" when missing)
    FieldProblem problem = FieldProblem::Missing;
};

// A number of an accepted line that the reader takes only in part ("1,5"
// as 1) or not at all ("heavy" as 0), so Save writes it differently from
// the file's text. A value that differs only by decimals its column does
// not keep ("1650.04" as 1650.0) is read whole and not one of these.
struct PartlyReadValue {
    std::string_view field;  // the column's or extra value's name, "fMass"
    std::string_view token;  // as in the line, without the line end it may carry
    std::string written;     // the value as Save writes it: "1.0"
};

// Words a failure for a person: "nFlags 'ab12' is not 1 to 7 upper-case hex
// digits", "fMass is missing".
std::string describeFieldFailure(const FieldFailure& failure);


// Fill a cleared record from the line; return the number of refused fields
// (0 to 33 for a standard line, 0 to N + 1 for an extra line). Every reader
// runs even after a failure. With `failures`, each refused field is added;
// with `partlyRead`, each number not read whole.
int parseStandardLine(LineCursor& cursor, HandlingRecord& record,
                      std::vector<FieldFailure>* failures = nullptr,
                      std::vector<PartlyReadValue>* partlyRead = nullptr);
int parseExtraLine(LineCursor& cursor, ExtraRecord& record, ExtraKind kind,
                   std::vector<FieldFailure>* failures = nullptr,
                   std::vector<PartlyReadValue>* partlyRead = nullptr);

// ---------------------------------------------------------------------------
// [SECTION] Whole files
// ---------------------------------------------------------------------------

// An extra line's kind has the value of its ExtraKind.
// The kind of a line: a comment, a standard line, or an extra line, whose
// LineKind has its ExtraKind's value (lineKindOf, extraKindOf), below
// Comment.
enum class LineKind { Comment = static_cast<int>(kExtraLineKinds.size()), Standard };
LineKind lineKindOf(std::string_view piece);
constexpr LineKind lineKindOf(ExtraKind kind) { return static_cast<LineKind>(kind); }
// The kind of an extra line; nothing for a comment or a standard line.
std::optional<ExtraKind> extraKindOf(LineKind kind);

// What the reader did with one piece, for tools that explain a file.
struct LineOutcome {
    TextLine line;
    LineKind kind = LineKind::Comment;
    bool accepted = false;                     // appended to the set
    const std::vector<FieldFailure>* failures = nullptr;  // refused fields, when not accepted
    const std::vector<PartlyReadValue>* partlyRead = nullptr;  // when accepted: numbers not read whole
};
using LineObserver = std::function<void(const LineOutcome&)>;

// Appends every acceptable line of `lines` to `set`, in order; refused lines
// leave no trace. With an observer, it is told about every piece.
void readHandlingLines(TextModeLines& lines, HandlingSet& set, const LineObserver& observer = {});

// The same for a file's bytes.
void readHandlingText(std::string bytes, HandlingSet& set, const LineObserver& observer = {});

// Reads the open file into `set` as it goes, without holding the whole
// file; false when reading failed part way (what came before it is kept).
bool readHandlingStream(std::FILE* file, HandlingSet& set, const LineObserver& observer = {});
