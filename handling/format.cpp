#include "format.h"

#include <cassert>

// ---------------------------------------------------------------------------
// [SECTION] The standard line
// ---------------------------------------------------------------------------

const StandardColumn* findStandardColumn(std::string_view name) {
    for (const StandardColumn& column : kStandardColumns)
        if (column.name == name) return &column;
    return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] The extra lines
// ---------------------------------------------------------------------------

const ExtraLineKind& extraLineKind(ExtraKind kind) {
    const ExtraLineKind& row = kExtraLineKinds[static_cast<std::size_t>(kind)];
    assert(row.kind == kind && "kExtraLineKinds is indexed by ExtraKind");
    return row;
}

std::string_view extraValueName(ExtraKind kind, int index) {
    assert(index >= 0 && index < kExtraValueCount && "extra value index out of range");
    return extraLineKind(kind).values[static_cast<std::size_t>(index)].name;
}


