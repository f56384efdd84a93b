// value_warnings.h - check's warnings about values the editor loads and
// writes back as they are, but probably not as the modder meant them.
#pragma once

#include <string_view>
#include <vector>

#include "findings.h"
#include "format.h"
#include "handling_records.h"

// Whether the reader takes the whole of a value's token: false for a
// number read only in part ("1,650.0" is read as 1). Text, choice and flags
// tokens are taken whole or refused.
bool readsWhole(std::string_view token, ColumnKind kind);

// Vehicles whose IS_BOAT, IS_BIKE, IS_HELI or IS_PLANE flag does not match
// the extra line they own. `recordLines` are the lines of set.records, in
// list order.
void checkKindFlags(const HandlingSet& set, const std::vector<Location>& recordLines, Findings& findings);
