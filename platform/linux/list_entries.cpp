// list_entries.cpp - the entries of a list, sorted in blocks.
#include "list_entries.h"

#include "list_order.h"

#include <algorithm>
#include <cctype>

namespace tarvek::layer {
namespace {

// A block is split in two when it grows past this many entries.
constexpr std::size_t kMaxBlock = 1024;

}  // namespace

int ListEntries::add(std::string entry) {
    const auto id = static_cast<std::uint32_t>(texts_.size());
    if (!sorted_) {
        texts_.push_back(std::move(entry));
        return static_cast<int>(id);
    }
    std::string key = listSortKey(entry);
    const int first = bound(key, false);
    // Equal entries are rare: the second search only when there is one.
    const int end = first < size() && keyAt(first) == key ? bound(key, true) : first;
    const auto index = static_cast<int>(sortedInsertionIndex(texts_.size(), first, end));
    texts_.push_back(std::move(entry));
    keys_.push_back(std::move(key));
    insertId(index, id);
    return index;
}

void ListEntries::clear() {
    texts_.clear();
    keys_.clear();
    blocks_.clear();
    starts_.clear();
}

const std::string& ListEntries::at(int index) const { return texts_[sorted_ ? idAt(index) : index]; }

int ListEntries::nextStartingWith(int from, char letter) const {
    const int count = size();
    const int wanted = std::tolower(static_cast<unsigned char>(letter));
    for (int step = 1; step <= count; ++step) {
        const int index = ((from + step) % count + count) % count;
        const std::string& entry = at(index);
        if (!entry.empty() && std::tolower(static_cast<unsigned char>(entry[0])) == wanted) return index;
    }
    return -1;
}

// First the block, by its last entry; then the place inside it.
int ListEntries::bound(const std::string& key, bool after) const {
    const auto goesBefore = [&](const std::string& other) { return after ? key < other : !(other < key); };
    const auto block = std::partition_point(blocks_.begin(), blocks_.end(), [&](const auto& ids) {
        return !goesBefore(keys_[ids.back()]);
    });
    if (block == blocks_.end()) return size();
    const auto place = std::partition_point(block->begin(), block->end(),
                                            [&](std::uint32_t id) { return !goesBefore(keys_[id]); });
    const auto b = static_cast<std::size_t>(block - blocks_.begin());
    return starts_[b] + static_cast<int>(place - block->begin());
}

std::uint32_t ListEntries::idAt(int index) const {
    const auto b = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin() - 1);
    return blocks_[b][static_cast<std::size_t>(index - starts_[b])];
}

void ListEntries::insertId(int index, std::uint32_t id) {
    if (blocks_.empty()) {
        blocks_.push_back({id});
        starts_.push_back(0);
        return;
    }
    // The block holding `index`, or the last block for the end of the list.
    auto b = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin() - 1);
    auto& ids = blocks_[b];
    ids.insert(ids.begin() + (index - starts_[b]), id);
    for (std::size_t later = b + 1; later < starts_.size(); ++later) ++starts_[later];
    if (ids.size() <= kMaxBlock) return;
    std::vector<std::uint32_t> upper(ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2), ids.end());
    ids.resize(ids.size() / 2);
    const int upperStart = starts_[b] + static_cast<int>(ids.size());
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b + 1), upperStart);
}

}  // namespace tarvek::layer
