#include "compare.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "numbers.h"

// ---------------------------------------------------------------------------
// [SECTION] Values of a data line
// ---------------------------------------------------------------------------

namespace {

enum class ValueForm { Fixed, Integer, Letter, HexFlags };

// Where one value lives in its record and how the writer writes it.
struct ValueSlot {
    std::string_view name;
    ValueForm form = ValueForm::Fixed;
    int decimals = 0;
    std::size_t offset = 0;  // in the record
};

#define TARVEK_STANDARD(name, form, decimals, member) \
    ValueSlot { name, ValueForm::form, decimals, offsetof(HandlingRecord, member) }

const std::array<ValueSlot, kStandardFieldCount - 1> kStandardSlots = {{
    TARVEK_STANDARD("fMass", Fixed, 1, fMass),
    TARVEK_STANDARD("Dimensions.x", Fixed, 2, Dimensions.x),
    TARVEK_STANDARD("Dimensions.y", Fixed, 2, Dimensions.y),
    TARVEK_STANDARD("Dimensions.z", Fixed, 2, Dimensions.z),
    TARVEK_STANDARD("CentreOfMass.x", Fixed, 2, CentreOfMass.x),
    TARVEK_STANDARD("CentreOfMass.y", Fixed, 2, CentreOfMass.y),
    TARVEK_STANDARD("CentreOfMass.z", Fixed, 2, CentreOfMass.z),
    TARVEK_STANDARD("nPercentSubmerged", Integer, 0, nPercentSubmerged),
    TARVEK_STANDARD("fTractionMultiplier", Fixed, 2, fTractionMultiplier),
    TARVEK_STANDARD("fTractionLoss", Fixed, 2, fTractionLoss),
    TARVEK_STANDARD("fTractionBias", Fixed, 2, fTractionBias),
    TARVEK_STANDARD("TransmissionData.nNumberOfGears", Integer, 0, TransmissionData.nNumberOfGears),
    TARVEK_STANDARD("TransmissionData.fMaxVelocity", Fixed, 2, TransmissionData.fMaxVelocity),
    TARVEK_STANDARD("TransmissionData.fEngineAcceleration", Fixed, 2, TransmissionData.fEngineAcceleration),
    TARVEK_STANDARD("TransmissionData.nDriveType", Letter, 0, TransmissionData.nDriveType),
    TARVEK_STANDARD("TransmissionData.nEngineType", Letter, 0, TransmissionData.nEngineType),
    TARVEK_STANDARD("fBrakeDeceleration", Fixed, 2, fBrakeDeceleration),
    TARVEK_STANDARD("fBrakeBias", Fixed, 2, fBrakeBias),
    TARVEK_STANDARD("bABS", Integer, 0, bABS),
    TARVEK_STANDARD("fSteeringLock", Fixed, 2, fSteeringLock),
    TARVEK_STANDARD("fSuspensionForceLevel", Fixed, 2, fSuspensionForceLevel),
    TARVEK_STANDARD("fSuspensionDampingLevel", Fixed, 2, fSuspensionDampingLevel),
    TARVEK_STANDARD("fSeatOffsetDistance", Fixed, 2, fSeatOffsetDistance),
    TARVEK_STANDARD("fCollisionDamageMultiplier", Fixed, 2, fCollisionDamageMultiplier),
    TARVEK_STANDARD("nMonetaryValue", Integer, 0, nMonetaryValue),
    TARVEK_STANDARD("fSuspensionUpperLimit", Fixed, 2, fSuspensionUpperLimit),
    TARVEK_STANDARD("fSuspensionLowerLimit", Fixed, 2, fSuspensionLowerLimit),
    TARVEK_STANDARD("fSuspensionBias", Fixed, 2, fSuspensionBias),
    TARVEK_STANDARD("fSuspensionAntiDive", Fixed, 2, fSuspensionAntiDive),
    TARVEK_STANDARD("nFlags", HexFlags, 0, nFlags),
    TARVEK_STANDARD("nFrontLights", Integer, 0, nFrontLights),
    TARVEK_STANDARD("nRearLights", Integer, 0, nRearLights),
}};
#undef TARVEK_STANDARD

constexpr std::array<int, kExtraValueCount> kFlyingDecimals = {4, 2, 5, 3, 2, 4, 3, 4, 4,
                                                               3, 3, 4, 3, 3, 3, 1, 1, 1};

ValueSlot slotOf(const DataLine& line, int index) {
    if (line.standard != nullptr) return kStandardSlots[static_cast<std::size_t>(index)];
    int decimals = line.kind == ExtraKind::Flying ? kFlyingDecimals[static_cast<std::size_t>(index)] : 3;
    return {extraValueName(line.kind, index), ValueForm::Fixed, decimals,
            offsetof(ExtraRecord, values) + static_cast<std::size_t>(index) * sizeof(float)};
}

const unsigned char* recordBytes(const DataLine& line) {
    if (line.standard != nullptr) return reinterpret_cast<const unsigned char*>(line.standard);
    return reinterpret_cast<const unsigned char*>(line.extra);
}

std::size_t valueSize(ValueForm form) { return form == ValueForm::Letter ? 1 : 4; }

template <class T>
T valueAt(const DataLine& line, const ValueSlot& slot) {
    T value;
    std::memcpy(&value, recordBytes(line) + slot.offset, sizeof value);
    return value;
}

std::string hexText(std::uint32_t flags) {
    char digits[8];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[flags & 0xF];
        flags >>= 4;
    } while (flags != 0);
    std::string text;
    while (count > 0) text += digits[--count];
    return text;
}

std::string slotText(const DataLine& line, const ValueSlot& slot) {
    switch (slot.form) {
    case ValueForm::Fixed: return formatFixed(valueAt<float>(line, slot), slot.decimals);
    case ValueForm::Integer: return std::to_string(valueAt<std::int32_t>(line, slot));
    case ValueForm::Letter: return std::string(1, valueAt<char>(line, slot));
    case ValueForm::HexFlags: return hexText(valueAt<std::uint32_t>(line, slot));
    }
    return {};
}

// The same bytes write the same text; only different bytes need the text.
bool sameRaw(const DataLine& a, const DataLine& b, const ValueSlot& slot) {
    return std::memcmp(recordBytes(a) + slot.offset, recordBytes(b) + slot.offset, valueSize(slot.form)) == 0;
}

void copyValue(const DataLine& from, unsigned char* to, const ValueSlot& slot) {
    std::memcpy(to + slot.offset, recordBytes(from) + slot.offset, valueSize(slot.form));
}

}  // namespace

int lineValueCount(const DataLine& line) {
    return line.standard != nullptr ? kStandardFieldCount - 1 : extraValueCount(line.kind);
}

std::string_view lineValueName(const DataLine& line, int index) { return slotOf(line, index).name; }

std::string lineValueText(const DataLine& line, int index) { return slotText(line, slotOf(line, index)); }

bool isFlagsValue(const DataLine& line, int index) { return slotOf(line, index).form == ValueForm::HexFlags; }

// ---------------------------------------------------------------------------
// [SECTION] Differences
// ---------------------------------------------------------------------------

namespace {

bool sameText(const DataLine& a, const DataLine& b, const ValueSlot& slot) {
    return sameRaw(a, b, slot) || slotText(a, slot) == slotText(b, slot);
}

}  // namespace

std::vector<ValueChange> lineChanges(const DataLine& before, const DataLine& after) {
    std::vector<ValueChange> changes;
    for (int i = 0; i < lineValueCount(after); ++i) {
        ValueSlot slot = slotOf(after, i);
        if (sameRaw(before, after, slot)) continue;
        std::string old = slotText(before, slot);
        std::string now = slotText(after, slot);
        if (old != now) changes.push_back({i, slot.name, std::move(old), std::move(now)});
    }
    return changes;
}

bool sameLineValues(const DataLine& a, const DataLine& b) {
    for (int i = 0; i < lineValueCount(a); ++i) {
        if (!sameText(a, b, slotOf(a, i))) return false;
    }
    return true;
}

namespace {

std::string flagName(int bit) {
    if (bit < kFlagCount) return std::string(kFlagNames[static_cast<std::size_t>(bit)]);
    return "bit" + std::to_string(bit);
}

}  // namespace

void flagChangeNames(std::uint32_t before, std::uint32_t after, std::vector<std::string>& set,
                     std::vector<std::string>& cleared) {
    for (int bit = 0; bit < 32; ++bit) {
        std::uint32_t mask = std::uint32_t{1} << bit;
        if ((before & mask) == (after & mask)) continue;
        ((after & mask) != 0 ? set : cleared).push_back(flagName(bit));
    }
}

std::string flagChangeText(std::uint32_t before, std::uint32_t after) {
    std::vector<std::string> set;
    std::vector<std::string> cleared;
    flagChangeNames(before, after, set, cleared);
    std::string text;
    for (const std::string& name : set) text += (text.empty() ? "+" : " +") + name;
    for (const std::string& name : cleared) text += (text.empty() ? "-" : " -") + name;
    return text;
}

// ---------------------------------------------------------------------------
// [SECTION] Three-way merge of one line
// ---------------------------------------------------------------------------

namespace {

// Per bit: the side that changed it from the base; both changed it alike.
std::uint32_t mergedFlags(std::uint32_t base, std::uint32_t ours, std::uint32_t theirs) {
    std::uint32_t oursChanged = ours ^ base;
    return (ours & oursChanged) | (theirs & ~oursChanged);
}

void mergeValues(const DataLine* base, const DataLine& ours, const DataLine& theirs, unsigned char* merged,
                 MergeSide settle, std::vector<ValueConflict>& conflicts) {
    for (int i = 0; i < lineValueCount(ours); ++i) {
        ValueSlot slot = slotOf(ours, i);
        if (sameText(ours, theirs, slot)) continue;  // ours is in `merged` already
        if (base != nullptr && slot.form == ValueForm::HexFlags) {
            std::uint32_t flags = mergedFlags(valueAt<std::uint32_t>(*base, slot), valueAt<std::uint32_t>(ours, slot),
                                              valueAt<std::uint32_t>(theirs, slot));
            std::memcpy(merged + slot.offset, &flags, sizeof flags);
            continue;
        }
        bool oursChanged = base == nullptr || !sameText(*base, ours, slot);
        bool theirsChanged = base == nullptr || !sameText(*base, theirs, slot);
        if (!theirsChanged) continue;
        if (!oursChanged) {
            copyValue(theirs, merged, slot);
            continue;
        }
        conflicts.push_back({i, slot.name, base != nullptr ? slotText(*base, slot) : std::string(),
                             slotText(ours, slot), slotText(theirs, slot)});
        if (settle == MergeSide::Theirs) copyValue(theirs, merged, slot);
    }
}

}  // namespace

std::vector<ValueConflict> mergeStandardLine(const HandlingRecord* base, const HandlingRecord& ours,
                                             const HandlingRecord& theirs, HandlingRecord& merged,
                                             MergeSide settle) {
    std::vector<ValueConflict> conflicts;
    DataLine baseLine = base != nullptr ? dataLine(*base) : DataLine{};
    mergeValues(base != nullptr ? &baseLine : nullptr, dataLine(ours), dataLine(theirs),
                reinterpret_cast<unsigned char*>(&merged), settle, conflicts);
    return conflicts;
}

std::vector<ValueConflict> mergeExtraLine(ExtraKind kind, const ExtraRecord* base, const ExtraRecord& ours,
                                          const ExtraRecord& theirs, ExtraRecord& merged, MergeSide settle) {
    std::vector<ValueConflict> conflicts;
    DataLine baseLine = base != nullptr ? dataLine(kind, *base) : DataLine{};
    mergeValues(base != nullptr ? &baseLine : nullptr, dataLine(kind, ours), dataLine(kind, theirs),
                reinterpret_cast<unsigned char*>(&merged), settle, conflicts);
    return conflicts;
}
