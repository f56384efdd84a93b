// The word order of a sorted list.
#include "list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using tarvek::layer::compareListEntries;

namespace {

TEST(ListOrder, PairsCompareAsOnWindows) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"_x", "1a"},        // punctuation before digits
        {"1a", "ab"},        // digits before letters
        {"9", "a"},
        {"ab", "a-b"},       // hyphen passed over; then fewer passed over first
        {"a-b", "Alpha"},    // "ab" < "alpha"
        {"Alpha", "alpha2"}, // without case: a prefix first
        {"zed", "Zed"},      // equal but for case: lower-case first
        {"abc", "ABD"},      // case only when all else is equal
        {"o'neil", "onf"},   // apostrophe passed over: "oneil" < "onf"
        {"a b", "ab"},       // space is punctuation, before letters
        {"z", "\xE9"},       // bytes from 0x80 after the letters
        {"", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_LT(compareListEntries(c.before, c.after), 0) << c.before << " < " << c.after;
        EXPECT_GT(compareListEntries(c.after, c.before), 0) << c.after << " > " << c.before;
    }
    EXPECT_EQ(compareListEntries("Same", "Same"), 0);
}

TEST(ListOrder, SortsTheListSeenOnWindows) {
    std::vector<std::string> entries = {"beta", "Zed", "alpha2", "a-b", "zed", "1a", "Alpha", "ab", "_x"};
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) { return compareListEntries(a, b) < 0; });
    const std::vector<std::string> expected = {"_x", "1a", "ab", "a-b", "Alpha", "alpha2", "beta", "zed", "Zed"};
    EXPECT_EQ(entries, expected);
}

}  // namespace
