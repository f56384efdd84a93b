// findings.cpp - wording of the check's findings.
#include "findings.h"

std::string describeFinding(const Finding& finding) {
    std::string text = describeLocation(finding.at) + ": ";
    if (finding.severity == Severity::Warning) text += "warning: ";
    return text + finding.text;
}
