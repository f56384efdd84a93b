#include "format.h"

#include <cassert>

// ---------------------------------------------------------------------------
// [SECTION] The standard line
// ---------------------------------------------------------------------------

const StandardColumn* findStandardColumn(std::string_view name) {
    for (const StandardColumn& column : kStandardColumns)
        if (column.name == name) return &column;
    return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] The extra lines
// ---------------------------------------------------------------------------

namespace {

// The boat section up to its first data line.
constexpr std::string_view kBoatHeading =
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
constexpr std::string_view kBikeHeading =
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
constexpr std::string_view kFlyingHeading =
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
constexpr ExtraColumns threeDecimals(const ValueNames& names) {
    ExtraColumns columns{};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty()) columns[i] = {names[i], 3, i == 0 ? " " : "\t"};
    return columns;
}

constexpr int countNamed(const ExtraColumns& columns) {
    int count = 0;
    while (count < kExtraValueCount && !columns[static_cast<std::size_t>(count)].name.empty()) ++count;
    return count;
}

constexpr ExtraColumns kBoatValues = threeDecimals({
    "ThrustY", "ThrustZ", "ThrustAppZ", "AqPlaneForce", "AqPlaneLimit", "AqPlaneOffset",
    "WaveAudioMult", "MoveResX", "MoveResY", "MoveResZ", "TurnResX", "TurnResY", "TurnResZ",
    "Look_L_R_BehindCamHeight"});

constexpr ExtraColumns kBikeValues = threeDecimals({
    "LeanFwdCOM", "LeanFwdForce", "LeanBakCOM", "LeanBackForce", "MaxLean", "FullAnimLean",
    "DesLean", "SpeedSteer", "SlipSteer", "NoPlayerCOMz", "WheelieAng", "StoppieAng",
    "WheelieSteer", "WheelieStabMult", "StoppieStabMult"});

// The flying line has a layout of its own. The game's own list names index
// 16 and 18 alike.
constexpr ExtraColumns kFlyingValues = {{
    {"Thrust", 4, " "}, {"ThrustFallOff", 2, "\t\t"}, {"Yaw", 5, "\t "}, {"YawStab", 3, "\t"},
    {"SideSlip", 2, "\t"}, {"Roll", 4, "\t"}, {"RollStab", 3, "\t"}, {"Pitch", 4, "\t"},
    {"PitchStab", 4, "\t"}, {"FormLift", 3, "\t"}, {"AttackLift", 3, "\t"}, {"MoveRes", 4, "\t"},
    {"TurnRes.x", 3, "\t"}, {"TurnRes.y", 3, "\t"}, {"TurnRes.z", 3, "\t"},
    {"SpeedRes.z", 1, "\t"}, {"SpeedRes.y", 1, "\t"}, {"SpeedRes.z", 1, "\t"},
}};

}  // namespace

// Flag bits 16 to 18: IS_BIKE, IS_HELI, IS_PLANE.
const std::array<ExtraLineKind, kExtraKinds.size()> kExtraLineKinds = {{
    {ExtraKind::Boat, '%', "boat", "Boat Data", kFlagIsBoat, "IS_BOAT",
     &HandlingSet::boatExtras, &HandlingRecord::boatExtra,
     kBoatHeading, countNamed(kBoatValues), kBoatValues},
    {ExtraKind::Bike, '!', "bike", "Bike Data", 1u << 16, "IS_BIKE",
     &HandlingSet::bikeExtras, &HandlingRecord::bikeExtra,
     kBikeHeading, countNamed(kBikeValues), kBikeValues},
    {ExtraKind::Flying, '$', "flying", "Plane/Heli Data", 1u << 17 | 1u << 18, "IS_HELI or IS_PLANE",
     &HandlingSet::flyingExtras, &HandlingRecord::flyingExtra,
     kFlyingHeading, countNamed(kFlyingValues), kFlyingValues},
}};

const ExtraLineKind& extraLineKind(ExtraKind kind) {
    const ExtraLineKind& row = kExtraLineKinds[static_cast<std::size_t>(kind)];
    assert(row.kind == kind && "kExtraLineKinds is indexed by ExtraKind");
    return row;
}

std::string_view extraValueName(ExtraKind kind, int index) {
    assert(index >= 0 && index < kExtraValueCount && "extra value index out of range");
    return extraLineKind(kind).values[static_cast<std::size_t>(index)].name;
}

// ---------------------------------------------------------------------------
// [SECTION] The flag bits of nFlags
// ---------------------------------------------------------------------------

const std::array<std::string_view, kFlagCount> kFlagNames = {
    "1G_BOOST",        "2G_BOOST",      "REV_BONNET",     "HANGING_BOOT",          //
    "NO_DOORS",        "IS_VAN",        "IS_BUS",         "IS_LOW",                //
    "DBL_EXHAUST",     "TAILGATE_BOOT", "NOSWING_BOOT",   "NONPLAYER_STABILISER",  //
    "NEUTRALHANDLING", "HAS_NO_ROOF",   "IS_BIG",         "HALOGEN_LIGHTS",        //
    "IS_BIKE",         "IS_HELI",       "IS_PLANE",       "IS_BOAT",               //
    "NO_EXHAUST",      "REARWHEEL_1ST", "HANDBRAKE_TYRE", "SIT_IN_BOAT",           //
    "FAT_REARW",       "NARROW_FRONTW", "GOOD_INSAND",
};
