// Lines compared and merged value by value, as the file writes them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare.h"

namespace {

// Records built here differ only in mass and flags, so any other change a test sees comes from
// what that test sets itself. The drive type is fixed to R, which the first test turns into 4.
HandlingRecord vehicle(float mass, std::uint32_t flags) {
    HandlingRecord r;
    r.fMass = mass;
    r.nFlags = flags;
    r.TransmissionData.nDriveType = 'R';
    return r;
}

// Flattens each change to "name before -> after", so one vector comparison checks the names, both
// texts, their order and that nothing else was reported.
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
    // fMass must be missing from the list, since both masses are written as 1500.0. Dimensions.x
    // must be in it although the numbers are almost equal, because the sign survives rounding and
    // the texts 0.00 and -0.00 differ.
    EXPECT_EQ(describe(lineChanges(dataLine(before), dataLine(after))),
              (std::vector<std::string>{"Dimensions.x 0.00 -> -0.00", "TransmissionData.nDriveType R -> 4"}));

    // Each flying column has its own decimals: Yaw five, Thrust four.
    ExtraRecord plane;
    ExtraRecord changed = plane;
    changed.values[0] = 0.00004f;  // Thrust: 0.0000
    changed.values[2] = 0.00004f;  // Yaw: 0.00004
    EXPECT_EQ(describe(lineChanges(dataLine(ExtraKind::Flying, plane), dataLine(ExtraKind::Flying, changed))),
              (std::vector<std::string>{"Yaw 0.00000 -> 0.00004"}));
    // The same two records are equal as boat lines: the kind decides the decimals, and 0.00004
    // vanishes in a boat column such as ThrustY, which is written with three.
    EXPECT_TRUE(sameLineValues(dataLine(ExtraKind::Boat, plane), dataLine(ExtraKind::Boat, changed)));
}

TEST(CompareLines, FlagChangesByName) {
    // 0x180 is 0x100 + 0x80 and 0x2101 is 0x2000 + 0x100 + 0x1. The shared 0x100 isn't mentioned;
    // the gained bits come first, lowest bit first, and the lost 0x80 follows them although it
    // lies between the two.
    EXPECT_EQ(flagChangeText(0x180, 0x2101), "+1G_BOOST +HAS_NO_ROOF -IS_LOW");
    // 0x8000000 is bit 27, counted from zero. It has no name, so its number is printed and the
    // change still shows.
    EXPECT_EQ(flagChangeText(0x8000000, 0x80000), "+IS_BOAT -bit27");
    EXPECT_EQ(flagChangeText(0x42, 0x42), "");
}

TEST(ValuesByName, EveryValueOfEveryKindIsFoundByTheNameDiffPrints) {
    HandlingRecord record;
    ExtraRecord extra;
    for (LineKind kind : {LineKind::Standard, lineKindOf(ExtraKind::Boat), lineKindOf(ExtraKind::Bike), lineKindOf(ExtraKind::Flying)}) {
        // Empty for the standard kind, which has no ExtraKind; that picks the record the line is
        // built from.
        std::optional<ExtraKind> extraKind = extraKindOf(kind);
        DataLine line = extraKind ? dataLine(*extraKind, extra) : dataLine(record);
        // An ASSERT, because the loop below takes its bound from the kind and would index past the
        // end of a line that had fewer values.
        ASSERT_EQ(valueCountOf(kind), lineValueCount(line));
        for (int i = 0; i < valueCountOf(kind); ++i) {
            EXPECT_EQ(valueNameOf(kind, i), lineValueName(line, i));
            // This also proves the names unique within a kind: if two values shared one, the
            // lookup would give the same index for both and fail for one of them.
            EXPECT_EQ(valueIndexOf(kind, valueNameOf(kind, i)), i) << valueNameOf(kind, i);
        }
    }
    // Indexes count from zero, so 15 is the sixteenth value.
    EXPECT_EQ(valueIndexOf(lineKindOf(ExtraKind::Flying), "SpeedRes.z (Q)"), 15);
    EXPECT_EQ(valueIndexOf(lineKindOf(ExtraKind::Flying), "SpeedRes.z"), -1);  // two values: only the lettered names
    // A name is looked up only among the values of the given kind, and ThrustY belongs to boats.
    // The next check shows that upper and lower case must match too.
    EXPECT_EQ(valueIndexOf(LineKind::Standard, "ThrustY"), -1);
    EXPECT_EQ(valueIndexOf(LineKind::Standard, "fmass"), -1);
}

TEST(ValuesByName, ATokenIsTakenAsTheReaderTakesItAndGivenAsTheWriterWritesIt) {
    struct Case {
        LineKind kind;
        std::string_view name;
        std::string_view token;
        // No value means the token is refused; otherwise this is the text in the column's own
        // format. So 1.7e3 comes back as 1700.0, 75.0 in a whole-number column as 75, and the
        // flags 02101 without their leading zero.
        std::optional<std::string> written;
    };
    const Case cases[] = {
        {LineKind::Standard, "fMass", "1700", "1700.0"},
        {LineKind::Standard, "fMass", "1.7e3", "1700.0"},
        {LineKind::Standard, "fMass", "1,650.0", std::nullopt},  // read as 1
        {LineKind::Standard, "fMass", "heavy", std::nullopt},
        {LineKind::Standard, "fMass", "1700.0 ", std::nullopt},
        {LineKind::Standard, "fMass", "", std::nullopt},
        {LineKind::Standard, "nPercentSubmerged", "75.0", "75"},
        {LineKind::Standard, "nPercentSubmerged", "75.5", std::nullopt},
        {LineKind::Standard, "TransmissionData.nDriveType", "4", "4"},
        {LineKind::Standard, "TransmissionData.nDriveType", "r", std::nullopt},
        {LineKind::Standard, "bABS", "1", "1"},
        {LineKind::Standard, "bABS", "2", std::nullopt},
        {LineKind::Standard, "nFlags", "02101", "2101"},
        {LineKind::Standard, "nFlags", "2a0", std::nullopt},
        {LineKind::Standard, "nFlags", "10000000", std::nullopt},
        {lineKindOf(ExtraKind::Flying), "Yaw", "-0.0008", "-0.00080"},
        {lineKindOf(ExtraKind::Flying), "SpeedRes.z (S)", "1e1", "10.0"},
        {lineKindOf(ExtraKind::Boat), "ThrustY", "0.7\x07", std::nullopt},
    };
    for (const Case& c : cases) {
        int index = valueIndexOf(c.kind, c.name);
        // Stops the test at an unknown name, since -1 would otherwise be passed on as an index.
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(valueTextAsWritten(c.kind, index, c.token), c.written) << c.name << " '" << c.token << "'";
    }
}

TEST(MergeLines, FlagsMergeBitByBitButConflictWithoutABase) {
    // Against the base 0x180, ours adds 0x1, while theirs adds 0x2000 and drops 0x80. No bit is
    // changed by both, so all three changes apply: 0x180 + 0x1 + 0x2000 - 0x80 = 0x2101, with no
    // conflict.
    HandlingRecord base = vehicle(1500.0f, 0x180);
    HandlingRecord ours = vehicle(1500.0f, 0x181);    // +1G_BOOST
    HandlingRecord theirs = vehicle(1500.0f, 0x2100); // +HAS_NO_ROOF -IS_LOW
    HandlingRecord merged = ours;
    EXPECT_TRUE(mergeStandardLine(&base, ours, theirs, merged, MergeSide::Ours).empty());
    EXPECT_EQ(merged.nFlags, 0x2101u);

    // The first merge left 0x2101 in the output, so it is set back to ours before the second.
    merged = ours;
    // Without a base nobody can tell which side changed a bit, so the differing flags conflict as
    // one value and the asked side's 0x2100 is taken whole. The mass is equal on both sides and
    // causes no conflict.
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
        // A fresh copy for each side, so the result of one round can't leak into the next.
        ExtraRecord merged = ours;
        std::vector<ValueConflict> conflicts = mergeExtraLine(ExtraKind::Boat, &base, ours, theirs, merged, side);
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0].name, "ThrustY");
        // The conflict carries the texts as the file would hold them, with ThrustY's three
        // decimals, not the raw floats.
        EXPECT_EQ(conflicts[0].base + " " + conflicts[0].ours + " " + conflicts[0].theirs, "0.650 0.700 0.800");
        EXPECT_EQ(merged.values[0], side == MergeSide::Ours ? 0.7f : 0.8f);
        // Holds for both sides: only theirs moved ThrustZ away from 0.3, so the preferred side has
        // no say in it.
        EXPECT_EQ(merged.values[1], 0.35f);
    }
}

}  // namespace

TEST(ValuesByName, ATokenNotTakenSaysWhy) {
    struct Case {
        LineKind kind;
        std::string_view name;
        std::string_view token;
        // Empty when the token is taken. Otherwise it is the exact wording, which depends on the
        // mistake: 1,5 gets the hint about the decimal point, while 1,650.0, which has a point as
        // well, is told how little of it would be read.
        std::string_view problem;
    } cases[] = {
        {LineKind::Standard, "fMass", "1700", ""},
        {LineKind::Standard, "fMass", "1,5", "is not a number: the decimal point is '.', not ','"},
        {LineKind::Standard, "fMass", "1,650.0", "is not a number: the reader would take only '1' of it"},
        {LineKind::Standard, "fMass", "heavy", "is not a number"},
        {LineKind::Standard, "fMass", "", "is empty"},
        {LineKind::Standard, "fMass", "1 2", "is not one word: it holds a space, a tab, a line end or a control byte"},
        {LineKind::Standard, "fMass", "1e39", "is beyond the range of the file's numbers"},
        {LineKind::Standard, "nPercentSubmerged", "75.5", "is not a whole number"},
        {LineKind::Standard, "nPercentSubmerged", "3000000000",
         "is beyond the range of a whole number (-2147483648 to 2147483647)"},
        {LineKind::Standard, "TransmissionData.nDriveType", "f", "is not F, R or 4"},
        {LineKind::Standard, "bABS", "2", "is not 0 or 1"},
        {LineKind::Standard, "nFlags", "2a0", "is not 1 to 7 upper-case hex digits"},
        {lineKindOf(ExtraKind::Boat), "ThrustY", "0,7", "is not a number: the decimal point is '.', not ','"},
    };
    for (const Case& c : cases) {
        const int index = valueIndexOf(c.kind, c.name);
        // The two functions must agree: a written text exists exactly when there is no problem to
        // report. 1e39 shows why range matters as well as form, since it is a well-formed number
        // above the largest float, about 3.4e38.
        EXPECT_EQ(valueTextProblem(c.kind, index, c.token), c.problem) << c.name << " '" << c.token << "'";
        // A number the reader would saturate is not taken.
        EXPECT_EQ(valueTextAsWritten(c.kind, index, c.token).has_value(), c.problem.empty()) << c.token;
    }
}

TEST(ValuesByName, SameValueTextComparesNumbersByValue) {
    // Looser than the line comparison, which reports 0.00 against -0.00 as a change; here only the
    // numeric value counts.
    EXPECT_TRUE(sameValueText("-0.00", "0"));
    EXPECT_TRUE(sameValueText("1500.0", "1500"));
    EXPECT_TRUE(sameValueText("0.650", "0.65"));
    EXPECT_TRUE(sameValueText("R", "R"));
    EXPECT_FALSE(sameValueText("1.0", "1.5"));
    // Text that isn't a number must not pass for zero. Such tokens are equal only when their texts
    // are, as with R and R above.
    EXPECT_FALSE(sameValueText("heavy", "0"));
    EXPECT_FALSE(sameValueText("R", "4"));
}
