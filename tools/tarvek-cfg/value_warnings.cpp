#include "value_warnings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format.h"
#include "line_cursor.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// How many characters of `token` the reader's number conversion uses: an
// optional sign, digits, and for a float a '.' with more digits and an
// exponent. 0 when it doesn't start with a number (read as 0).
std::size_t numberLength(std::string_view token, bool isFloat) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < token.size() && isDigit(token[i])) ++i, ++digits;
    if (isFloat && i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && isDigit(token[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (isFloat && i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < token.size() && (token[e] == '+' || token[e] == '-')) ++e;
        if (e < token.size() && isDigit(token[e])) {
            i = e;
            while (i < token.size() && isDigit(token[i])) ++i;
        }
    }
    return i;
}

enum class Field { Text, Float, Int };

// The identifier, the choices and the flags are text; the rest numbers.
Field fieldOf(ColumnKind kind) {
    if (kind == ColumnKind::Float) return Field::Float;
    return kind == ColumnKind::Int ? Field::Int : Field::Text;
}

std::string partlyReadText(std::string_view field, std::string_view token, std::size_t used) {
    std::string number = used == 0 ? std::string("0") : std::string(token.substr(0, used));
    return std::string(field) + " " + quotedForPerson(token) + " is read only in part, as " + number;
}

}  // namespace

void checkNumberTokens(const LineOutcome& outcome, const Location& at, Findings& findings) {
    if (!outcome.accepted) return;
    const std::optional<ExtraKind> extra = extraKindOf(outcome.kind);
    LineCursor cursor(extra ? outcome.line.text.substr(1) : outcome.line.text);
    const std::size_t fields = extra ? 1 + static_cast<std::size_t>(extraLineKind(*extra).valueCount) : kStandardFieldCount;
    for (std::size_t position = 0; position < fields; ++position) {
        std::string_view token = nextToken(cursor);
        if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
        const Field field = !extra ? fieldOf(kStandardColumns[position].kind) : position == 0 ? Field::Text : Field::Float;
        if (field == Field::Text || token.empty()) continue;
        const std::size_t used = numberLength(token, field == Field::Float);
        if (used == token.size()) continue;
        std::string_view name = !extra ? kStandardColumns[position].name
                                       : extraValueName(*extra, static_cast<int>(position) - 1);
        findings.push_back({at, Severity::Warning, partlyReadText(name, token, used)});
    }
}

bool readsWhole(std::string_view token, ColumnKind kind) {
    const Field field = fieldOf(kind);
    return field == Field::Text || numberLength(token, field == Field::Float) == token.size();
}

void checkKindFlags(const HandlingSet& set, const std::vector<Location>& recordLines, Findings& findings) {
    std::size_t index = 0;
    for (const HandlingRecord& record : set.records) {
        const Location& at = recordLines[index++];
        const std::string vehicle = "vehicle " + quotedForPerson(identifierOf(record));
        for (const ExtraLineKind& kind : kExtraLineKinds) {
            const bool flagged = (record.nFlags & kind.flags) != 0;
            const bool owns = record.*kind.link != nullptr;
            if (flagged && !owns)
                findings.push_back({at, Severity::Warning,
                                    vehicle + " has the " + std::string(kind.flagNames) + " flag but no " +
                                        std::string(kind.name) + " line"});
            else if (owns && !flagged)
                findings.push_back({at, Severity::Warning,
                                    vehicle + " owns a " + std::string(kind.name) + " line but lacks the " +
                                        std::string(kind.flagNames) + " flag"});
        }
    }
}
