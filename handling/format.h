// format.h - the one description of the handling file's lines.
//
// [SECTION] The standard line: kStandardColumns
// [SECTION] The extra lines: kExtraLineKinds
// [SECTION] The flag bits of nFlags: kFlagNames
//
// The reader, the writer, check, the editor and the fuzz target walk these
// two tables; nothing else lists the columns or the line kinds. A new column
// is a member of HandlingRecord and one row of kStandardColumns; a new line
// kind is an ExtraKind (and LineKind) enumerator, its list in HandlingSet, its
// link in HandlingRecord and one row of kExtraLineKinds.
//
// Using a column from another module (a diff, a merge, a report):
//
//   for (const StandardColumn& column : kStandardColumns) {
//       std::string a = columnText(column, left);   // writer.h: as written
//       std::string b = columnText(column, right);
//       if (a != b) report(column.name, a, b);      // "TransmissionData.fMaxVelocity"
//   }
//
// and for one known column, standardColumn("fMass") at compile time.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "handling_records.h"

// The most characters of a line read as one piece, its line end included:
// the rest of a longer line is read as lines of their own (reader.h).
inline constexpr std::size_t kLinePieceMax = 1022;

// ---------------------------------------------------------------------------
// [SECTION] The standard line
// ---------------------------------------------------------------------------

// What a column holds and how its token is read and written.
enum class ColumnKind {
    Text,      // the identifier: at most 14 characters; char[16]
    Float,     // float, written fixed-point with the column's decimals
    Int,       // std::int32_t, written as "%d"
    Choice,    // char, one of the column's choices
    Abs,       // std::int32_t, "0" or "1"
    HexFlags,  // std::uint32_t, 1 to 7 upper-case hex digits, written as "%X"
};

// Where a column's checked range comes from.
enum class RangeSource {
    None,
    Documented,   // the file's own field descriptions give it
    EditorLists,  // the file gives none; the editor's lists offer these values
};

// One column of the standard line, A to ag, in the order of the line.
struct StandardColumn {
    std::string_view letter;  // "A" to "Z", then "aa" to "ag"
    std::string_view name;    // the field as the file's descriptions name it
    ColumnKind kind;
    std::size_t offset;            // of the member, of the type the kind names
    int decimals = 0;              // Float: decimals written
    std::string_view before = "\t";  // written before the value
    RangeSource rangeSource = RangeSource::None;
    double low = 0;
    double high = 0;
    std::string_view boatMeaning = {};  // what a boat uses the value for, "" if the same
    const char* choices = nullptr;      // Choice and Abs: the allowed characters
    std::string_view choiceWords = {};  // Choice and Abs: them in words, "F, R or 4"
};

#define TARVEK_COLUMN(letter, member, kind, ...) \
    {letter, #member, ColumnKind::kind, offsetof(HandlingRecord, member), __VA_ARGS__}

inline constexpr RangeSource kDocumented = RangeSource::Documented;

inline constexpr std::array<StandardColumn, kStandardFieldCount> kStandardColumns = {{
    TARVEK_COLUMN("A", identifier, Text, 0, ""),
    TARVEK_COLUMN("B", fMass, Float, 1, " ", kDocumented, 1, 50000),
    TARVEK_COLUMN("C", Dimensions.x, Float, 2, "\t", kDocumented, 0, 20),
    TARVEK_COLUMN("D", Dimensions.y, Float, 2, "\t", kDocumented, 0, 20),
    TARVEK_COLUMN("E", Dimensions.z, Float, 2, "\t", kDocumented, 0, 20),
    TARVEK_COLUMN("F", CentreOfMass.x, Float, 2, "\t", kDocumented, -10, 10),
    TARVEK_COLUMN("G", CentreOfMass.y, Float, 2, "\t", kDocumented, -10, 10),
    TARVEK_COLUMN("H", CentreOfMass.z, Float, 2, "\t", kDocumented, -10, 10),
    TARVEK_COLUMN("I", nPercentSubmerged, Int, 0, "\t", kDocumented, 10, 120),
    TARVEK_COLUMN("J", fTractionMultiplier, Float, 2, "\t", kDocumented, 0.5, 2, "Bank Force Mult"),
    TARVEK_COLUMN("K", fTractionLoss, Float, 2, "\t", kDocumented, 0, 1, "Rudder Turn Force"),
    TARVEK_COLUMN("L", fTractionBias, Float, 2, "\t", kDocumented, 0, 1, "Speed Steer Falloff"),
    TARVEK_COLUMN("M", TransmissionData.nNumberOfGears, Int, 0, "\t", kDocumented, 1, 4),
    TARVEK_COLUMN("N", TransmissionData.fMaxVelocity, Float, 2, "\t", kDocumented, 5, 150),
    TARVEK_COLUMN("O", TransmissionData.fEngineAcceleration, Float, 2, "\t", kDocumented, 0.1, 10),
    TARVEK_COLUMN("P", TransmissionData.nDriveType, Choice, 0, "\t", {}, 0, 0, "", "FR4", "F, R or 4"),
    TARVEK_COLUMN("Q", TransmissionData.nEngineType, Choice, 0, "\t", {}, 0, 0, "", "PDE", "P, D or E"),
    TARVEK_COLUMN("R", fBrakeDeceleration, Float, 2, "\t", kDocumented, 0.1, 10, "Vertical Wave Hit Limit"),
    TARVEK_COLUMN("S", fBrakeBias, Float, 2, "\t", kDocumented, 0, 1, "Forward Wave Hit Brake"),
    TARVEK_COLUMN("T", bABS, Abs, 0, "\t", {}, 0, 0, "", "01", "0 or 1"),
    TARVEK_COLUMN("U", fSteeringLock, Float, 2, "\t", kDocumented, 10, 40),
    TARVEK_COLUMN("V", fSuspensionForceLevel, Float, 2, "\t", {}, 0, 0, "WaterResistance Volume Mult"),
    TARVEK_COLUMN("W", fSuspensionDampingLevel, Float, 2, "\t", {}, 0, 0, "Water Damping Mult"),
    TARVEK_COLUMN("X", fSeatOffsetDistance, Float, 2),
    TARVEK_COLUMN("Y", fCollisionDamageMultiplier, Float, 2, "\t", kDocumented, 0.2, 5),
    TARVEK_COLUMN("Z", nMonetaryValue, Int, 0, "\t", kDocumented, 1, 100000),
    TARVEK_COLUMN("aa", fSuspensionUpperLimit, Float, 2),
    TARVEK_COLUMN("ab", fSuspensionLowerLimit, Float, 2, "\t", {}, 0, 0, "Handbrake Drag Mult"),
    TARVEK_COLUMN("ac", fSuspensionBias, Float, 2, "\t", {}, 0, 0, "Sideslip Force"),
    TARVEK_COLUMN("ad", fSuspensionAntiDive, Float, 2),
    TARVEK_COLUMN("ae", nFlags, HexFlags, 0),
    TARVEK_COLUMN("af", nFrontLights, Int, 0, "\t", RangeSource::EditorLists, 0, 3),
    TARVEK_COLUMN("ag", nRearLights, Int, 0, "\t", RangeSource::EditorLists, 0, 3),
}};

#undef TARVEK_COLUMN

static_assert(
    [] {
        for (const StandardColumn& column : kStandardColumns)
            if (column.name.empty()) return false;
        return true;
    }(),
    "kStandardColumns needs a row for each of the kStandardFieldCount columns");

// For the reader's and writer's per-column step: forced inline into a walk
// spelled out over the column indices (a fold over an index_sequence), each
// column's kind and offset are constants there, so the step costs what a
// line written out by hand would.
#if defined(_MSC_VER)
#define TARVEK_COLUMN_STEP __forceinline
#else
#define TARVEK_COLUMN_STEP [[gnu::always_inline]] inline
#endif

// The column of that name; a name no column has does not compile.
void noStandardColumnHasThisName();
consteval const StandardColumn& standardColumn(std::string_view name) {
    for (const StandardColumn& column : kStandardColumns)
        if (column.name == name) return column;
    noStandardColumnHasThisName();
    return kStandardColumns[0];
}

// The column of that name, or nullptr: for names known only at run time.
const StandardColumn* findStandardColumn(std::string_view name);

// The value of a column in a record, as the type its kind names: float
// (Float), std::int32_t (Int, Abs), char (Choice), std::uint32_t (HexFlags).
// Asking for another type than the column's is a programmer mistake.
template <class Value>
Value& valueOf(HandlingRecord& record, const StandardColumn& column) {
    return *reinterpret_cast<Value*>(reinterpret_cast<char*>(&record) + column.offset);
}
inline float& floatOf(HandlingRecord& record, const StandardColumn& column) {
    assert(column.kind == ColumnKind::Float && "not a Float column");
    return valueOf<float>(record, column);
}
inline std::int32_t& intOf(HandlingRecord& record, const StandardColumn& column) {
    assert((column.kind == ColumnKind::Int || column.kind == ColumnKind::Abs) && "not an Int column");
    return valueOf<std::int32_t>(record, column);
}
inline char& choiceOf(HandlingRecord& record, const StandardColumn& column) {
    assert(column.kind == ColumnKind::Choice && "not a Choice column");
    return valueOf<char>(record, column);
}
inline std::uint32_t& flagsOf(HandlingRecord& record, const StandardColumn& column) {
    assert(column.kind == ColumnKind::HexFlags && "not a HexFlags column");
    return valueOf<std::uint32_t>(record, column);
}
// The accessors only compute the member's address, so reading a const
// record through them writes nothing.
inline float floatOf(const HandlingRecord& r, const StandardColumn& c) { return floatOf(const_cast<HandlingRecord&>(r), c); }
inline std::int32_t intOf(const HandlingRecord& r, const StandardColumn& c) { return intOf(const_cast<HandlingRecord&>(r), c); }
inline char choiceOf(const HandlingRecord& r, const StandardColumn& c) { return choiceOf(const_cast<HandlingRecord&>(r), c); }
inline std::uint32_t flagsOf(const HandlingRecord& r, const StandardColumn& c) { return flagsOf(const_cast<HandlingRecord&>(r), c); }

// ---------------------------------------------------------------------------
// [SECTION] The extra lines
// ---------------------------------------------------------------------------

// One value of an extra line: its name, its decimals, what is written
// before it. Beyond the kind's count the name is "".
struct ExtraColumn {
    std::string_view name;
    int decimals = 0;
    std::string_view before;
};

// One kind of extra line, indexed by ExtraKind.
struct ExtraLineKind {
    ExtraKind kind;
    char marker;                    // the line's first character: '%', '!', '$'
    std::string_view name;          // lower-case word for messages: "boat"
    std::string_view panelCaption;  // the editor's caption for the values
    std::uint32_t flags;            // the vehicle flags that ask for such a line
    std::string_view flagNames;     // them in words: "IS_HELI or IS_PLANE"
    RecordList<ExtraRecord> HandlingSet::*list;  // the set's list of this kind
    ExtraRecord* HandlingRecord::*link;          // the vehicle's link to one
    std::string_view heading;       // the fixed text the writer puts before the lines
    int valueCount;                 // 14, 15 or 18
    std::array<ExtraColumn, kExtraValueCount> values;
};
extern const std::array<ExtraLineKind, kExtraKinds.size()> kExtraLineKinds;

// The row of `kind`.
const ExtraLineKind& extraLineKind(ExtraKind kind);

// Value name by kind and index (0 = value 1); "" where the kind has no value.
std::string_view extraValueName(ExtraKind kind, int index);

// ---------------------------------------------------------------------------
// [SECTION] The flag bits of nFlags
// ---------------------------------------------------------------------------

// The name of each flag bit, bit 0 ("1G_BOOST") to bit 26 ("GOOD_INSAND"),
// as the writer's comment lists them digit by digit; bit 27 has none.
extern const std::array<std::string_view, kFlagCount> kFlagNames;
