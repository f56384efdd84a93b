// documented_ranges.cpp - the range table of the file's field descriptions,
// and the lights, whose lists in the editor offer 0 to 3.
#include "documented_ranges.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

enum class Kind {
    Float,      // a float, checked for every vehicle
    BoatFloat,  // a float that a boat uses for something else: not checked for boats
    Integer,    // an integer
    Lights,     // an integer the editor offers as 0 to 3; the file documents no range
};

struct DocumentedRange {
    int column;  // index in kStandardColumns (0 = A)
    Kind kind;
    double low;
    double high;
    double (*value)(const HandlingRecord&);
};

using R = const HandlingRecord&;

const DocumentedRange kDocumentedRanges[] = {
    {1, Kind::Float, 1, 50000, [](R r) -> double { return r.fMass; }},
    {2, Kind::Float, 0, 20, [](R r) -> double { return r.Dimensions.x; }},
    {3, Kind::Float, 0, 20, [](R r) -> double { return r.Dimensions.y; }},
    {4, Kind::Float, 0, 20, [](R r) -> double { return r.Dimensions.z; }},
    {5, Kind::Float, -10, 10, [](R r) -> double { return r.CentreOfMass.x; }},
    {6, Kind::Float, -10, 10, [](R r) -> double { return r.CentreOfMass.y; }},
    {7, Kind::Float, -10, 10, [](R r) -> double { return r.CentreOfMass.z; }},
    {8, Kind::Integer, 10, 120, [](R r) -> double { return r.nPercentSubmerged; }},
    {9, Kind::BoatFloat, 0.5, 2, [](R r) -> double { return r.fTractionMultiplier; }},
    {10, Kind::BoatFloat, 0, 1, [](R r) -> double { return r.fTractionLoss; }},
    {11, Kind::BoatFloat, 0, 1, [](R r) -> double { return r.fTractionBias; }},
    {12, Kind::Integer, 1, 4, [](R r) -> double { return r.TransmissionData.nNumberOfGears; }},
    {13, Kind::Float, 5, 150, [](R r) -> double { return r.TransmissionData.fMaxVelocity; }},
    {14, Kind::Float, 0.1, 10, [](R r) -> double { return r.TransmissionData.fEngineAcceleration; }},
    {17, Kind::BoatFloat, 0.1, 10, [](R r) -> double { return r.fBrakeDeceleration; }},
    {18, Kind::BoatFloat, 0, 1, [](R r) -> double { return r.fBrakeBias; }},
    {20, Kind::Float, 10, 40, [](R r) -> double { return r.fSteeringLock; }},
    {24, Kind::Float, 0.2, 5, [](R r) -> double { return r.fCollisionDamageMultiplier; }},
    {25, Kind::Integer, 1, 100000, [](R r) -> double { return r.nMonetaryValue; }},
    {31, Kind::Lights, 0, 3, [](R r) -> double { return r.nFrontLights; }},
    {32, Kind::Lights, 0, 3, [](R r) -> double { return r.nRearLights; }},
};

// The shortest text that reads back as the same float (or double), so a
// modder sees the number as typed: 60000.5, not 60000.500000.
template <class Number>
std::string shortestText(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string valueText(const DocumentedRange& range, double value) {
    if (range.kind == Kind::Integer || range.kind == Kind::Lights) return std::to_string(static_cast<std::int64_t>(value));
    return shortestText(static_cast<float>(value));
}

std::string rangeWarning(const DocumentedRange& range, double value) {
    std::string text(kStandardColumns[static_cast<std::size_t>(range.column)].field);
    text += ' ' + valueText(range, value) + " is outside ";
    std::string bounds = shortestText(range.low) + " to " + shortestText(range.high);
    if (range.kind == Kind::Lights) return text + bounds + ", the values the editor's lists show";
    return text + "the documented range " + bounds;
}

}  // namespace

void checkDocumentedRanges(const HandlingRecord& record, const Location& at, Findings& findings) {
    const bool isBoat = (record.nFlags & kFlagIsBoat) != 0;
    for (const DocumentedRange& range : kDocumentedRanges) {
        if (isBoat && range.kind == Kind::BoatFloat) continue;
        double value = range.value(record);
        if (value < range.low || value > range.high)
            findings.push_back({at, Severity::Warning, rangeWarning(range, value)});
    }
}
