// generated_file.cpp - vehicles with values inside the documented ranges,
// varied so that the numbers take their usual widths.
#include "generated_file.h"

#include <cstdio>

#include "writer.h"

namespace {

void nameVehicle(char (&identifier)[kIdentifierSize], int index) {
    std::snprintf(identifier, sizeof identifier, "BENCH%07d", index);
}

// The name of vehicle `index` of `count`: the index itself, or with
// `shuffled` the index times a prime larger than any count, modulo count
// (a permutation, since the two share no factor).
int nameNumber(int index, int count, bool shuffled) {
    return shuffled ? static_cast<int>(static_cast<long long>(index) * 1000003 % count) : index;
}

HandlingRecord generatedRecord(int index, int name) {
    HandlingRecord r;
    nameVehicle(r.identifier, name);
    const float step = static_cast<float>(index % 100) / 100.0f;  // 0 to 0.99
    r.fMass = 800.0f + static_cast<float>(index % 9000) + 0.5f;
    r.Dimensions = {1.6f + step, 3.5f + 2 * step, 1.3f + step};
    r.CentreOfMass = {0.0f, 0.1f * step, -0.2f + 0.3f * step};
    r.nPercentSubmerged = 60 + index % 50;
    r.fTractionMultiplier = 0.8f + step;
    r.fTractionLoss = 0.7f + 0.2f * step;
    r.fTractionBias = 0.45f + 0.1f * step;
    r.TransmissionData = {1 + index % 4, 90.0f + 50 * step, 2.0f + 7 * step, "FR4"[index % 3], "PDE"[index % 3]};
    r.fBrakeDeceleration = 4.0f + 5 * step;
    r.fBrakeBias = 0.5f;
    r.bABS = index % 2;
    r.fSteeringLock = 25.0f + 10 * step;
    r.fSuspensionForceLevel = 1.0f + step;
    r.fSuspensionDampingLevel = 0.1f + 0.05f * step;
    r.fSeatOffsetDistance = 0.2f;
    r.fCollisionDamageMultiplier = 0.5f + step;
    r.nMonetaryValue = 1000 + index % 90000;
    r.fSuspensionUpperLimit = 0.3f;
    r.fSuspensionLowerLimit = -0.15f - 0.1f * step;
    r.fSuspensionBias = 0.5f;
    r.fSuspensionAntiDive = 0.2f * step;
    r.nFlags = static_cast<std::uint32_t>(index * 2654435761u) & 0x7FFFFFu;
    r.nFrontLights = index % 4;
    r.nRearLights = (index / 4) % 4;
    return r;
}

ExtraRecord generatedExtra(int index, int name) {
    ExtraRecord extra;
    nameVehicle(extra.identifier, name);
    for (int i = 0; i < kExtraValueCount; ++i)
        extra.values[i] = static_cast<float>((index + i * 37) % 1000) / 250.0f - 1.0f;
    return extra;
}

}  // namespace

void fillGeneratedSet(HandlingSet& set, int vehicles, bool shuffled) {
    for (int i = 0; i < vehicles; ++i) appendRecord(set, generatedRecord(i, nameNumber(i, vehicles, shuffled)));
    for (int i = 0; i < vehicles; i += 5)
        appendExtra(set, kExtraKinds[(i / 5) % 3], generatedExtra(i, nameNumber(i, vehicles, shuffled)));
}

std::string generatedFileBytes(int vehicles, bool shuffled) {
    HandlingSet set;
    fillGeneratedSet(set, vehicles, shuffled);
    return handlingFileBytes(set);
}
