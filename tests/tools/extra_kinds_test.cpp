// Every kind of extra line, as kExtraLineKinds lists them, through the
// writer, the reader, `check` and `diff`, with a vehicle whose name starts
// with the kind's marker (and one whose name starts with the comment
// marker): each is written with the indent that keeps it a vehicle, read
// back whole and linked to its own line, and reported by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format.h"
#include "handling_records.h"
#include "reader.h"
#include "tool_run.h"
#include "writer.h"

namespace {

using namespace tool_test;

HandlingRecord vehicleNamed(const std::string& identifier, std::uint32_t flags) {
    HandlingRecord record;
    std::strncpy(record.identifier, identifier.c_str(), kIdentifierMaxLength);
    record.fMass = 1500.0f;
    record.Dimensions = {1.8f, 4.2f, 1.4f};
    record.nPercentSubmerged = 75;
    record.fTractionMultiplier = 0.8f;
    record.TransmissionData = {4, 150.0f, 8.0f, 'R', 'P'};
    record.fBrakeDeceleration = 8.0f;
    record.fSteeringLock = 30.0f;
    record.fCollisionDamageMultiplier = 1.0f;
    record.nMonetaryValue = 20000;
    record.nFlags = flags;
    return record;
}

ExtraRecord extraNamed(const std::string& identifier, float first) {
    ExtraRecord extra;
    std::strncpy(extra.identifier, identifier.c_str(), kIdentifierMaxLength);
    for (int i = 0; i < kExtraValueCount; ++i) extra.values[i] = first + 0.25f * static_cast<float>(i);
    return extra;
}

// The identifier of the kind's vehicle: its marker, then its name.
std::string identifierOf(const ExtraLineKind& row) {
    std::string name(row.name);
    for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
    return std::string(1, row.marker) + name;
}

// One vehicle per kind, named with the kind's marker, with its flags and a
// line of its kind; and a vehicle named with the comment marker.
HandlingSet everyKind(float firstValue) {
    HandlingSet set;
    for (const ExtraLineKind& row : kExtraLineKinds) appendRecord(set, vehicleNamed(identifierOf(row), row.flags));
    appendRecord(set, vehicleNamed(std::string(1, kCommentMarker) + "NOTE", 0));
    for (const ExtraLineKind& row : kExtraLineKinds) appendExtra(set, row.kind, extraNamed(identifierOf(row), firstValue));
    return set;
}

TEST(ExtraLineKinds, everyKindRoundTripsThroughReaderWriterCheckAndDiff) {
    const std::string bytes = handlingFileBytes(everyKind(0.5f));

    // Every vehicle whose name starts with a marker is written one space in.
    for (const ExtraLineKind& row : kExtraLineKinds)
        EXPECT_NE(bytes.find("\r\n " + identifierOf(row) + " "), std::string::npos) << row.name;
    EXPECT_NE(bytes.find("\r\n ;NOTE "), std::string::npos);

    // Read back: every vehicle, each linked to its own line of its own kind
    // and no other, and written again byte for byte.
    HandlingSet read;
    readHandlingText(bytes, read);
    ASSERT_EQ(read.records.size(), kExtraLineKinds.size() + 1);
    for (const ExtraLineKind& row : kExtraLineKinds) {
        SCOPED_TRACE(row.name);
        const HandlingRecord* vehicle = findRecord(std::as_const(read), identifierOf(row));
        ASSERT_NE(vehicle, nullptr);
        EXPECT_EQ(vehicle->nFlags, row.flags);
        ASSERT_EQ(read.extras(row.kind).size(), 1u);
        EXPECT_EQ(vehicle->*row.link, read.extras(row.kind).head());
        for (const ExtraLineKind& other : kExtraLineKinds) {
            if (other.kind != row.kind) {
                EXPECT_EQ(vehicle->*other.link, nullptr) << other.name;
            }
        }
        EXPECT_EQ((vehicle->*row.link)->values[0], 0.5f);
        for (int i = row.valueCount; i < kExtraValueCount; ++i)
            EXPECT_EQ((vehicle->*row.link)->values[i], 0.0f) << i;  // beyond the kind's values: none read
    }
    EXPECT_NE(findRecord(std::as_const(read), ";NOTE"), nullptr);
    EXPECT_EQ(handlingFileBytes(read), bytes);

    // check: nothing dropped, no warning (each vehicle has the line its flags ask for).
    ScratchFolder scratch;
    writeBytes(scratch / "old.cfg", bytes);
    ToolRun check = runTool({"check", scratch / "old.cfg"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, (scratch / "old.cfg").string() + ": " + std::to_string(kExtraLineKinds.size() + 1) +
                             " vehicles, " + std::to_string(kExtraLineKinds.size()) +
                             " extra lines; nothing would be dropped, no warnings\n");

    // diff: the first value of every kind's line changed, each reported by
    // the kind's name and the value's.
    writeBytes(scratch / "new.cfg", handlingFileBytes(everyKind(1.5f)));
    ToolRun diff = runTool({"diff", scratch / "old.cfg", scratch / "new.cfg"});
    EXPECT_EQ(diff.status, 1) << diff.err;
    for (const ExtraLineKind& row : kExtraLineKinds) {
        const std::string said = identifierOf(row) + " " + std::string(row.name) + " line: " +
                                 std::string(row.values[0].name) + " ";
        EXPECT_NE(diff.out.find(said), std::string::npos) << said << "\n" << diff.out;
    }
}

// A vehicle name of 1,021 characters, a marker first: the line is refused
// (an identifier holds 14), never cut into a vehicle of another name, and
// the vehicles around it are kept.
TEST(ExtraLineKinds, anIdentifierOf1021CharactersIsRefusedWhole) {
    const std::string around = handlingFileBytes(everyKind(0.5f));
    for (const ExtraLineKind& row : kExtraLineKinds) {
        SCOPED_TRACE(row.name);
        const std::string longName = std::string(1, row.marker) + std::string(1020, 'W');
        std::string bytes = longName + " 1500.0\r\n" + around;
        HandlingSet read;
        readHandlingText(bytes, read);
        EXPECT_EQ(read.records.size(), kExtraLineKinds.size() + 1);
        EXPECT_EQ(read.extras(row.kind).size(), 1u);
        for (const HandlingRecord& record : read.records) EXPECT_NE(record.identifier[1], 'W');
    }
}

}  // namespace
