// format.h - the one description of the handling file's lines.
//
// [SECTION] The standard line: kStandardColumns
// [SECTION] The flag bits of nFlags: kFlagNames
// [SECTION] The extra lines: kExtraLineKinds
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
    // The entries of the editor's drop-down list of the value, in list order:
    // entry n stands for the n-th of a Choice column's characters, or for the
    // Int value n. None: the editor shows the value in an edit.
    std::array<std::string_view, 4> entries = {};
    int shownDecimals = 2;  // Float: decimals the editor's edit shows
};

inline constexpr std::array<std::string_view, 4> kLightEntries = {"Long", "Small", "Big", "Tall"};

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
    TARVEK_COLUMN("P", TransmissionData.nDriveType, Choice, 0, "\t", {}, 0, 0, "", "FR4", "F, R or 4",
                  {"FWD", "RWD", "4WD"}),
    TARVEK_COLUMN("Q", TransmissionData.nEngineType, Choice, 0, "\t", {}, 0, 0, "", "PDE", "P, D or E",
                  {"Petrol", "Diesel", "Electric"}),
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
    TARVEK_COLUMN("af", nFrontLights, Int, 0, "\t", RangeSource::EditorLists, 0, 3, "", nullptr, "", kLightEntries),
    TARVEK_COLUMN("ag", nRearLights, Int, 0, "\t", RangeSource::EditorLists, 0, 3, "", nullptr, "", kLightEntries),
}};

#undef TARVEK_COLUMN

static_assert(
    [] {
        for (const StandardColumn& column : kStandardColumns)
            if (column.name.empty()) return false;
        return true;
    }(),
    "kStandardColumns needs a row for each of the kStandardFieldCount columns");

// The number of entries of a column's drop-down list.
constexpr std::size_t entryCount(const StandardColumn& column) {
    std::size_t count = 0;
    while (count < column.entries.size() && !column.entries[count].empty()) ++count;
    return count;
}

static_assert(
    [] {
        for (const StandardColumn& column : kStandardColumns) {
            const std::size_t entries = entryCount(column);
            if (entries == 0) continue;
            if (column.kind == ColumnKind::Choice && entries != std::string_view(column.choices).size()) return false;
            if (column.kind == ColumnKind::Int &&
                (column.rangeSource != RangeSource::EditorLists || column.low != 0 || column.high != entries - 1.0))
                return false;
            if (column.kind != ColumnKind::Choice && column.kind != ColumnKind::Int) return false;
        }
        return true;
    }(),
    "a drop-down list has an entry for each character of a Choice column, or for each Int value of the "
    "column's range 0 to n - 1");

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
// [SECTION] The flag bits of nFlags
// ---------------------------------------------------------------------------

// The name of each flag bit, bit 0 ("1G_BOOST") to bit 26 ("GOOD_INSAND"),
// as the writer's comment lists them digit by digit; bit 27 has none.
inline constexpr std::array<std::string_view, kFlagCount> kFlagNames = {
    "1G_BOOST",        "2G_BOOST",      "REV_BONNET",     "HANGING_BOOT",          //
    "NO_DOORS",        "IS_VAN",        "IS_BUS",         "IS_LOW",                //
    "DBL_EXHAUST",     "TAILGATE_BOOT", "NOSWING_BOOT",   "NONPLAYER_STABILISER",  //
    "NEUTRALHANDLING", "HAS_NO_ROOF",   "IS_BIG",         "HALOGEN_LIGHTS",        //
    "IS_BIKE",         "IS_HELI",       "IS_PLANE",       "IS_BOAT",               //
    "NO_EXHAUST",      "REARWHEEL_1ST", "HANDBRAKE_TYRE", "SIT_IN_BOAT",           //
    "FAT_REARW",       "NARROW_FRONTW", "GOOD_INSAND",
};

// The bit of the flag of that name; a name the table lacks does not compile.
void noFlagHasThisName();
consteval std::uint32_t flagBit(std::string_view name) {
    for (std::size_t bit = 0; bit < kFlagNames.size(); ++bit)
        if (kFlagNames[bit] == name) return std::uint32_t{1} << bit;
    noFlagHasThisName();
    return 0;
}

// The bits of flags named as "IS_HELI or IS_PLANE".
consteval std::uint32_t flagBits(std::string_view names) {
    std::uint32_t bits = 0;
    for (;;) {
        const std::size_t end = names.find(" or ");
        bits |= flagBit(names.substr(0, end));
        if (end == std::string_view::npos) return bits;
        names.remove_prefix(end + 4);
    }
}

inline constexpr std::uint32_t kFlagIsBoat = flagBit("IS_BOAT");

// ---------------------------------------------------------------------------
// [SECTION] The extra lines
// ---------------------------------------------------------------------------

// One value of an extra line: its name, its decimals, what is written
// before it, the decimals the editor shows. Beyond the kind's count the
// name is "".
struct ExtraColumn {
    std::string_view name;
    int decimals = 0;
    std::string_view before;
    int shownDecimals = 6;  // the editor's panel shows this many decimals
};

// One kind of extra line, indexed by ExtraKind.
struct ExtraLineKind {
    ExtraKind kind;
    char marker;                    // the line's first character: '%', '!', '$'
    std::string_view name;          // lower-case word for messages: "boat"
    std::string_view panelCaption;  // the editor's caption for the values
    int panelPlace;                 // the editor's panel shows the kind of lowest place a vehicle has
    std::uint32_t flags;            // the vehicle flags that ask for such a line
    std::string_view flagNames;     // them in words: "IS_HELI or IS_PLANE"
    RecordList<ExtraRecord> HandlingSet::*list;  // the set's list of this kind
    ExtraRecord* HandlingRecord::*link;          // the vehicle's link to one
    std::string_view heading;       // the fixed text the writer puts before the lines
    int valueCount;                 // 14, 15 or 18
    std::array<ExtraColumn, kExtraValueCount> values;
};
namespace format_detail {

// The boat section up to its first data line.
inline constexpr std::string_view kBoatHeading =
    ";\n"
    "; For Boats: (some car handling variables are used for alternate functions in boats)\n"
    ";\n"
    "; (J) Bank Force Mult\t(K) Rudder Turn Force\t(L) Speed Steer Falloff\n"
    "; (R) Vertical Wave Hit Limit\t(S) Forward Wave Hit Brake\t(V) WaterResistance Volume Mult\t(W)\tWater Damping Mult\n"
    "; (AB) Handbrake Drag Mult\t\t(AC) Sideslip Force\n"
    ";\n"
    "; '%' identifies this line as boat data for reading\n"
    ";A:\tID\n"
    ";B:\tThrustY\n"
    ";C:\tThrustZ\n"
    ";D:\tThrustAppZ\n"
    ";E:\tAqPlaneForce\n"
    ";F:\tAqPlaneLimit\n"
    ";G:\tAqPlaneOffset\n"
    ";H:\tWaveAudioMult\n"
    ";I:\tMoveResX\n"
    ";J:\tMoveResY\n"
    ";K:\tMoveResZ\n"
    ";L:\tTurnResX\n"
    ";M:\tTurnResY\n"
    ";N:\tTurnResZ\n"
    ";O:\tLook_L_R_BehindCamHeight\n"
    "; A              B\tC\tD\tE\tF\tG\tH\tI\tJ\tK\tL\tM\tN\tO\n";


// The bike section up to its first data line.
inline constexpr std::string_view kBikeHeading =
    ";\n"
    ";\n"
    ";\n"
    ";\n"
    "; '!' identifies this line as bike data for reading\n"
    ";A:\tID\n"
    ";B:\tLeanFwdCOM\n"
    ";C:\tLeanFwdForce\n"
    ";D:\tLeanBakCOM\n"
    ";E:\tLeanBackForce\n"
    ";F:\tMaxLean\n"
    ";G:\tFullAnimLean\n"
    ";H:\tDesLean\n"
    ";I:\tSpeedSteer\n"
    ";J:\tSlipSteer\n"
    ";K:\tNoPlayerCOMz\n"
    ";L:\tWheelieAng\n"
    ";M:\tStoppieAng\n"
    ";N:\tWheelieSteer\n"
    ";O:\tWheelieStabMult\n"
    ";P:\tStoppieStabMult\n"
    "; A              B\tC\tD\tE\tF\tG\tH\tI\tJ\tK\tL\tM\tN\tO\tP\n";


// The flying section up to its first data line.
inline constexpr std::string_view kFlyingHeading =
    ";\n"
    ";\n"
    "; '$' identifies this line as flying handling data when loading\n"
    ";\n"
    ";A:\tID\n"
    ";B:\tThrust\n"
    ";C:\tThrustFallOff\n"
    ";D:\tYaw\n"
    ";E:\tYawStab\n"
    ";F:\tSideSlip\n"
    ";G:\tRoll\n"
    ";H:\tRollStab\n"
    ";I:\tPitch\n"
    ";J:\tPitchStab\n"
    ";K:\tFormLift\n"
    ";L:\tAttackLift\n"
    ";M:\tMoveRes\n"
    ";N:\tTurnRes.x\n"
    ";O:\tTurnRes.y\n"
    ";P:\tTurnRes.z\n"
    ";Q:\tSpeedRes.z\n"
    ";R:\tSpeedRes.y\n"
    ";S:\tSpeedRes.z\n"
    ";\n"
    "; A              B\t\tC\t D        \tE\tF\tG\tH\tI\tJ\tK\tL\tM\tN\tO\tP\tQ\tR\tS\n";


using ValueNames = std::array<std::string_view, kExtraValueCount>;
using ExtraColumns = std::array<ExtraColumn, kExtraValueCount>;

// Three decimals each, a space before the first value and a tab before
// each other.
inline constexpr ExtraColumns threeDecimals(const ValueNames& names) {
    ExtraColumns columns{};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty()) columns[i] = {names[i], 3, i == 0 ? " " : "\t"};
    return columns;
}

inline constexpr int countNamed(const ExtraColumns& columns) {
    int count = 0;
    while (count < kExtraValueCount && !columns[static_cast<std::size_t>(count)].name.empty()) ++count;
    return count;
}

inline constexpr ExtraColumns kBoatValues = threeDecimals({
    "ThrustY", "ThrustZ", "ThrustAppZ", "AqPlaneForce", "AqPlaneLimit", "AqPlaneOffset",
    "WaveAudioMult", "MoveResX", "MoveResY", "MoveResZ", "TurnResX", "TurnResY", "TurnResZ",
    "Look_L_R_BehindCamHeight"});

inline constexpr ExtraColumns kBikeValues = threeDecimals({
    "LeanFwdCOM", "LeanFwdForce", "LeanBakCOM", "LeanBackForce", "MaxLean", "FullAnimLean",
    "DesLean", "SpeedSteer", "SlipSteer", "NoPlayerCOMz", "WheelieAng", "StoppieAng",
    "WheelieSteer", "WheelieStabMult", "StoppieStabMult"});

// The flying line has a layout of its own. The game's own list names index
// 16 and 18 alike.
inline constexpr ExtraColumns kFlyingValues = {{
    {"Thrust", 4, " "}, {"ThrustFallOff", 2, "\t\t"}, {"Yaw", 5, "\t "}, {"YawStab", 3, "\t"},
    {"SideSlip", 2, "\t"}, {"Roll", 4, "\t"}, {"RollStab", 3, "\t"}, {"Pitch", 4, "\t"},
    {"PitchStab", 4, "\t"}, {"FormLift", 3, "\t"}, {"AttackLift", 3, "\t"}, {"MoveRes", 4, "\t"},
    {"TurnRes.x", 3, "\t"}, {"TurnRes.y", 3, "\t"}, {"TurnRes.z", 3, "\t"},
    {"SpeedRes.z", 1, "\t"}, {"SpeedRes.y", 1, "\t"}, {"SpeedRes.z", 1, "\t"},
}};

}  // namespace format_detail

// The rows in the order of the sections in the file; indexed by ExtraKind.
inline constexpr std::array kExtraLineKinds = std::to_array<ExtraLineKind>({
    {ExtraKind::Boat, '%', "boat", "Boat Data", 1, flagBits("IS_BOAT"), "IS_BOAT",
     &HandlingSet::boatExtras, &HandlingRecord::boatExtra,
     format_detail::kBoatHeading, format_detail::countNamed(format_detail::kBoatValues), format_detail::kBoatValues},
    {ExtraKind::Bike, '!', "bike", "Bike Data", 0, flagBits("IS_BIKE"), "IS_BIKE",
     &HandlingSet::bikeExtras, &HandlingRecord::bikeExtra,
     format_detail::kBikeHeading, format_detail::countNamed(format_detail::kBikeValues), format_detail::kBikeValues},
    {ExtraKind::Flying, '$', "flying", "Plane/Heli Data", 2, flagBits("IS_HELI or IS_PLANE"), "IS_HELI or IS_PLANE",
     &HandlingSet::flyingExtras, &HandlingRecord::flyingExtra,
     format_detail::kFlyingHeading, format_detail::countNamed(format_detail::kFlyingValues), format_detail::kFlyingValues},
});

// Every kind, in the order of the table.
inline constexpr std::array<ExtraKind, kExtraLineKinds.size()> kExtraKinds = [] {
    std::array<ExtraKind, kExtraLineKinds.size()> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i] = kExtraLineKinds[i].kind;
    return kinds;
}();

// The character that starts a comment line.
inline constexpr char kCommentMarker = ';';

// Whether a line that starts with `c` is a comment or an extra line: a
// standard line whose identifier starts so is written with a space before it.
constexpr bool isLineMarker(char c) {
    if (c == kCommentMarker) return true;
    for (const ExtraLineKind& row : kExtraLineKinds)
        if (row.marker == c) return true;
    return false;
}

static_assert(
    [] {
        for (std::size_t i = 0; i < kExtraLineKinds.size(); ++i) {
            const ExtraLineKind& row = kExtraLineKinds[i];
            if (static_cast<std::size_t>(row.kind) != i) return false;  // indexed by ExtraKind
            if (row.valueCount < 1 || row.valueCount > kExtraValueCount) return false;
            if (row.marker == kCommentMarker || row.marker == ' ' || row.marker == '\t') return false;
            if (row.flags == 0) return false;
            if (row.panelPlace < 0 || row.panelPlace >= static_cast<int>(kExtraLineKinds.size())) return false;
            for (std::size_t j = 0; j < i; ++j) {
                const ExtraLineKind& other = kExtraLineKinds[j];
                if (other.marker == row.marker || other.list == row.list || other.link == row.link ||
                    other.panelPlace == row.panelPlace || other.name == row.name)
                    return false;
            }
        }
        return true;
    }(),
    "kExtraLineKinds: one row per ExtraKind in its order, each with a marker, list, link, panel place "
    "and name of its own, and 1 to kExtraValueCount values");

// The row of `kind`.
const ExtraLineKind& extraLineKind(ExtraKind kind);

// Value name by kind and index (0 = value 1); "" where the kind has no value.
std::string_view extraValueName(ExtraKind kind, int index);

