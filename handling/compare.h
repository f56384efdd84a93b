// compare.h - one vehicle line against another, field by field, as the file
// writes them: a value that differs only below its column's decimals is the
// same value. Used by tarvek-cfg's diff and merge; the editor can ask the
// same question of a record and the one it loaded.
//
// [SECTION] Values of a data line
// [SECTION] Values by name, for a kind of line
// [SECTION] Differences
// [SECTION] Three-way merge of one line
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handling_records.h"
#include "reader.h"

// ---------------------------------------------------------------------------
// [SECTION] Values of a data line
// ---------------------------------------------------------------------------

// A data line of either kind: a vehicle's standard line or one of its
// boat, bike or flying lines. Lines are matched by identifier, so the
// values compared are those after it.
struct DataLine {
    const HandlingRecord* standard = nullptr;  // set for a standard line
    const ExtraRecord* extra = nullptr;        // set for an extra line
    ExtraKind kind = ExtraKind::Boat;          // of `extra`
};
inline DataLine dataLine(const HandlingRecord& record) { return {&record, nullptr, ExtraKind::Boat}; }
inline DataLine dataLine(ExtraKind kind, const ExtraRecord& extra) { return {nullptr, &extra, kind}; }

// Values after the identifier: 32 on a standard line, 14, 15 or 18 on an
// extra line.
int lineValueCount(const DataLine& line);
// The value's name as the file's comments give it: "fMass",
// "TransmissionData.fMaxVelocity", "ThrustY"; where the comments give two
// values of a line one name, with the column letter: "SpeedRes.z (Q)".
std::string_view lineValueName(const DataLine& line, int index);
// The value as the writer writes it: "1500.0", "R", "2101".
std::string lineValueText(const DataLine& line, int index);
// The flags value (nFlags) merges bit by bit.
bool isFlagsValue(const DataLine& line, int index);

// ---------------------------------------------------------------------------
// [SECTION] Values by name, for a kind of line
// ---------------------------------------------------------------------------

// The same names and texts for a kind of line rather than a record at hand:
// the columns of a table, the lines of a patch. `kind` is LineKind::Standard
// or an extra kind; index 0 is the first value after the identifier.
int valueCountOf(LineKind kind);
// lineValueName of a line of that kind: "fMass", "SpeedRes.z (Q)".
std::string_view valueNameOf(LineKind kind, int index);
// The index of the value that name names on a line of that kind, or -1.
int valueIndexOf(LineKind kind, std::string_view name);
// Reads `token` as the reader reads that value's token. When the reader
// takes it whole, the text the writer writes for what it read ("1700" ->
// "1700.0", "0x1" -> nothing); nothing for a token the reader refuses or
// takes only in part ("1,650.0", "r" for the drive type, "2a0" for flags),
// and for a token with a space, a tab or a line end in it.
// A number beyond its type's range (a float past 3.4e38, an integer past
// 32 bits), which the reader would take as the largest it holds, is not
// taken either.
std::optional<std::string> valueTextAsWritten(LineKind kind, int index, std::string_view token);
// Why valueTextAsWritten gives nothing for `token`, to follow the quoted
// token in a message: "is not a number: the decimal point is '.', not ','",
// "is not F, R or 4". "" when it gives a text.
std::string valueTextProblem(LineKind kind, int index, std::string_view token);

// True when two texts of one value are the same value: the same text, or
// numbers of equal value ("-0.00" and "0.00", "1500.0" and "1500"), as a
// spreadsheet holds them.
bool sameValueText(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------
// [SECTION] Differences
// ---------------------------------------------------------------------------

struct ValueChange {
    int index = 0;          // of the value on its line
    std::string_view name;  // lineValueName
    std::string before;     // lineValueText of each side
    std::string after;
};

// The values whose written text differs, in line order. Both lines are of
// the same kind.
std::vector<ValueChange> lineChanges(const DataLine& before, const DataLine& after);
// True when no written value differs: lineChanges would be empty.
bool sameLineValues(const DataLine& a, const DataLine& b);

// The named flags that `after` sets and clears compared with `before`, in
// bit order: "+1G_BOOST +HAS_NO_ROOF -IS_LOW". Bit 27, which has no name,
// is "bit27"; "" when the flags are the same.
std::string flagChangeText(std::uint32_t before, std::uint32_t after);
// The flag names of the bits `after` sets (`set`) and clears (`cleared`),
// in bit order.
void flagChangeNames(std::uint32_t before, std::uint32_t after, std::vector<std::string>& set,
                     std::vector<std::string>& cleared);

// ---------------------------------------------------------------------------
// [SECTION] Three-way merge of one line
// ---------------------------------------------------------------------------

enum class MergeSide { Ours, Theirs };

// A value changed on both sides to different texts.
struct ValueConflict {
    int index = 0;
    std::string_view name;
    std::string base;  // "" when the line is not in the base
    std::string ours;
    std::string theirs;
};

// Merges one line's values into `merged`, which starts as a copy of ours:
// a value that theirs changed from the base (and ours did not) takes
// theirs; the same change on both sides is no conflict; flags merge bit by
// bit, so they conflict only without a base. Without a base (the line was
// added on both sides) every value that differs is a conflict. A conflict
// is settled toward `settle` in `merged` and returned. The identifier and
// the links of `merged` are left as they are.
std::vector<ValueConflict> mergeStandardLine(const HandlingRecord* base, const HandlingRecord& ours,
                                             const HandlingRecord& theirs, HandlingRecord& merged,
                                             MergeSide settle);
std::vector<ValueConflict> mergeExtraLine(ExtraKind kind, const ExtraRecord* base, const ExtraRecord& ours,
                                          const ExtraRecord& theirs, ExtraRecord& merged, MergeSide settle);
