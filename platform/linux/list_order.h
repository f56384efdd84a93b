// list_order.h - the order a sorted list (CBS_SORT) keeps its entries in,
// and where it puts a new entry among equal ones.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvek::layer {

// The word order of a sorted list on Windows, as a byte string: two entries
// compare as their keys compare (std::string::compare). Hyphens and
// apostrophes are passed over at first, other punctuation and symbols come
// before digits, digits before letters, letters compare without case, and
// bytes from 0x80 up come after the letters, by value. Entries equal so far
// are told apart by the characters passed over: the entry whose first such
// character stands later comes first, an apostrophe before a hyphen at the
// same place, and of two entries alike up to where one has no more, the one
// with fewer first. Entries that differ only in case are equal.
std::string listSortKey(std::string_view entry);

// The sign (-1, 0, 1) of comparing the keys of two Windows-1252 entries.
int compareListEntries(std::string_view a, std::string_view b);

// Where a sorted list of `count` entries inserts a new one, given the
// entries equal to it, [firstEqual, endEqual) (an empty range at the place
// where it belongs when none is equal). The list halves its range as
// Windows does, (low + high) / 2 of the inclusive bounds, and stops at the
// first equal entry it meets: so among equal entries the new one goes
// before the one the search lands on, which depends on the list's length
// and the equal entries' place, not on which of them came first.
std::size_t sortedInsertionIndex(std::size_t count, std::size_t firstEqual, std::size_t endEqual);

}  // namespace tarvek::layer
