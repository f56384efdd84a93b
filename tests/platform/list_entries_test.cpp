// A list's entries: the order and the indexes a sorted list gives, as the
// Windows build showed them under Wine, and the blocks of a long list
// against a plain vector filled the same way.
#include "list_entries.h"
#include "list_order.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using tarvek::layer::ListEntries;

namespace {

std::vector<std::string> contents(const ListEntries& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(list.at(i));
    return out;
}

// Each sequence added to a fresh sorted list: the index each add returned
// and the list at the end.
TEST(ListEntries, SortedListGivesTheIndexesAndOrderSeenUnderWine) {
    struct Case {
        std::vector<std::string> added;
        std::vector<int> indexes;
        std::vector<std::string> list;
    };
    const std::vector<Case> cases = {
        {{"beta", "Zed", "alpha2", "a-b", "zed", "1a", "Alpha", "ab", "_x"},
         {0, 1, 0, 0, 3, 0, 2, 1, 0},
         {"_x", "1a", "ab", "a-b", "Alpha", "alpha2", "beta", "zed", "Zed"}},
        {{"x", "x", "x", "x", "x", "x", "x", "x"}, {0, 0, 0, 1, 1, 2, 2, 3}, {"x", "x", "x", "x", "x", "x", "x", "x"}},
        {{"m", "M", "m", "M", "m", "M", "m", "M", "m"},
         {0, 0, 0, 1, 1, 2, 2, 3, 3},
         {"m", "m", "m", "m", "M", "M", "M", "M", "m"}},
        {{"a", "b", "c", "d", "e", "f", "g", "M", "m", "M", "m", "M", "m", "M"},
         {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 8, 8, 9},
         {"a", "b", "c", "d", "e", "f", "g", "m", "m", "M", "M", "M", "m", "M"}},
        {{"beta", "Beta", "beta", "BETA", "b-eta", "be-ta", "b'eta", "beta", "bet", "betA", "bEta"},
         {0, 0, 0, 1, 4, 4, 5, 3, 0, 4, 4},
         {"bet", "beta", "BETA", "Beta", "bEta", "betA", "beta", "beta", "be-ta", "b'eta", "b-eta"}},
    };
    for (const Case& c : cases) {
        ListEntries list(true);
        std::vector<int> indexes;
        for (const std::string& entry : c.added) indexes.push_back(list.add(entry));
        EXPECT_EQ(indexes, c.indexes) << c.added[0] << "...";
        EXPECT_EQ(contents(list), c.list) << c.added[0] << "...";
    }
}

TEST(ListEntries, UnsortedListKeepsTheOrderOfAdding) {
    ListEntries list(false);
    for (const char* entry : {"Long", "Small", "Big", "Big", "alpha"}) list.add(entry);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"Long", "Small", "Big", "Big", "alpha"}));
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.add("again"), 0);
}

// Many entries, with runs of equal ones, split into many blocks: every
// index and the final order as a plain vector with the same rule gives.
TEST(ListEntries, LongSortedListMatchesAPlainVector) {
    std::mt19937 random(7);
    ListEntries list(true);
    std::vector<std::string> plain, plainKeys;
    for (int i = 0; i < 6000; ++i) {
        std::string entry = std::to_string(random() % 1500);
        if (random() % 3 == 0) entry = "V" + entry;
        if (random() % 5 == 0) entry = "v" + entry;
        const std::string key = tarvek::layer::listSortKey(entry);
        std::size_t first = 0;
        while (first < plain.size() && plainKeys[first] < key) ++first;
        std::size_t end = first;
        while (end < plain.size() && plainKeys[end] == key) ++end;
        const std::size_t index = tarvek::layer::sortedInsertionIndex(plain.size(), first, end);
        plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(index), entry);
        plainKeys.insert(plainKeys.begin() + static_cast<std::ptrdiff_t>(index), key);
        ASSERT_EQ(list.add(entry), static_cast<int>(index)) << "entry " << i << ": " << entry;
    }
    EXPECT_EQ(contents(list), plain);
}

TEST(ListEntries, NextStartingWithGoesRoundWithoutCase) {
    ListEntries list(false);
    for (const char* entry : {"Long", "Small", "Big", "sleek", ""}) list.add(entry);
    struct Case {
        int from;
        char letter;
        int found;
    };
    const Case cases[] = {{-1, 's', 1}, {1, 's', 3}, {3, 'S', 1}, {1, 'b', 2}, {2, 'b', 2}, {0, 'q', -1}};
    for (const Case& c : cases) EXPECT_EQ(list.nextStartingWith(c.from, c.letter), c.found) << c.from << c.letter;
}

}  // namespace
