// list_order.h - the order a sorted list (CBS_SORT) keeps its entries in.
#pragma once

#include <string_view>

namespace tarvek::layer {

// Compares two Windows-1252 entries in the word order of a sorted list on
// Windows: hyphens and apostrophes are passed over, other punctuation and
// symbols come before digits, digits before letters, and letters compare
// without case. Entries equal so far are told apart by case, the lower-case
// one first at the first difference, and then by the characters passed over,
// the entry with fewer of them first. Bytes from 0x80 up sort after the
// letters, by value. Returns <0, 0 or >0.
int compareListEntries(std::string_view a, std::string_view b);

}  // namespace tarvek::layer
