// The word order of a sorted list, and where it puts an entry among equal
// ones: each case as the Windows build showed it under Wine.
#include "list_order.h"

#include <gtest/gtest.h>

using tarvek::layer::compareListEntries;
using tarvek::layer::sortedInsertionIndex;

namespace {

// Pairs that came out in the same order whichever was added first.
TEST(ListOrder, PairsCompareAsOnWindows) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"_x", "1a"},          // punctuation before digits
        {"1a", "ab"},          // digits before letters
        {"9", "a"},
        {"a b", "a_b"},        // space, then other punctuation, by byte
        {"a_b", "ab"},
        {"a-b", "Alpha"},      // hyphen passed over: "ab" < "alpha"
        {"Alpha", "alpha2"},   // without case: a prefix first
        {"abc", "ABD"},
        {"o'neil", "onf"},     // apostrophe passed over: "oneil" < "onf"
        {"ab", "a-b"},         // then: none passed over first,
        {"a-b", "a--b"},       // fewer first,
        {"ab-", "a-b"},        // the one passed over later first,
        {"ab-c", "a-bc"},
        {"a-a", "'aa"},
        {"abc-", "-abc"},
        {"a-b-", "a--b"},
        {"a'b", "a-b"},        // at the same place an apostrophe first
        {"a'-b", "a-'b"},
        {"be-ta", "b'eta"},
        {"z", "\xE9"},         // bytes from 0x80 after the letters
        {"", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareListEntries(c.before, c.after), -1) << c.before << " < " << c.after;
        EXPECT_EQ(compareListEntries(c.after, c.before), 1) << c.after << " > " << c.before;
    }
}

// Pairs whose order depended on which was added first: equal to the list.
TEST(ListOrder, EntriesThatDifferOnlyInCaseAreEqual) {
    const char* pairs[][2] = {{"zed", "Zed"}, {"AB1", "ab1"}, {"aB-", "Ab-"}, {"V1", "v1"}, {"Same", "Same"}};
    for (const auto& p : pairs) EXPECT_EQ(compareListEntries(p[0], p[1]), 0) << p[0] << " = " << p[1];
}

TEST(ListOrder, InsertionIndexIsWhereTheSearchFirstMeetsAnEqualEntry) {
    struct Case {
        std::size_t count, firstEqual, endEqual, index;
    };
    const Case cases[] = {
        {0, 0, 0, 0},  {5, 0, 0, 0}, {5, 3, 3, 3}, {5, 5, 5, 5},  // no equal entry: where it belongs
        {1, 0, 1, 0},  {2, 0, 2, 0}, {3, 0, 3, 1}, {7, 0, 7, 3},  // all equal: the middle, rounded down
        {8, 7, 8, 7},  {9, 7, 9, 7}, {11, 7, 9, 8},               // the search goes right, then meets one
        {9, 0, 2, 1},  {10, 1, 3, 1},                            // the search goes left, then meets one
    };
    for (const Case& c : cases)
        EXPECT_EQ(sortedInsertionIndex(c.count, c.firstEqual, c.endEqual), c.index)
            << c.count << " [" << c.firstEqual << ", " << c.endEqual << ")";
}

}  // namespace
