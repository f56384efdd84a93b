#include "value_warnings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The standard line's fields by position: the identifier, the choices
// (drive type, engine type, ABS) and the flags are text; the rest numbers.
Field standardField(std::size_t position) {
    switch (position) {
    case 0: case 15: case 16: case 19: case 30: return Field::Text;
    case 8: case 12: case 25: case 31: case 32: return Field::Int;
    default: return Field::Float;
    }
}

ExtraKind extraOf(LineKind kind) {
    if (kind == LineKind::Boat) return ExtraKind::Boat;
    return kind == LineKind::Bike ? ExtraKind::Bike : ExtraKind::Flying;
}

std::string partlyReadText(std::string_view field, std::string_view token, std::size_t used) {
    std::string number = used == 0 ? std::string("0") : std::string(token.substr(0, used));
    return std::string(field) + " " + quotedForPerson(token) + " is read only in part, as " + number;
}

}  // namespace

void checkNumberTokens(const LineOutcome& outcome, const Location& at, Findings& findings) {
    if (!outcome.accepted) return;
    const bool standard = outcome.kind == LineKind::Standard;
    const ExtraKind extra = extraOf(outcome.kind);
    LineCursor cursor(standard ? outcome.line.text : outcome.line.text.substr(1));
    const std::size_t fields = standard ? kStandardFieldCount : 1 + static_cast<std::size_t>(extraValueCount(extra));
    for (std::size_t position = 0; position < fields; ++position) {
        std::string_view token = nextToken(cursor);
        if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
        const Field field = standard ? standardField(position) : position == 0 ? Field::Text : Field::Float;
        if (field == Field::Text || token.empty()) continue;
        const std::size_t used = numberLength(token, field == Field::Float);
        if (used == token.size()) continue;
        std::string_view name = standard ? kStandardColumns[position].field
                                         : extraValueName(extra, static_cast<int>(position) - 1);
        findings.push_back({at, Severity::Warning, partlyReadText(name, token, used)});
    }
}

namespace {

constexpr std::uint32_t kIsBike = 1u << 16;
constexpr std::uint32_t kIsHeli = 1u << 17;
constexpr std::uint32_t kIsPlane = 1u << 18;

struct KindFlag {
    std::uint32_t flags;       // any of these bits asks for the line
    std::string_view flagName;
    std::string_view lineName;
    ExtraRecord* HandlingRecord::*link;
};

const KindFlag kKindFlags[] = {
    {kFlagIsBoat, "IS_BOAT", "boat", &HandlingRecord::boatExtra},
    {kIsBike, "IS_BIKE", "bike", &HandlingRecord::bikeExtra},
    {kIsHeli | kIsPlane, "IS_HELI or IS_PLANE", "flying", &HandlingRecord::flyingExtra},
};

}  // namespace

void checkKindFlags(const HandlingSet& set, const std::vector<Location>& recordLines, Findings& findings) {
    std::size_t index = 0;
    for (const HandlingRecord& record : set.records) {
        const Location& at = recordLines[index++];
        const std::string vehicle = "vehicle " + quotedForPerson(identifierOf(record));
        for (const KindFlag& kind : kKindFlags) {
            const bool flagged = (record.nFlags & kind.flags) != 0;
            const bool owns = record.*kind.link != nullptr;
            if (flagged && !owns)
                findings.push_back({at, Severity::Warning,
                                    vehicle + " has the " + std::string(kind.flagName) + " flag but no " +
                                        std::string(kind.lineName) + " line"});
            else if (owns && !flagged)
                findings.push_back({at, Severity::Warning,
                                    vehicle + " owns a " + std::string(kind.lineName) + " line but lacks the " +
                                        std::string(kind.flagName) + " flag"});
        }
    }
}
