// handling_roundtrip_fuzz.cpp - any bytes through the reader and the writer.
//
// Whatever a modder, a mod pack or a broken download left in the handling
// file, loading and saving must never crash, leak or lose a vehicle. For any
// input this target reads the bytes, writes the set, reads that text back as
// it lies on disk (CR LF) and writes it again, and aborts (so libFuzzer keeps
// the input) when one of these stops holding:
//   - every written line fits one read piece (1022 characters with its line
//     end), or the vehicle on it would be cut in two at the next load;
//   - the second read has the same records, in the same order, in every
//     list, with the same identifiers, integers, characters and flags;
//   - every float of the second read is exactly the float its written text
//     reads as;
//   - each extra record's owner is, by position, the first vehicle carrying
//     its identifier (written files put every vehicle first, so the second
//     read links every extra that has a vehicle; the first read links it to
//     the same vehicle or, when its line came first, to none), and each
//     vehicle's link of a kind is the last extra of that kind it owns;
//   - the second text equals the first whenever every float lies within the
//     magnitudes for which its column's decimals survive a float.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "file_io.h"
#include "handling_records.h"
#include "numbers.h"
#include "reader.h"
#include "writer.h"

namespace {

// ---------------------------------------------------------------------------
// What a written line keeps of each value
// ---------------------------------------------------------------------------

struct FloatColumn {
    const char* name;
    int decimals;
    float (*get)(const HandlingRecord&);
};

// The floats of the standard line and the decimals the writer gives them.
const FloatColumn kStandardFloats[] = {
    {"fMass", 1, [](const HandlingRecord& r) { return r.fMass; }},
    {"Dimensions.x", 2, [](const HandlingRecord& r) { return r.Dimensions.x; }},
    {"Dimensions.y", 2, [](const HandlingRecord& r) { return r.Dimensions.y; }},
    {"Dimensions.z", 2, [](const HandlingRecord& r) { return r.Dimensions.z; }},
    {"CentreOfMass.x", 2, [](const HandlingRecord& r) { return r.CentreOfMass.x; }},
    {"CentreOfMass.y", 2, [](const HandlingRecord& r) { return r.CentreOfMass.y; }},
    {"CentreOfMass.z", 2, [](const HandlingRecord& r) { return r.CentreOfMass.z; }},
    {"fTractionMultiplier", 2, [](const HandlingRecord& r) { return r.fTractionMultiplier; }},
    {"fTractionLoss", 2, [](const HandlingRecord& r) { return r.fTractionLoss; }},
    {"fTractionBias", 2, [](const HandlingRecord& r) { return r.fTractionBias; }},
    {"fMaxVelocity", 2, [](const HandlingRecord& r) { return r.TransmissionData.fMaxVelocity; }},
    {"fEngineAcceleration", 2,
     [](const HandlingRecord& r) { return r.TransmissionData.fEngineAcceleration; }},
    {"fBrakeDeceleration", 2, [](const HandlingRecord& r) { return r.fBrakeDeceleration; }},
    {"fBrakeBias", 2, [](const HandlingRecord& r) { return r.fBrakeBias; }},
    {"fSteeringLock", 2, [](const HandlingRecord& r) { return r.fSteeringLock; }},
    {"fSuspensionForceLevel", 2, [](const HandlingRecord& r) { return r.fSuspensionForceLevel; }},
    {"fSuspensionDampingLevel", 2,
     [](const HandlingRecord& r) { return r.fSuspensionDampingLevel; }},
    {"fSeatOffsetDistance", 2, [](const HandlingRecord& r) { return r.fSeatOffsetDistance; }},
    {"fCollisionDamageMultiplier", 2,
     [](const HandlingRecord& r) { return r.fCollisionDamageMultiplier; }},
    {"fSuspensionUpperLimit", 2, [](const HandlingRecord& r) { return r.fSuspensionUpperLimit; }},
    {"fSuspensionLowerLimit", 2, [](const HandlingRecord& r) { return r.fSuspensionLowerLimit; }},
    {"fSuspensionBias", 2, [](const HandlingRecord& r) { return r.fSuspensionBias; }},
    {"fSuspensionAntiDive", 2, [](const HandlingRecord& r) { return r.fSuspensionAntiDive; }},
};

// The integers and characters of the standard line, which survive exactly.
const struct {
    const char* name;
    std::int64_t (*get)(const HandlingRecord&);
} kStandardExactFields[] = {
    {"nPercentSubmerged", [](const HandlingRecord& r) -> std::int64_t { return r.nPercentSubmerged; }},
    {"nNumberOfGears", [](const HandlingRecord& r) -> std::int64_t { return r.TransmissionData.nNumberOfGears; }},
    {"nDriveType", [](const HandlingRecord& r) -> std::int64_t { return r.TransmissionData.nDriveType; }},
    {"nEngineType", [](const HandlingRecord& r) -> std::int64_t { return r.TransmissionData.nEngineType; }},
    {"bABS", [](const HandlingRecord& r) -> std::int64_t { return r.bABS; }},
    {"nMonetaryValue", [](const HandlingRecord& r) -> std::int64_t { return r.nMonetaryValue; }},
    {"nFlags", [](const HandlingRecord& r) -> std::int64_t { return r.nFlags; }},
    {"nFrontLights", [](const HandlingRecord& r) -> std::int64_t { return r.nFrontLights; }},
    {"nRearLights", [](const HandlingRecord& r) -> std::int64_t { return r.nRearLights; }},
};

// Decimals of each written value of an extra line, by kind and index.
constexpr int kBoatDecimals[] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
constexpr int kBikeDecimals[] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
constexpr int kFlyingDecimals[] = {4, 2, 5, 3, 2, 4, 3, 4, 4, 3, 3, 4, 3, 3, 3, 1, 1, 1};

const int* extraDecimals(ExtraKind kind) {
    switch (kind) {
    case ExtraKind::Boat: return kBoatDecimals;
    case ExtraKind::Bike: return kBikeDecimals;
    case ExtraKind::Flying: break;
    }
    return kFlyingDecimals;
}

// Below this magnitude a value written with `decimals` reads back as a
// float that is written as the same text again.
double stableMagnitude(int decimals) {
    switch (decimals) {
    case 1:
    case 2: return 100000.0;
    case 3: return 10000.0;
    case 4: return 1000.0;
    case 5: return 100.0;
    }
    return 0.0;
}

// ---------------------------------------------------------------------------
// Checking
// ---------------------------------------------------------------------------

[[noreturn]] void broken(const char* what, const char* field, std::size_t index) {
    std::fprintf(stderr, "round trip broken: %s (%s, index %zu)\n", what, field, index);
    std::fflush(stderr);
    std::abort();
}

void require(bool holds, const char* what, const char* field, std::size_t index) {
    if (!holds) broken(what, field, index);
}

// Tracks whether every float seen so far keeps its text through a float.
struct Comparison {
    bool textMustMatch = true;

    // `second` must be the float that the written text of `first` reads as.
    void compareFloat(float first, float second, int decimals, const char* field, std::size_t index) {
        require(std::isfinite(first), "a value read is not finite", field, index);
        float written = parseFloatText(formatFixed(first, decimals));
        require(std::bit_cast<std::uint32_t>(written) == std::bit_cast<std::uint32_t>(second),
                "a float did not read back as its written text", field, index);
        if (!(std::fabs(first) < stableMagnitude(decimals))) textMustMatch = false;
    }
};

template <class Record>
std::vector<const Record*> listOf(const RecordList<Record>& list) {
    std::vector<const Record*> out;
    for (const Record& record : list) out.push_back(&record);
    return out;
}

void compareRecords(const HandlingSet& first, const HandlingSet& second, Comparison& comparison) {
    std::vector<const HandlingRecord*> a = listOf(first.records);
    std::vector<const HandlingRecord*> b = listOf(second.records);
    require(a.size() == b.size(), "the number of vehicles changed", "records", a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        require(identifierOf(*a[i]) == identifierOf(*b[i]), "an identifier changed", "identifier", i);
        for (const auto& field : kStandardExactFields) {
            require(field.get(*a[i]) == field.get(*b[i]), "a value changed", field.name, i);
        }
        for (const FloatColumn& column : kStandardFloats) {
            comparison.compareFloat(column.get(*a[i]), column.get(*b[i]), column.decimals, column.name, i);
        }
    }
}

void compareExtras(const HandlingSet& first, const HandlingSet& second, ExtraKind kind,
                   Comparison& comparison) {
    std::vector<const ExtraRecord*> a = listOf(first.extras(kind));
    std::vector<const ExtraRecord*> b = listOf(second.extras(kind));
    const char* list = kind == ExtraKind::Boat ? "boatExtras" : kind == ExtraKind::Bike ? "bikeExtras" : "flyingExtras";
    require(a.size() == b.size(), "the number of extra records changed", list, a.size());
    const int* decimals = extraDecimals(kind);
    for (std::size_t i = 0; i < a.size(); ++i) {
        require(identifierOf(*a[i]) == identifierOf(*b[i]), "an identifier changed", list, i);
        for (int v = 0; v < kExtraValueCount; ++v) {
            if (v < extraValueCount(kind)) {
                comparison.compareFloat(a[i]->values[v], b[i]->values[v], decimals[v], list, i);
            } else {
                require(a[i]->values[v] == 0 && b[i]->values[v] == 0, "an unused value is not 0", list, i);
            }
        }
    }
}

// Position of each vehicle in `records`, and -1 for none.
std::unordered_map<const HandlingRecord*, long> vehiclePositions(const HandlingSet& set) {
    std::unordered_map<const HandlingRecord*, long> positions{{nullptr, -1}};
    long index = 0;
    for (const HandlingRecord& record : set.records) positions[&record] = index++;
    return positions;
}

ExtraRecord* linkOf(const HandlingRecord& record, ExtraKind kind) {
    switch (kind) {
    case ExtraKind::Boat: return record.boatExtra;
    case ExtraKind::Bike: return record.bikeExtra;
    case ExtraKind::Flying: break;
    }
    return record.flyingExtra;
}

// Every vehicle's link of `kind` is the last extra of that kind it owns.
void checkVehicleLinks(const HandlingSet& set, ExtraKind kind, const char* which) {
    std::unordered_map<const HandlingRecord*, const ExtraRecord*> lastOwned;
    for (const ExtraRecord& extra : set.extras(kind)) {
        if (extra.owner != nullptr) lastOwned[extra.owner] = &extra;
    }
    std::size_t index = 0;
    for (const HandlingRecord& record : set.records) {
        auto found = lastOwned.find(&record);
        const ExtraRecord* expected = found == lastOwned.end() ? nullptr : found->second;
        require(linkOf(record, kind) == expected, "a vehicle's link is not its last extra", which, index++);
    }
}

// Owners by position: the second read links every extra to the first vehicle
// with its identifier; the first read to that vehicle or to none.
void compareOwners(const HandlingSet& first, const HandlingSet& second, ExtraKind kind) {
    auto firstPositions = vehiclePositions(first);
    auto secondPositions = vehiclePositions(second);
    std::vector<const ExtraRecord*> a = listOf(first.extras(kind));
    std::vector<const ExtraRecord*> b = listOf(second.extras(kind));
    for (std::size_t i = 0; i < a.size(); ++i) {
        long vehicle = firstPositions.at(findRecord(first, identifierOf(*a[i])));
        long ownerFirst = firstPositions.at(a[i]->owner);
        require(ownerFirst == -1 || ownerFirst == vehicle, "first read linked the wrong vehicle", "owner", i);
        require(secondPositions.at(b[i]->owner) == vehicle, "second read linked the wrong vehicle", "owner", i);
    }
    checkVehicleLinks(first, kind, "first read");
    checkVehicleLinks(second, kind, "second read");
}

// Reads as the checking tool does, wording every refused field: each
// message names its field and shows the refused token without raw control
// bytes, so it prints as one clean line whatever the file held.
void readExplaining(const std::string& bytes, HandlingSet& set) {
    readHandlingText(bytes, set, [](const LineOutcome& outcome) {
        if (outcome.failures == nullptr) return;
        for (const FieldFailure& failure : *outcome.failures) {
            std::string text = describeFieldFailure(failure);
            require(text.starts_with(failure.field), "a message does not name its field", "-", 0);
            bool plain = std::none_of(text.begin(), text.end(), [](char c) {
                auto byte = static_cast<unsigned char>(c);
                return byte < 0x20 || byte == 0x7F;
            });
            require(plain, "a message holds a control byte", "-", 0);
        }
    });
}

// A longer line would be read as two pieces, and its vehicle dropped.
void checkLineLengths(std::string_view text) {
    std::size_t index = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        require(length <= kLinePieceMax, "a written line is longer than a read piece", "-", index++);
        text.remove_prefix(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);

    HandlingSet first;
    readExplaining(bytes, first);
    std::string firstText = handlingFileText(first);
    checkLineLengths(firstText);

    HandlingSet second;
    readHandlingText(toCrLf(firstText), second);
    std::string secondText = handlingFileText(second);

    Comparison comparison;
    compareRecords(first, second, comparison);
    for (ExtraKind kind : kExtraKinds) {
        compareExtras(first, second, kind, comparison);
        compareOwners(first, second, kind);
    }
    if (comparison.textMustMatch && secondText != firstText) {
        broken("the second written text differs from the first", "-", 0);
    }
    return 0;
}
