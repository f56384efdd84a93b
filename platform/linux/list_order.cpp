// list_order.cpp - word order of a sorted list.
#include "list_order.h"

#include <cstdint>

namespace tarvek::layer {
namespace {

bool isPassedOver(char c) { return c == '-' || c == '\''; }

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The weight of a byte that is not passed over: symbols (by byte), then
// digits, then letters without case, then the bytes from 0x80 up. Never 0,
// which ends the weights in a key.
unsigned primaryWeight(unsigned char c) {
    if (c >= 0x80) return 0x300 + c;
    if (isAsciiLetter(c)) return 0x200 + (c | 0x20);
    if (c >= '0' && c <= '9') return 0x100 + c;
    return c;
}

void appendBigEndian(std::string& key, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) key += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

// Two bytes of weight per character kept, two zero bytes, then five bytes
// per character passed over: its place counted down from the top (so a
// later place sorts first) and 1 for an apostrophe, 2 for a hyphen. A key
// that ends where another goes on sorts first, which gives "fewer first".
std::string listSortKey(std::string_view entry) {
    std::string key;
    key.reserve(entry.size() * 2 + 2);
    for (char c : entry)
        if (!isPassedOver(c)) appendBigEndian(key, primaryWeight(static_cast<unsigned char>(c)), 2);
    appendBigEndian(key, 0, 2);
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (!isPassedOver(entry[i])) continue;
        appendBigEndian(key, UINT32_MAX - static_cast<std::uint32_t>(i), 4);
        key += entry[i] == '\'' ? '\1' : '\2';
    }
    return key;
}

int compareListEntries(std::string_view a, std::string_view b) {
    const int result = listSortKey(a).compare(listSortKey(b));
    return (result > 0) - (result < 0);
}

std::size_t sortedInsertionIndex(std::size_t count, std::size_t firstEqual, std::size_t endEqual) {
    std::ptrdiff_t low = 0, high = static_cast<std::ptrdiff_t>(count) - 1;
    while (low <= high) {
        const std::ptrdiff_t middle = (low + high) / 2;
        if (middle < static_cast<std::ptrdiff_t>(firstEqual))
            low = middle + 1;
        else if (middle >= static_cast<std::ptrdiff_t>(endEqual))
            high = middle - 1;
        else
            return static_cast<std::size_t>(middle);
    }
    return static_cast<std::size_t>(low);
}

}  // namespace tarvek::layer
