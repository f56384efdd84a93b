#include "writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "reader.h"

namespace {

// The fixture's bytes, read here without the library under test.
std::string fixture(const char* name) {
    std::ifstream in(std::string(TARVEK_FIXTURES "/") + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ExtraRecord extra(const char* identifier, std::initializer_list<float> values) {
    ExtraRecord record;
    std::strncpy(record.identifier, identifier, kIdentifierSize - 1);
    std::copy(values.begin(), values.end(), record.values);
    return record;
}

HandlingRecord vehicle(const char* identifier) {
    HandlingRecord record;
    std::strncpy(record.identifier, identifier, kIdentifierSize - 1);
    return record;
}

// The set whose text tests/fixtures/small_set.cfg holds: identifiers of 14
// and 5 characters, one beginning with ';', a duplicate, flags 9A00, 0,
// 80000 and 4000000, exact halves in several precisions, an orphan boat
// line and a boat value beyond the boat's 14.
void fillSmallSet(HandlingSet& set) {
    HandlingRecord full = vehicle("ABCDEFGHIJKLMN");
    full.fMass = 1500.25f;
    full.Dimensions = {2.0f, 4.5f, 1.25f};
    full.CentreOfMass = {0.0f, 0.125f, -0.125f};
    full.nPercentSubmerged = 75;
    full.fTractionMultiplier = 0.8f;
    full.fTractionLoss = 0.75f;
    full.fTractionBias = 0.5f;
    full.TransmissionData = {4, 150.0f, 9.5f, '4', 'E'};
    full.fBrakeDeceleration = 7.0f;
    full.fBrakeBias = 0.55f;
    full.bABS = 1;
    full.fSteeringLock = 30.0f;
    full.fSuspensionForceLevel = 1.4f;
    full.fSuspensionDampingLevel = 0.1f;
    full.fSeatOffsetDistance = 0.25f;
    full.fCollisionDamageMultiplier = 0.5f;
    full.nMonetaryValue = 25000;
    full.fSuspensionUpperLimit = 0.3f;
    full.fSuspensionLowerLimit = -0.001f;
    full.fSuspensionBias = 0.5f;
    full.fSuspensionAntiDive = 0.3f;
    full.nFlags = 0x9A00;
    full.nFrontLights = 3;
    full.nRearLights = 1;
    appendRecord(set, full);

    HandlingRecord volta = vehicle("VOLTA");
    volta.fMass = 850.0f;
    volta.Dimensions = {1.6f, 3.5f, 1.4f};
    volta.CentreOfMass = {0.0f, -0.3f, -0.1f};
    volta.nPercentSubmerged = 70;
    volta.fTractionMultiplier = 1.1f;
    volta.fTractionLoss = 0.9f;
    volta.fTractionBias = 0.52f;
    volta.TransmissionData = {3, 120.0f, 6.0f, 'F', 'P'};
    volta.fBrakeDeceleration = 7.5f;
    volta.fBrakeBias = 0.6f;
    volta.bABS = 0;
    volta.fSteeringLock = 38.0f;
    volta.fSuspensionForceLevel = 2.0f;
    volta.fSuspensionDampingLevel = 0.14f;
    volta.fSeatOffsetDistance = 0.18f;
    volta.fCollisionDamageMultiplier = 0.7f;
    volta.nMonetaryValue = -5;
    volta.fSuspensionUpperLimit = 0.28f;
    volta.fSuspensionLowerLimit = -0.14f;
    volta.fSuspensionBias = 0.55f;
    volta.fSuspensionAntiDive = 0.2f;
    appendRecord(set, volta);

    HandlingRecord hidden = vehicle(";HIDDEN");
    hidden.fMass = 3300.0f;
    hidden.Dimensions = {2.4f, 6.0f, 2.5f};
    hidden.nPercentSubmerged = 110;
    hidden.fTractionMultiplier = 0.72f;
    hidden.fTractionLoss = 0.68f;
    hidden.fTractionBias = 0.48f;
    hidden.TransmissionData = {1, 45.0f, 0.1f, 'R', 'D'};
    hidden.fBrakeDeceleration = 6.5f;
    hidden.fBrakeBias = 0.45f;
    hidden.fSteeringLock = 10.0f;
    hidden.fSuspensionForceLevel = 1.3f;
    hidden.fSuspensionDampingLevel = 0.09f;
    hidden.fSeatOffsetDistance = 0.33f;
    hidden.fCollisionDamageMultiplier = 0.45f;
    hidden.nMonetaryValue = 100000;
    hidden.fSuspensionUpperLimit = 0.32f;
    hidden.fSuspensionLowerLimit = -0.22f;
    hidden.fSuspensionBias = 0.5f;
    hidden.fSuspensionAntiDive = 0.3f;
    hidden.nFlags = kFlagIsBoat;
    hidden.nFrontLights = 2;
    hidden.nRearLights = 2;
    appendRecord(set, hidden);

    HandlingRecord second = vehicle("VOLTA");
    second.fMass = 900.05f;
    second.TransmissionData = {0, 0.0f, 0.0f, 'R', 'P'};
    second.nFlags = 0x4000000;
    appendRecord(set, second);

    appendExtra(set, ExtraKind::Boat,
                extra("ABCDEFGHIJKLMN", {0.0625f, -1.5f, 2.0005f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12.5f, 99.0f}));
    appendExtra(set, ExtraKind::Boat, extra("NOBODY", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    appendExtra(set, ExtraKind::Bike, extra("VOLTA", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                                      1.1f, 1.2f, 1.3f, 1.4f, 1.5f}));
    appendExtra(set, ExtraKind::Flying,
                extra("VOLTA", {0.03125f, 0.25f, 0.015625f, 1.0005f, 0.005f, 0.5f, 0.3f, 0.25f, 0.125f, 0.001f,
                                0.0005f, 0.00005f, -0.5f, 0.0f, 1.0f, 0.25f, -0.75f, 100.0f}));
}

TEST(Writer, emptySetWritesEveryFixedLine) {
    HandlingSet set;
    EXPECT_EQ(handlingFileText(set), fixture("empty_set.cfg"));
}

TEST(Writer, smallSetWritesItsExactText) {
    HandlingSet set;
    fillSmallSet(set);
    EXPECT_EQ(handlingFileText(set), fixture("small_set.cfg"));
}

TEST(Writer, fileBytesAreTheTextWithCrLf) {
    HandlingSet set;
    fillSmallSet(set);
    std::string expected;
    for (char c : fixture("small_set.cfg")) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(handlingFileBytes(set), expected);
}

// Blocks of a file several blocks long, and a sink that gives up.
TEST(Writer, bytesGivenInBlocksAreTheFileBytes) {
    HandlingSet set;
    readHandlingText(fixture("small_set.cfg"), set);
    HandlingRecord copy = *set.records.head();
    for (int i = 0; i < 2000; ++i) appendRecord(set, copy);
    std::string joined;
    std::size_t blocks = 0;
    EXPECT_TRUE(writeHandlingBytes(set, [&](std::string_view block) {
        joined += block;
        return ++blocks > 0;
    }));
    EXPECT_EQ(joined, handlingFileBytes(set));
    EXPECT_GT(blocks, 3u);

    std::size_t given = 0;
    EXPECT_FALSE(writeHandlingBytes(set, [&given](std::string_view) { return ++given < 2; }));
    EXPECT_EQ(given, 2u);
}

TEST(Writer, aWrittenFileReadsBackToTheSameText) {
    std::string written = fixture("small_set.cfg");
    HandlingSet set;
    readHandlingText(written, set);
    EXPECT_EQ(handlingFileText(set), written);
}

TEST(Writer, readWriteReadWriteGivesTheSameText) {
    // Loose spacing, CR LF, exponents, many decimals, words for numbers,
    // duplicates, an orphan and an extra line before its vehicle.
    const std::string input =
        "; hand-edited\r\n"
        "$  LATE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\r\n"
        "\t LATE   1.23456e3 2.005 4.125\t1 0 0.0625 -0.0625 75 0.8 0.75 0.5 4 150 9.5 R P 7 0.55 1 30 1.4 0.1"
        " 0.25 0.5 25000 0.3 -0.15 0.5 0.3 FFFFFFF 3 1\r\n"
        "DUP heavy 1 1 1 0 0 0 10 1 0.5 0.5 1 5 0.1 F D 0.1 0 0 10 1 1 0 1 1 0 0 0 0 0 0 0\r\n"
        "DUP 2 1 1 1 0 0 0 10 1 0.5 0.5 1 5 0.1 F D 0.1 0 0 10 1 1 0 1 1 0 0 0 0 0 0 0 \n"
        "%DUP 0.0005 -0.0005 3 4 5 6 7 8 9 10 11 12 13 14\r\n"
        "!GHOST 0.123456 2 3 4 5 6 7 8 9 10 11 12 13 14 15\r\n";
    HandlingSet first;
    readHandlingText(input, first);
    ASSERT_EQ(first.records.size(), 3u);
    std::string once = handlingFileText(first);
    HandlingSet second;
    readHandlingText(once, second);
    EXPECT_EQ(handlingFileText(second), once);
    // The flying line before its vehicle is linked after the rewrite.
    EXPECT_EQ(findRecord(first, "LATE")->flyingExtra, nullptr);
    EXPECT_NE(findRecord(second, "LATE")->flyingExtra, nullptr);
}

TEST(Writer, aMarkerAtTheStartOfAnIdentifierIsWrittenIndented) {
    const std::pair<const char*, bool> cases[] = {
        {";X", true}, {"%X", true}, {"!X", true}, {"$X", true}, {";", true},
        {"#X", false}, {"X;", false}, {"-1", false}, {"ABCDEFGHIJKLM;", false},
    };
    for (const auto& [identifier, indented] : cases) {
        HandlingSet set;
        HandlingRecord record = vehicle(identifier);
        record.fMass = 1200.0f;
        record.TransmissionData.nDriveType = 'R';
        appendRecord(set, record);
        std::string text = handlingFileText(set);
        std::string expectedStart = (indented ? " " : "") + std::string(identifier);
        expectedStart.append(14 - std::strlen(identifier), ' ');
        expectedStart += " 1200.0\t";
        EXPECT_NE(text.find("\n" + expectedStart), std::string::npos) << identifier;

        HandlingSet back;
        readHandlingText(text, back);
        ASSERT_EQ(back.records.size(), 1u) << identifier;
        EXPECT_STREQ(back.records.head()->identifier, identifier);
        EXPECT_EQ(back.records.head()->fMass, 1200.0f);
        EXPECT_TRUE(back.boatExtras.empty() && back.bikeExtras.empty() && back.flyingExtras.empty());
        EXPECT_EQ(handlingFileText(back), text) << identifier;
    }
}

TEST(Writer, extremeValuesAreWrittenInFullAndReadBack) {
    HandlingSet set;
    HandlingRecord record = vehicle("BIG");
    record.fMass = -FLT_MAX;
    record.fSuspensionAntiDive = FLT_MAX;
    record.fTractionLoss = 1e-30f;
    record.nMonetaryValue = INT32_MIN;
    record.nFlags = 0xFFFFFFF;
    record.TransmissionData.nDriveType = 'F';
    appendRecord(set, record);
    appendExtra(set, ExtraKind::Flying, extra("BIG", {FLT_MAX, -FLT_MAX, FLT_MAX}));
    std::string text = handlingFileText(set);
    EXPECT_NE(text.find("BIG            -340282346638528859811704183484516925440.0\t"), std::string::npos);
    HandlingSet back;
    readHandlingText(text, back);
    ASSERT_EQ(back.records.size(), 1u);
    const HandlingRecord& r = *back.records.head();
    EXPECT_EQ(r.fMass, -FLT_MAX);
    EXPECT_EQ(r.fSuspensionAntiDive, FLT_MAX);
    EXPECT_EQ(r.fTractionLoss, 0.0f);
    EXPECT_EQ(r.nMonetaryValue, INT32_MIN);
    EXPECT_EQ(r.nFlags, 0xFFFFFFFu);
    ASSERT_NE(r.flyingExtra, nullptr);
    EXPECT_EQ(r.flyingExtra->values[1], -FLT_MAX);
}

// Every float at the largest magnitude would make a standard line of some
// 1,300 characters, which the reader cuts into pieces: the vehicle would be
// lost at the next load. Such a line keeps its values in exponent form.
TEST(Writer, aLineTooLongToReadBackKeepsItsValuesInShortForm) {
    HandlingSet set;
    HandlingRecord record = vehicle("ABCDEFGHIJKLMN");
    for (float* f : {&record.Dimensions.x, &record.Dimensions.y, &record.Dimensions.z, &record.CentreOfMass.x,
                     &record.CentreOfMass.y, &record.CentreOfMass.z, &record.fTractionMultiplier,
                     &record.fTractionLoss, &record.fTractionBias, &record.TransmissionData.fMaxVelocity,
                     &record.TransmissionData.fEngineAcceleration, &record.fBrakeDeceleration,
                     &record.fBrakeBias, &record.fSteeringLock, &record.fSuspensionForceLevel,
                     &record.fSuspensionDampingLevel, &record.fSeatOffsetDistance,
                     &record.fCollisionDamageMultiplier, &record.fSuspensionUpperLimit,
                     &record.fSuspensionLowerLimit, &record.fSuspensionBias, &record.fSuspensionAntiDive}) {
        *f = -FLT_MAX;
    }
    for (std::int32_t* i : {&record.nPercentSubmerged, &record.TransmissionData.nNumberOfGears,
                            &record.nMonetaryValue, &record.nFrontLights, &record.nRearLights}) {
        *i = INT32_MIN;
    }
    record.fMass = 1500.25f;  // a short value keeps its column format
    record.nFlags = 0xFFFFFFF;
    record.TransmissionData.nDriveType = 'R';
    appendRecord(set, record);
    std::string text = handlingFileText(set);
    std::size_t start = text.find("\nABCDEFGHIJKLMN ") + 1;
    std::string line = text.substr(start, text.find('\n', start) + 1 - start);
    EXPECT_LE(line.size(), kLinePieceMax);
    EXPECT_EQ(line.substr(0, 37), "ABCDEFGHIJKLMN 1500.3\t-3.4028235e+38\t");

    HandlingSet back;
    readHandlingText(text, back);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records.head()->fMass, 1500.3f);
    EXPECT_EQ(back.records.head()->Dimensions.x, -FLT_MAX);
    EXPECT_EQ(back.records.head()->fSuspensionAntiDive, -FLT_MAX);
    EXPECT_EQ(back.records.head()->nRearLights, INT32_MIN);
    EXPECT_EQ(handlingFileText(back), text);
}

TEST(Writer, aValueThatIsNotANumberIsWrittenAsZero) {
    HandlingSet set;
    HandlingRecord record = vehicle("ODD");
    record.fMass = std::nanf("");
    record.fBrakeBias = -INFINITY;
    record.TransmissionData.nDriveType = 'F';
    appendRecord(set, record);
    std::string text = handlingFileText(set);
    EXPECT_NE(text.find("\nODD            0.0\t"), std::string::npos);
    HandlingSet back;
    readHandlingText(text, back);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records.head()->fMass, 0.0f);
    EXPECT_EQ(back.records.head()->fBrakeBias, 0.0f);
}

}  // namespace
