// list_order.cpp - word order of a sorted list.
#include "list_order.h"

#include <string>

namespace tarvek::layer {
namespace {

bool isPassedOver(char c) { return c == '-' || c == '\''; }

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The primary weight of a byte: symbols (by byte), then digits, then
// letters without case, then the bytes from 0x80 up.
int primaryWeight(unsigned char c) {
    if (c >= 0x80) return 0x300 + c;
    if (isAsciiLetter(c)) return 0x200 + (c | 0x20);
    if (c >= '0' && c <= '9') return 0x100 + c;
    return c;
}

std::string withoutPassedOver(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (!isPassedOver(c)) kept += c;
    return kept;
}

int sign(long value) { return (value > 0) - (value < 0); }

int comparePrimary(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int diff = primaryWeight(static_cast<unsigned char>(a[i])) -
                         primaryWeight(static_cast<unsigned char>(b[i]));
        if (diff != 0) return sign(diff);
    }
    return sign(static_cast<long>(a.size()) - static_cast<long>(b.size()));
}

// Of two texts equal but for case: the lower-case letter first at the first
// place where they differ.
int compareCase(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return a[i] >= 'a' ? -1 : 1;
    return 0;
}

}  // namespace

int compareListEntries(std::string_view a, std::string_view b) {
    const std::string keptA = withoutPassedOver(a);
    const std::string keptB = withoutPassedOver(b);
    if (const int primary = comparePrimary(keptA, keptB); primary != 0) return primary;
    if (const int byCase = compareCase(keptA, keptB); byCase != 0) return byCase;
    if (const int byCount = sign(static_cast<long>(a.size()) - static_cast<long>(b.size())); byCount != 0)
        return byCount;
    return sign(a.compare(b));
}

}  // namespace tarvek::layer
