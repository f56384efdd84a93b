// documented_ranges.h - the value ranges that the handling file's own
// comments give. The editor never checks them; check warns about them.
#pragma once

#include "findings.h"
#include "handling_records.h"

// Adds a warning for every value of `record` outside its documented range.
// A boat uses some standard values for other purposes; their ranges are not
// checked when the record has the IS_BOAT flag.
void checkDocumentedRanges(const HandlingRecord& record, const Location& at, Findings& findings);
