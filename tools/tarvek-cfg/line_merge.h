// line_merge.h - the three-way merge of handling files that keeps OURS'
// text: OUT is OURS with the lines THEIRS changed since BASE changed too,
// as git's own text merge would, except that lines are matched by vehicle
// (kind, identifier and which of its identifier's lines it is) and a
// vehicle changed on both sides merges value by value.
//
// A line nobody changed stays byte for byte as OURS has it; a line one side
// changed comes out byte for byte as that side wrote it, refused or not; a
// vehicle both sides changed is written by the writer with both changes;
// lines added or removed on one side are added or removed at their place.
// Conflicts keep OURS' value, each under a marker comment line right above
// its vehicle, unless a side is preferred.
#pragma once

#include <string>
#include <vector>

#include "compare.h"
#include "document.h"
#include "load_account.h"

struct LineMergeResult {
    std::string bytes;                   // of OUT
    std::vector<std::string> conflicts;  // "SKARVEL fMass: base 1200.0, ours 1350, theirs 1400"
};

// Merges; with `prefer`, every conflict is settled for `side` and no marker
// is written (the conflicts are still listed).
LineMergeResult mergeDocuments(const HandlingDocument& base, const HandlingDocument& ours,
                               const HandlingDocument& theirs, bool prefer, MergeSide side);
