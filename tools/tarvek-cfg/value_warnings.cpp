#include "value_warnings.h"

#include <cstddef>
#include <string>

#include "format.h"
#include "numbers.h"
#include "reader.h"
#include "shown_text.h"

bool readsWhole(std::string_view token, ColumnKind kind) {
    if (token.empty() || (kind != ColumnKind::Float && kind != ColumnKind::Int)) return true;
    std::size_t used = 0;
    if (kind == ColumnKind::Float) parseFloatText(token, &used);
    else parseIntText(token, &used);
    return readsWhole(token, used, kind == ColumnKind::Float ? NumberKind::Float : NumberKind::Int);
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
