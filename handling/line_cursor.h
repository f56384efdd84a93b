// line_cursor.h - the tokenizer and the field readers of a handling line.
//
// A line is a row of tokens separated by spaces and tabs. The line end stays
// in the line: the last token of a line carries it, and a space before the
// line end leaves the line end as a token of its own.
//
// Every reader returns 0 when it accepted its field and stored the value, 1
// when it did not (a group reader the sum of its members). A failing reader
// leaves its destination unchanged. Every reader consumes the next token
// whether it accepts it or not, and readers run on after a failure.
#pragma once

#include <cstdint>
#include <string_view>

#include "handling_records.h"

// The read position in one line. Tokens are views into the line's own text,
// valid as long as that text.
struct LineCursor {
    explicit LineCursor(std::string_view text, bool unevenRuns = false) : rest(text), unevenRuns(unevenRuns) {}
    std::string_view rest;  // what is still to be examined; empty at the end
    bool atEnd() const { return rest.empty(); }

    // How the readers find where tokens, runs of delimiters and numbers'
    // digits end. A file our writer shaped has one tab between values and
    // numbers of one shape per column: a loop a byte at a time is fastest
    // there, its every branch guessed right. A file edited by hand mixes
    // runs of one to three spaces and tabs and numbers of every length: the
    // loop's branches are then guessed wrong about as often as right, and
    // examining eight bytes at once (eight_bytes.h) is faster. Tokens and
    // values are the same either way.
    bool unevenRuns = false;
    // Runs of more than one delimiter readFloat has passed: a reader of many
    // lines gives the next line unevenRuns when this line had several (see
    // startsUneven).
    int longRuns = 0;
};

// Whether the line after one whose cursor ended as `cursor` should start
// with unevenRuns: when this one passed several long runs. One long run is
// the padding after a name our writer aligns.
inline bool startsUneven(const LineCursor& cursor) { return cursor.longRuns > 2; }

// The delimiters of the handling file.
inline constexpr std::string_view kDelimiters = " \t";

// The next maximal run of non-delimiters, or an empty view when the line has
// none left. Never returns an empty token otherwise.
std::string_view nextToken(LineCursor& cursor);

// Any token of at most `limit` characters, each in `allowed` when `allowed`
// is given; copies it with its terminator into `destination` (room for
// limit + 1 bytes).
int readText(LineCursor& cursor, char* destination, int limit, const char* allowed = nullptr);
// With `partlyRead`, a token the number conversion does not read whole
// (readsWhole in numbers.h: "1,5", "heavy") is put there, its value stored
// all the same; it is left alone otherwise.
int readFloat(LineCursor& cursor, float& destination, std::string_view* partlyRead = nullptr);
int readInt(LineCursor& cursor, std::int32_t& destination, std::string_view* partlyRead = nullptr);
// A token of exactly one character out of `allowed`.
int readChoice(LineCursor& cursor, char& destination, const char* allowed);
// "0" or "1", stored as 0 or 1.
int readAbs(LineCursor& cursor, std::int32_t& destination);
// 1 to 7 characters of "0123456789ABCDEF", stored as their hexadecimal value.
int readHexFlags(LineCursor& cursor, std::uint32_t& destination);
