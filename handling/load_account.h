// load_account.h - what a load of a handling file leaves out.
//
// The reader drops what it can't read, and Save writes only the set's
// records between its own fixed comments. Whatever else the file held is
// gone after a Save. The account lists that text, line by line, so the
// editor can tell the modder before it is lost and `tarvek-cfg check` can
// list it: both take it from here, so they never disagree.
//
// What counts as left out, each with its line:
//   - a data line the reader refuses (which field, and why);
//   - text after a Ctrl-Z byte, which the reader never sees;
//   - the rest of a line after a NUL byte;
//   - a line longer than 1022 characters, whose later pieces are read as
//     lines of their own;
//   - a comment line that is not one of the writer's own fixed lines; a
//     line tarvek-cfg's merge wrote to mark a conflict is an unresolved
//     merge conflict.
// Blank lines, and blank text after a NUL, a Ctrl-Z or a split, don't count:
// nothing a modder wrote is in them.
//
// Beside them, the values Save writes differently from the file's text
// because the reader takes them only in part or not at all ("1,650.0" is
// read as 1, "heavy" as 0), in the lines it keeps. Values that differ only
// by decimals their column does not keep ("1650.04" written 1650.0) are
// rounding, not listed.
//
// Use it one of two ways:
//
//   // Read and account in one go (the editor, normalize):
//   HandlingSet set;
//   LoadAccount account = readHandlingTextAccounted(bytes, set);
//   if (!account.empty()) show(account.lineCount(), describeLeftOut(account.entries[0]));
//
//   // Or, when a tool watches every piece itself (check): let the accountant
//   // see the bytes first, then every piece the reader reports.
//   LoadAccountant accountant(bytes);
//   readHandlingText(std::move(bytes), set, [&](const LineOutcome& outcome) {
//       TextLocation at = accountant.observe(outcome);  // where the piece is
//       ...
//   });
//   LoadAccount account = accountant.finish();
//
// All the work is linear in the size of the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "handling_records.h"
#include "reader.h"

// Where text is in a file: a line and, for the later pieces of a line longer
// than 1022 characters or for text after a NUL or Ctrl-Z byte, the character
// where it starts. Both 1-based.
struct TextLocation {
    long line = 0;
    long character = 1;
};

// "line 7", or "line 7, character 1023" when the text does not start the line.
std::string describeLocation(const TextLocation& at);

enum class LeftOutKind {
    Refused,     // a data line the reader refused
    AfterCtrlZ,  // text after a Ctrl-Z byte, never read
    CutByNul,    // the rest of a line after a NUL byte
    SplitLine,   // a line longer than 1022 characters, read from here as a line of its own
    Comment,     // a comment line that Save does not write back
    Conflict,    // a merge's conflict marker line, not yet settled
};

// Begins the comment line that tarvek-cfg's merge writes above a vehicle
// in conflict: "; <<< tarvek-cfg merge conflict: SKARVEL fMass: base 1200.0,
// ours 1350, theirs 1400 >>>".
inline constexpr std::string_view kConflictMarkerStart = "; <<< tarvek-cfg merge conflict: ";
inline constexpr std::string_view kConflictMarkerEnd = " >>>";

struct LeftOut {
    TextLocation at;
    LeftOutKind kind = LeftOutKind::Refused;
    std::string reason;  // for a person, without the location: "standard line dropped: ..."
};

// A value of a kept line that Save writes differently from the file's text.
struct ChangedValue {
    TextLocation at;         // the line (piece) holding it
    std::string_view field;  // the column's or extra value's name, "fMass"
    std::string text;        // as in the file: "1,650.0"
    std::string written;     // as Save writes it: "1.0"
};

struct LoadAccount {
    std::vector<LeftOut> entries;  // in file order
    std::vector<ChangedValue> values;  // in file order
    // Lines holding text after the Ctrl-Z byte (0 without one); the Ctrl-Z
    // entry stands for all of them.
    std::size_t linesAfterCtrlZ = 0;

    // Nothing left out and no value changed.
    bool empty() const { return entries.empty() && values.empty(); }
    // How many lines of the file lose text: a line with several entries
    // counts once, and every line after a Ctrl-Z that holds text counts.
    std::size_t lineCount() const;
};

// "line 82: standard line dropped: nFlags 'ab12' is not 1 to 7 upper-case hex digits"
std::string describeLeftOut(const LeftOut& entry);

// "fMass '1,650.0' is read only in part; Save writes 1.0",
// "fMass 'heavy' is not a number; Save writes 0.0"
std::string changedValueReason(const ChangedValue& value);
// The reason after its location: "line 12: fMass ...".
std::string describeChangedValue(const ChangedValue& value);

// Builds the account while the reader runs. See the header comment for use.
class LoadAccountant {
public:
    // `bytes`: the file's bytes as given to the reader. Only the text after
    // a Ctrl-Z byte is looked at here; no reference is kept.
    explicit LoadAccountant(std::string_view bytes);
    // For a file read as it goes: the text after a Ctrl-Z byte comes last,
    // through noteTextAfterCtrlZ.
    LoadAccountant() = default;
    // The text after the Ctrl-Z byte at `at`.
    void noteTextAfterCtrlZ(const TextLocation& at, std::string_view after);
    // Notes what the load of one piece leaves out; returns where the piece is.
    TextLocation observe(const LineOutcome& outcome);
    // The account, in file order. Call once, after the last piece.
    LoadAccount finish();

private:
    LoadAccount account_;
    std::vector<LeftOut> ctrlZ_;  // the Ctrl-Z entry, added last
    long lastLine_ = 0;
    long pieceIndex_ = 0;  // of the piece within its line
};

// readHandlingText with the account of what it leaves out.
LoadAccount readHandlingTextAccounted(std::string bytes, HandlingSet& set);

// readHandlingStream with the account: reads the open file block by block
// into `set`, told to `observer` too. False when reading failed part way (the
// account is then of what was read).
bool readHandlingStreamAccounted(std::FILE* file, HandlingSet& set, LoadAccount& account,
                                 const LineObserver& observer = {});

// Whether a piece of text carries nothing a modder wrote: spaces, tabs, line
// ends, NUL and Ctrl-Z bytes only.
bool isBlankText(std::string_view text);

// The reasons of a refused line's fields, as one text: a run of three or
// more missing fields is named by its ends ("fMass to nRearLights are
// missing (32 fields)").
std::string describeFieldFailures(const std::vector<FieldFailure>& failures);
