// findings.h - what `tarvek-cfg check` reports about a handling file.
#pragma once

#include <string>
#include <vector>

#include "load_account.h"

// Where a finding is: a line of the file and, for the later pieces of a line
// longer than 1022 characters, the character where the piece starts.
using Location = TextLocation;

enum class Severity {
    Dropped,  // a Save would leave it out (the load's account)
    Changed,  // a Save would write the value differently (the load's account)
    Warning,  // kept, but probably not what the modder means
};

struct Finding {
    Location at;
    Severity severity = Severity::Warning;
    std::string text;
};

using Findings = std::vector<Finding>;

// The finding as printed: "line 42: standard line dropped: ...",
// "line 9: warning: ...".
std::string describeFinding(const Finding& finding);
