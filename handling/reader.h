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
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "handling_records.h"
#include "line_cursor.h"

// ---------------------------------------------------------------------------
// [SECTION] Text-mode lines
// ---------------------------------------------------------------------------

inline constexpr std::size_t kLinePieceMax = 1022;

struct TextLine {
    std::string_view text;   // the piece up to its first NUL, line end ("\n") included
    std::string_view piece;  // the whole piece, a NUL and what follows it included
    long lineNumber = 0;     // 1-based line of the file the piece comes from
};

// The pieces of a file's bytes, in order. Owns the bytes, which it cuts at
// the first 0x1A and whose CR LF pairs it turns into LF once, up front.
class TextModeLines {
public:
    explicit TextModeLines(std::string bytes);
    // The next piece; false after the last.
    bool next(TextLine& line);

private:
    std::string content_;
    std::size_t position_ = 0;
    long lineNumber_ = 1;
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

// Words a failure for a person: "nFlags 'ab12' is not 1 to 7 upper-case hex
// digits", "fMass is missing".
std::string describeFieldFailure(const FieldFailure& failure);

// The text in single quotes with every control byte shown as \xHH, so a
// damaged file can't put terminal controls into a report.
std::string quotedForPerson(std::string_view text);

// Fill a cleared record from the line; return the number of refused fields
// (0 to 33 for a standard line, 0 to N + 1 for an extra line). Every reader
// runs even after a failure. With `failures`, each refused field is added.
int parseStandardLine(LineCursor& cursor, HandlingRecord& record,
                      std::vector<FieldFailure>* failures = nullptr);
int parseExtraLine(LineCursor& cursor, ExtraRecord& record, ExtraKind kind,
                   std::vector<FieldFailure>* failures = nullptr);

// ---------------------------------------------------------------------------
// [SECTION] Whole files
// ---------------------------------------------------------------------------

enum class LineKind { Comment, Standard, Boat, Bike, Flying };
LineKind lineKindOf(std::string_view piece);

// What the reader did with one piece, for tools that explain a file.
struct LineOutcome {
    TextLine line;
    LineKind kind = LineKind::Comment;
    bool accepted = false;                     // appended to the set
    const std::vector<FieldFailure>* failures = nullptr;  // refused fields, when not accepted
};
using LineObserver = std::function<void(const LineOutcome&)>;

// Appends every acceptable line of `lines` to `set`, in order; refused lines
// leave no trace. With an observer, it is told about every piece.
void readHandlingLines(TextModeLines& lines, HandlingSet& set, const LineObserver& observer = {});

// The same for a file's bytes.
void readHandlingText(std::string bytes, HandlingSet& set, const LineObserver& observer = {});

// Opens `path` and reads it into `set`; false, with `set` unchanged, when it
// cannot be opened. A read error part way keeps what was read, and the
// result is true. loadHandlingFile (load_account.h) also says how it went.
bool readHandlingFile(const std::string& path, HandlingSet& set);
