#include "handling_records.h"

#include <cassert>
#include <algorithm>
#include <cstring>
#include <utility>

int extraValueCount(ExtraKind kind) {
    switch (kind) {
    case ExtraKind::Boat: return 14;
    case ExtraKind::Bike: return 15;
    case ExtraKind::Flying: return 18;
    }
    assert(!"unknown ExtraKind");
    return 0;
}

char extraMarker(ExtraKind kind) {
    switch (kind) {
    case ExtraKind::Boat: return '%';
    case ExtraKind::Bike: return '!';
    case ExtraKind::Flying: return '$';
    }
    assert(!"unknown ExtraKind");
    return 0;
}

std::string_view extraKindName(ExtraKind kind) {
    switch (kind) {
    case ExtraKind::Boat: return "boat";
    case ExtraKind::Bike: return "bike";
    case ExtraKind::Flying: return "flying";
    }
    assert(!"unknown ExtraKind");
    return {};
}

// The field always holds a terminator (readers copy at most 14 characters),
// but strnlen keeps a hand-filled record without one inside its field.
std::string_view identifierOf(const HandlingRecord& record) {
    return {record.identifier, strnlen(record.identifier, kIdentifierSize)};
}

std::string_view identifierOf(const ExtraRecord& record) {
    return {record.identifier, strnlen(record.identifier, kIdentifierSize)};
}

RecordList<ExtraRecord>& HandlingSet::extras(ExtraKind kind) {
    switch (kind) {
    case ExtraKind::Boat: return boatExtras;
    case ExtraKind::Bike: return bikeExtras;
    case ExtraKind::Flying: break;
    }
    return flyingExtras;
}

const RecordList<ExtraRecord>& HandlingSet::extras(ExtraKind kind) const {
    return const_cast<HandlingSet*>(this)->extras(kind);
}

namespace {

// FNV-1a: identifiers are short, and this spreads them well enough.
std::uint64_t hashOf(std::string_view identifier) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : identifier) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace

// The slot holding `identifier`, or the empty slot where it would go.
std::size_t IdentifierIndex::slotOf(std::uint64_t hash, std::string_view identifier) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.record == nullptr) return i;
        if (slot.hash == hash && identifierOf(*slot.record) == identifier) return i;
    }
}

HandlingRecord* IdentifierIndex::find(std::string_view identifier) const {
    if (slots_.empty()) return nullptr;
    return slots_[slotOf(hashOf(identifier), identifier)].record;
}

void IdentifierIndex::insertFirst(HandlingRecord* record) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::string_view identifier = identifierOf(*record);
    const std::uint64_t hash = hashOf(identifier);
    Slot& slot = slots_[slotOf(hash, identifier)];
    if (slot.record != nullptr) return;  // the earlier record stays first
    slot = {hash, record};
    ++used_;
}

void IdentifierIndex::grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& entry : old) {
        if (entry.record == nullptr) continue;
        std::size_t i = entry.hash & mask;
        while (slots_[i].record != nullptr) i = (i + 1) & mask;
        slots_[i] = entry;
    }
}

HandlingRecord* findRecord(const HandlingSet& set, std::string_view identifier) {
    return set.firstByIdentifier_.find(identifier);
}

HandlingRecord* appendRecord(HandlingSet& set, const HandlingRecord& filled) {
    HandlingRecord copy = filled;
    copy.bikeExtra = copy.flyingExtra = copy.boatExtra = nullptr;
    HandlingRecord& stored = set.records.pushBack(copy);
    set.firstByIdentifier_.insertFirst(&stored);
    return &stored;
}

void appendExtra(HandlingSet& set, ExtraKind kind, const ExtraRecord& filled) {
    ExtraRecord copy = filled;
    copy.owner = nullptr;
    ExtraRecord& stored = set.extras(kind).pushBack(copy);
    stored.owner = findRecord(set, identifierOf(stored));
    if (stored.owner == nullptr) return;
    switch (kind) {
    case ExtraKind::Boat: stored.owner->boatExtra = &stored; break;
    case ExtraKind::Bike: stored.owner->bikeExtra = &stored; break;
    case ExtraKind::Flying: stored.owner->flyingExtra = &stored; break;
    }
}

std::string_view extraValueName(ExtraKind kind, int index) {
    assert(index >= 0 && index < kExtraValueCount && "extra value index out of range");
    return kExtraValueNames[static_cast<std::size_t>(kind)][static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

const std::array<StandardColumn, kStandardFieldCount> kStandardColumns = {{
    {"A", "identifier", "vehicle identifier", "[14 characters max]"},
    {"B", "fMass", "mass in kilograms", "[1.0 to 50000.0]"},
    {"C", "Dimensions.x", "size in metres", "[0.0 > x > 20.0]"},
    {"D", "Dimensions.y", "size in metres", "[0.0 > x > 20.0]"},
    {"E", "Dimensions.z", "size in metres", "[0.0 > x > 20.0]"},
    {"F", "CentreOfMass.x", "position of the centre of mass", "[-10.0 > x > 10.0]"},
    {"G", "CentreOfMass.y", "position of the centre of mass", "[-10.0 > x > 10.0]"},
    {"H", "CentreOfMass.z", "position of the centre of mass", "[-10.0 > x > 10.0]"},
    {"I", "nPercentSubmerged", "buoyancy as percent submerged; above 100 the vehicle sinks",
     "[10 to 120]"},
    {"J", "fTractionMultiplier", "multiplier, 1.0 is the default", "[0.5 to 2.0]"},
    {"K", "fTractionLoss", "", "[0.0 > x > 1.0]"},
    {"L", "fTractionBias", "", "[0.0 > x > 1.0]"},
    {"M", "TransmissionData.nNumberOfGears", "", "[1 to 4]"},
    {"N", "TransmissionData.fMaxVelocity", "km/h", "[5.0 to 150.0]"},
    {"O", "TransmissionData.fEngineAcceleration", "m/s\xB2", "[0.1 to 10.0]"},
    {"P", "TransmissionData.nDriveType", "'F' front, 'R' rear, '4' four-wheel drive", "[F/R/4]"},
    {"Q", "TransmissionData.nEngineType", "'P' petrol, 'D' diesel, 'E' electric", "[P/D/E]"},
    {"R", "fBrakeDeceleration", "m/s\xB2", "[0.1 to 10.0]"},
    {"S", "fBrakeBias", "", "[0.0 > x > 1.0]"},
    {"T", "bABS", "ABS off (0) or on (1)", "[0/1]"},
    {"U", "fSteeringLock", "degrees", "[10.0 to 40.0]"},
    {"V", "fSuspensionForceLevel", "", "not [L/M/H]"},
    {"W", "fSuspensionDampingLevel", "", "not [L/M/H]"},
    {"X", "fSeatOffsetDistance", "ped seat position offset towards centre of car", ""},
    {"Y", "fCollisionDamageMultiplier", "multiplier, 1.0 is the default", "[0.2 to 5.0]"},
    {"Z", "nMonetaryValue", "", "[1 to 100000]"},
    {"aa", "fSuspensionUpperLimit", "suspension upper limit", ""},
    {"ab", "fSuspensionLowerLimit", "suspension lower limit", ""},
    {"ac", "fSuspensionBias", "suspension bias between front and rear", ""},
    {"ad", "fSuspensionAntiDive", "suspension anti-dive multiplier", ""},
    {"ae", "nFlags", "vehicle flags", ""},
    {"af", "nFrontLights", "front lights: 0 long, 1 small, 2 big, 3 tall", ""},
    {"ag", "nRearLights", "rear lights: 0 long, 1 small, 2 big, 3 tall", ""},
}};

const std::array<BoatMeaning, 9> kBoatMeanings = {{
    {"J", "fTractionMultiplier", "Bank Force Mult"},
    {"K", "fTractionLoss", "Rudder Turn Force"},
    {"L", "fTractionBias", "Speed Steer Falloff"},
    {"R", "fBrakeDeceleration", "Vertical Wave Hit Limit"},
    {"S", "fBrakeBias", "Forward Wave Hit Brake"},
    {"V", "fSuspensionForceLevel", "WaterResistance Volume Mult"},
    {"W", "fSuspensionDampingLevel", "Water Damping Mult"},
    {"ab", "fSuspensionLowerLimit", "Handbrake Drag Mult"},
    {"ac", "fSuspensionBias", "Sideslip Force"},
}};

const std::array<std::string_view, kFlagCount> kFlagNames = {
    "1G_BOOST",        "2G_BOOST",    "REV_BONNET",    "HANGING_BOOT",         //
    "NO_DOORS",        "IS_VAN",      "IS_BUS",        "IS_LOW",               //
    "DBL_EXHAUST",     "TAILGATE_BOOT", "NOSWING_BOOT", "NONPLAYER_STABILISER", //
    "NEUTRALHANDLING", "HAS_NO_ROOF", "IS_BIG",        "HALOGEN_LIGHTS",       //
    "IS_BIKE",         "IS_HELI",     "IS_PLANE",      "IS_BOAT",              //
    "NO_EXHAUST",      "REARWHEEL_1ST", "HANDBRAKE_TYRE", "SIT_IN_BOAT",       //
    "FAT_REARW",       "NARROW_FRONTW", "GOOD_INSAND",
};

const std::array<std::array<std::string_view, kExtraValueCount>, 3> kExtraValueNames = {{
    // Boat
    {"ThrustY", "ThrustZ", "ThrustAppZ", "AqPlaneForce", "AqPlaneLimit", "AqPlaneOffset",
     "WaveAudioMult", "MoveResX", "MoveResY", "MoveResZ", "TurnResX", "TurnResY", "TurnResZ",
     "Look_L_R_BehindCamHeight", "", "", "", ""},
    // Bike
    {"LeanFwdCOM", "LeanFwdForce", "LeanBakCOM", "LeanBackForce", "MaxLean", "FullAnimLean",
     "DesLean", "SpeedSteer", "SlipSteer", "NoPlayerCOMz", "WheelieAng", "StoppieAng",
     "WheelieSteer", "WheelieStabMult", "StoppieStabMult", "", "", ""},
    // Flying: the game's own list names index 16 and 18 alike.
    {"Thrust", "ThrustFallOff", "Yaw", "YawStab", "SideSlip", "Roll", "RollStab", "Pitch",
     "PitchStab", "FormLift", "AttackLift", "MoveRes", "TurnRes.x", "TurnRes.y", "TurnRes.z",
     "SpeedRes.z", "SpeedRes.y", "SpeedRes.z"},
}};
