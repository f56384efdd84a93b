// findings.h - what `tarvek-cfg check` reports about a handling file.
#pragma once

#include <string>
#include <vector>

// Where a finding is: a line of the file and, for the later pieces of a line
// longer than 1022 characters, the character where the piece starts.
struct Location {
    long line = 0;
    long character = 1;
};

enum class Severity {
    Dropped,  // the editor would drop data without a word
    Warning,  // kept, but probably not what the modder means
};

struct Finding {
    Location at;
    Severity severity = Severity::Warning;
    std::string text;
};

using Findings = std::vector<Finding>;

// "line 7", or "line 7, character 1023" for a later piece of a long line.
std::string describeLocation(const Location& at);

// The finding as printed: "line 42: standard line dropped: ...",
// "line 9: warning: ...".
std::string describeFinding(const Finding& finding);
