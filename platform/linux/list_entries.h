// list_entries.h - the entries of a list: in the order they are added, or
// sorted as a Windows sorted list (CBS_SORT) inserts them.
//
// A sorted list keeps its entries in blocks of a few hundred, each block in
// order, with the index of each block's first entry: adding an entry
// searches the blocks, moves at most one block's entries by one, and
// counts on the later blocks' starts, so a list of 100,000 entries fills in
// time proportional to its length; reading an entry by index is a search of
// the block starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::layer {

class ListEntries {
public:
    explicit ListEntries(bool sorted) : sorted_(sorted) {}

    // Adds `entry` where the list puts it; returns its index.
    int add(std::string entry);
    void clear();
    int size() const { return static_cast<int>(texts_.size()); }
    // The entry at `index` (0 <= index < size()).
    const std::string& at(int index) const;

    // The index of the next entry after `from`, going round, whose first
    // character is `letter` without regard to case; -1 when none is.
    int nextStartingWith(int from, char letter) const;

private:
    // Where the entry `key` goes: the first index whose key is not below it
    // (`after` false), or the first above it (`after` true).
    int bound(const std::string& key, bool after) const;
    std::uint32_t idAt(int index) const;
    const std::string& keyAt(int index) const { return keys_[idAt(index)]; }
    void insertId(int index, std::uint32_t id);

    bool sorted_;
    std::vector<std::string> texts_;  // by id: the order they were added in
    std::vector<std::string> keys_;   // by id, for a sorted list
    std::vector<std::vector<std::uint32_t>> blocks_;  // ids in list order
    std::vector<int> starts_;                         // index of each block's first entry
};

}  // namespace tarvek::layer
