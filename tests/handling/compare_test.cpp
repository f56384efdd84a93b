// Lines compared and merged value by value, as the file writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare.h"

namespace {

HandlingRecord vehicle(float mass, std::uint32_t flags) {
    HandlingRecord r;
    r.fMass = mass;
    r.nFlags = flags;
    r.TransmissionData.nDriveType = 'R';
    return r;
}

std::vector<std::string> describe(const std::vector<ValueChange>& changes) {
    std::vector<std::string> texts;
    for (const ValueChange& c : changes) texts.push_back(std::string(c.name) + " " + c.before + " -> " + c.after);
    return texts;
}

TEST(CompareLines, ValuesDifferOnlyWhenTheirWrittenTextDoes) {
    HandlingRecord before = vehicle(1500.0f, 0x180);
    HandlingRecord after = before;
    after.fMass = 1500.04f;                      // one decimal: still 1500.0
    after.Dimensions.x = -0.001f;                // two decimals: -0.00, not 0.00
    after.TransmissionData.nDriveType = '4';
    EXPECT_EQ(describe(lineChanges(dataLine(before), dataLine(after))),
              (std::vector<std::string>{"Dimensions.x 0.00 -> -0.00", "TransmissionData.nDriveType R -> 4"}));

    // Each flying column has its own decimals: Yaw five, Thrust four.
    ExtraRecord plane;
    ExtraRecord changed = plane;
    changed.values[0] = 0.00004f;  // Thrust: 0.0000
    changed.values[2] = 0.00004f;  // Yaw: 0.00004
    EXPECT_EQ(describe(lineChanges(dataLine(ExtraKind::Flying, plane), dataLine(ExtraKind::Flying, changed))),
              (std::vector<std::string>{"Yaw 0.00000 -> 0.00004"}));
    EXPECT_TRUE(sameLineValues(dataLine(ExtraKind::Boat, plane), dataLine(ExtraKind::Boat, changed)));
}

TEST(CompareLines, FlagChangesByName) {
    EXPECT_EQ(flagChangeText(0x180, 0x2101), "+1G_BOOST +HAS_NO_ROOF -IS_LOW");
    EXPECT_EQ(flagChangeText(0x8000000, 0x80000), "+IS_BOAT -bit27");
    EXPECT_EQ(flagChangeText(0x42, 0x42), "");
}

TEST(MergeLines, FlagsMergeBitByBitButConflictWithoutABase) {
    HandlingRecord base = vehicle(1500.0f, 0x180);
    HandlingRecord ours = vehicle(1500.0f, 0x181);    // +1G_BOOST
    HandlingRecord theirs = vehicle(1500.0f, 0x2100); // +HAS_NO_ROOF -IS_LOW
    HandlingRecord merged = ours;
    EXPECT_TRUE(mergeStandardLine(&base, ours, theirs, merged, MergeSide::Ours).empty());
    EXPECT_EQ(merged.nFlags, 0x2101u);

    merged = ours;
    std::vector<ValueConflict> conflicts = mergeStandardLine(nullptr, ours, theirs, merged, MergeSide::Theirs);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].name, "nFlags");
    EXPECT_EQ(conflicts[0].ours, "181");
    EXPECT_EQ(conflicts[0].theirs, "2100");
    EXPECT_EQ(merged.nFlags, 0x2100u);
}

TEST(MergeLines, EachSideTakesItsOwnChangeAndConflictsSettleAsAsked) {
    ExtraRecord base;
    base.values[0] = 0.65f;
    base.values[1] = 0.3f;
    ExtraRecord ours = base;
    ours.values[0] = 0.7f;     // both change ThrustY
    ExtraRecord theirs = base;
    theirs.values[0] = 0.8f;
    theirs.values[1] = 0.35f;  // only theirs changes ThrustZ
    for (MergeSide side : {MergeSide::Ours, MergeSide::Theirs}) {
        ExtraRecord merged = ours;
        std::vector<ValueConflict> conflicts = mergeExtraLine(ExtraKind::Boat, &base, ours, theirs, merged, side);
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0].name, "ThrustY");
        EXPECT_EQ(conflicts[0].base + " " + conflicts[0].ours + " " + conflicts[0].theirs, "0.650 0.700 0.800");
        EXPECT_EQ(merged.values[0], side == MergeSide::Ours ? 0.7f : 0.8f);
        EXPECT_EQ(merged.values[1], 0.35f);
    }
}

}  // namespace
