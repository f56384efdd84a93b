// findings.cpp - wording of the check's findings.
#include "findings.h"

std::string describeLocation(const Location& at) {
    std::string text = "line " + std::to_string(at.line);
    if (at.character > 1) text += ", character " + std::to_string(at.character);
    return text;
}

std::string describeFinding(const Finding& finding) {
    std::string text = describeLocation(finding.at) + ": ";
    if (finding.severity == Severity::Warning) text += "warning: ";
    return text + finding.text;
}
