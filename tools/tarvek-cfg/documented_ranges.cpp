// documented_ranges.cpp - the ranges of the column table: those of the
// file's field descriptions, and the lights, whose lists in the editor offer
// 0 to 3.
#include "documented_ranges.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "format.h"

namespace {

// The shortest text that reads back as the same float (or double), so a
// modder sees the number as typed: 60000.5, not 60000.500000.
template <class Number>
std::string shortestText(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double valueOf(const HandlingRecord& record, const StandardColumn& column) {
    return column.kind == ColumnKind::Float ? floatOf(record, column) : intOf(record, column);
}

std::string valueText(const StandardColumn& column, double value) {
    if (column.kind != ColumnKind::Float) return std::to_string(static_cast<std::int64_t>(value));
    return shortestText(static_cast<float>(value));
}

std::string rangeWarning(const StandardColumn& column, double value) {
    std::string text(column.name);
    text += ' ' + valueText(column, value) + " is outside ";
    std::string bounds = shortestText(column.low) + " to " + shortestText(column.high);
    if (column.rangeSource == RangeSource::EditorLists) return text + bounds + ", the values the editor's lists show";
    return text + "the documented range " + bounds;
}

}  // namespace

void checkDocumentedRanges(const HandlingRecord& record, const Location& at, Findings& findings) {
    const bool isBoat = (record.nFlags & kFlagIsBoat) != 0;
    for (const StandardColumn& column : kStandardColumns) {
        if (column.rangeSource == RangeSource::None) continue;
        if (isBoat && !column.boatMeaning.empty()) continue;
        double value = valueOf(record, column);
        if (value < column.low || value > column.high)
            findings.push_back({at, Severity::Warning, rangeWarning(column, value)});
    }
}
