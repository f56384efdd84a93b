/*
 * Compares two data lines value by value, checks and normalises single values given as text, and
 * merges two edited versions of a line over their common base. The line functions go through a
 * ValueSlot: slotOf turns a line and a value index into an offset, a kind and a number of
 * decimals, and small helpers then compare, copy or word the value from the record's raw bytes. In
 * differences and merges two values are equal when they have the same written text; byte
 * comparisons only shortcut that test. Indexes start at the first value after the identifier and
 * are not checked. Lines compared or merged together must be of one kind, because the slot taken
 * from one is applied to the others.
 */
#include "compare.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

#include "format.h"
#include "line_cursor.h"
#include "numbers.h"
#include "writer.h"

// ---------------------------------------------------------------------------
// [SECTION] Values of a data line
// ---------------------------------------------------------------------------

namespace {

// Where one value lives in its record and how the writer writes it, from
// the standard column or the extra line kind's value that describes it.
struct ValueSlot {
    std::string_view name;
    ColumnKind kind = ColumnKind::Float;
    int decimals = 0;
    std::size_t offset = 0;                   // in the record
    // Null for an extra line's value; slotText uses this to choose how the value is worded.
    const StandardColumn* column = nullptr;  // of a standard line's value
};

// The names of one extra kind's values, each unique: where the file's own
// comment gives two values one name, each gets its column letter ("B" for
// the first value after the identifier), "SpeedRes.z (Q)".
using ExtraValueNames = std::array<std::string, kExtraValueCount>;

// The letter is 'B' plus the index, so index 0 gives B and index 15 gives Q.
ExtraValueNames uniqueNames(const ExtraLineKind& kind) {
    ExtraValueNames names;
    for (int i = 0; i < kind.valueCount; ++i) {
        std::string_view name = kind.values[static_cast<std::size_t>(i)].name;
        int uses = 0;
        // The count includes the value itself, so a name used once gives 1 and stays bare, while
        // every bearer of a repeated name gets its letter, the first one too.
        for (int j = 0; j < kind.valueCount; ++j) uses += kind.values[static_cast<std::size_t>(j)].name == name ? 1 : 0;
        names[static_cast<std::size_t>(i)] = std::string(name);
        if (uses > 1) names[static_cast<std::size_t>(i)] += " (" + std::string(1, static_cast<char>('B' + i)) + ")";
    }
    return names;
}

std::string_view uniqueExtraValueName(ExtraKind kind, int index) {
    // Built once, on the first call, and kept until the program ends, so the returned views stay
    // valid for callers that store them, as the value slots and changes do.
    static const std::array<ExtraValueNames, kExtraKinds.size()> names = [] {
        std::array<ExtraValueNames, kExtraKinds.size()> all;
        // The kind's enum value is the array index here and in the lookup below, so the kinds must
        // be numbered from 0 without gaps.
        for (ExtraKind k : kExtraKinds) all[static_cast<std::size_t>(k)] = uniqueNames(extraLineKind(k));
        return all;
    }();
    return names[static_cast<std::size_t>(kind)][static_cast<std::size_t>(index)];
}

ValueSlot slotOf(const DataLine& line, int index) {
    if (line.standard != nullptr) {
        // Column A, the identifier, is what lines are matched by.
        const StandardColumn& column = kStandardColumns[static_cast<std::size_t>(index) + 1];
        return {column.name, column.kind, column.decimals, column.offset, &column};
    }
    const ExtraColumn& value = extraLineKind(line.kind).values[static_cast<std::size_t>(index)];
    // The values are consecutive floats, so index 3 lies 12 bytes past the start of the array.
    return {uniqueExtraValueName(line.kind, index), ColumnKind::Float, value.decimals,
            offsetof(ExtraRecord, values) + static_cast<std::size_t>(index) * sizeof(float)};
}

// Slot offsets count from the start of the whole record, so this must return the record's own
// address and not that of its first value.
const unsigned char* recordBytes(const DataLine& line) {
    if (line.standard != nullptr) return reinterpret_cast<const unsigned char*>(line.standard);
    return reinterpret_cast<const unsigned char*>(line.extra);
}

// A choice is a single char; integers and flags are taken to be as wide as a float. A column of
// another width needs its own case here, or comparing and copying would use the wrong number of
// bytes.
std::size_t valueSize(ColumnKind kind) { return kind == ColumnKind::Choice ? sizeof(char) : sizeof(float); }

template <class T>
T valueAt(const DataLine& line, const ValueSlot& slot) {
    // T must fit the slot's kind. Copying the bytes out avoids reading the record through a
    // pointer of an unrelated type.
    T value;
    std::memcpy(&value, recordBytes(line) + slot.offset, sizeof value);
    return value;
}

std::string slotText(const DataLine& line, const ValueSlot& slot) {
    if (slot.column != nullptr) return columnText(*slot.column, *line.standard);
    return formatFixed(valueAt<float>(line, slot), slot.decimals);
}

// The same bytes write the same text; only different bytes need the text.
bool sameRaw(const DataLine& a, const DataLine& b, const ValueSlot& slot) {
    return std::memcmp(recordBytes(a) + slot.offset, recordBytes(b) + slot.offset, valueSize(slot.kind)) == 0;
}

// Touches only the bytes of this one value, so the identifier and other members of the target
// record stay as they were.
void copyValue(const DataLine& from, unsigned char* to, const ValueSlot& slot) {
    std::memcpy(to + slot.offset, recordBytes(from) + slot.offset, valueSize(slot.kind));
}

// The bytes from a line's first value to the end of its last one: equal
// bytes there, and every value is the same (padding between members may
// differ, and then the values are compared one by one).
bool sameValueBytes(const DataLine& a, const DataLine& b, int count) {
    // Relies on the values lying in the record in index order: a value stored outside the span
    // from first to last would be missed. The count must be at least 1, since count - 1 is used as
    // an index.
    ValueSlot first = slotOf(a, 0);
    ValueSlot last = slotOf(a, count - 1);
    std::size_t end = last.offset + valueSize(last.kind);
    return std::memcmp(recordBytes(a) + first.offset, recordBytes(b) + first.offset, end - first.offset) == 0;
}

}  // namespace

int lineValueCount(const DataLine& line) {
    return line.standard != nullptr ? kStandardFieldCount - 1 : extraLineKind(line.kind).valueCount;
}

std::string_view lineValueName(const DataLine& line, int index) { return slotOf(line, index).name; }

std::string lineValueText(const DataLine& line, int index) { return slotText(line, slotOf(line, index)); }

bool isFlagsValue(const DataLine& line, int index) { return slotOf(line, index).kind == ColumnKind::HexFlags; }

// ---------------------------------------------------------------------------
// [SECTION] Values by name, for a kind of line
// ---------------------------------------------------------------------------

int valueCountOf(LineKind kind) {
    // No extra kind means a standard line, whose count leaves out the identifier column.
    std::optional<ExtraKind> extra = extraKindOf(kind);
    return extra ? extraLineKind(*extra).valueCount : kStandardFieldCount - 1;
}

std::string_view valueNameOf(LineKind kind, int index) {
    if (std::optional<ExtraKind> extra = extraKindOf(kind)) return uniqueExtraValueName(*extra, index);
    return kStandardColumns[static_cast<std::size_t>(index) + 1].name;
}

int valueIndexOf(LineKind kind, std::string_view name) {
    // Names must match exactly, including case. A repeated name of an extra kind is found only
    // with its column letter; the bare name gives -1.
    for (int i = 0; i < valueCountOf(kind); ++i)
        if (valueNameOf(kind, i) == name) return i;
    return -1;
}

namespace {

// The token read by the standard column's own reader into `record`; false
// when the reader refuses it or takes a number only in part.
bool readColumnToken(const StandardColumn& column, std::string_view token, HandlingRecord& record) {
    LineCursor cursor(token);
    // Receives the token when only part of it was a number. A reader may return 0 and still set
    // it, so both results are tested for floats and integers.
    std::string_view partly;
    switch (column.kind) {
    case ColumnKind::Float: return readFloat(cursor, floatOf(record, column), &partly) == 0 && partly.empty();
    case ColumnKind::Int: return readInt(cursor, intOf(record, column), &partly) == 0 && partly.empty();
    case ColumnKind::Choice: return readChoice(cursor, choiceOf(record, column), column.choices) == 0;
    case ColumnKind::Abs: return readAbs(cursor, intOf(record, column)) == 0;
    case ColumnKind::HexFlags: return readHexFlags(cursor, flagsOf(record, column)) == 0;
    case ColumnKind::Text: return false;  // the identifier is no value
    }
    return false;
}

}  // namespace

namespace {

bool isOneToken(std::string_view token) {
    if (token.empty()) return false;
    for (char c : token)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') return false;
    return true;
}

ColumnKind kindOfValue(LineKind kind, int index) {
    if (extraKindOf(kind)) return ColumnKind::Float;
    return kStandardColumns[static_cast<std::size_t>(index) + 1].kind;
}

// A number the reader would take as the largest of its type instead.
bool beyondRange(ColumnKind kind, std::string_view token) {
    // Parsed as a double, which can hold values past both limits: 3000000000 is still seen as too
    // large for an integer column. Choice, abs and flags tokens are left to their own readers.
    const double value = std::fabs(parseDoubleText(token));
    if (kind == ColumnKind::Float) return value > std::numeric_limits<float>::max();
    if (kind == ColumnKind::Int) return value > static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return false;
}

// Why a number's token is not read whole.
std::string numberProblem(std::string_view token, ColumnKind kind) {
    std::size_t used = 0;
    parseDoubleText(token, &used);
    // Tested first so that "1.5" in an integer column is called not whole, rather than a number
    // read in part.
    if (kind == ColumnKind::Int && readsWhole(token, used, NumberKind::Float)) return "is not a whole number";
    std::string pointed(token);
    for (char& c : pointed)
        if (c == ',') c = '.';
    std::size_t pointedUsed = 0;
    parseDoubleText(pointed, &pointedUsed);
    // Only a token that holds a comma and reads whole once it is replaced gets this hint: "1,5"
    // does, "a,b" does not.
    if (pointed != token && readsWhole(pointed, pointedUsed, NumberKind::Float))
        return "is not a number: the decimal point is '.', not ','";
    if (used == 0) return "is not a number";
    // What is left starts with a number and goes on with something else: for "12abc" the message
    // quotes '12'.
    return "is not a number: the reader would take only '" + std::string(token.substr(0, used)) + "' of it";
}

}  // namespace

std::optional<std::string> valueTextAsWritten(LineKind kind, int index, std::string_view token) {
    // One token of printable text: what a reader's token of a line can be.
    if (!isOneToken(token) || beyondRange(kindOfValue(kind, index), token)) return std::nullopt;
    // The result is the text after reading and rounding, so it may differ from the token: with two
    // decimals, "1.239" comes back as "1.24".
    if (std::optional<ExtraKind> extra = extraKindOf(kind)) {
        LineCursor cursor(token);
        float value = 0;
        std::string_view partly;
        if (readFloat(cursor, value, &partly) != 0 || !partly.empty()) return std::nullopt;
        return formatFixed(value, extraLineKind(*extra).values[static_cast<std::size_t>(index)].decimals);
    }
    const StandardColumn& column = kStandardColumns[static_cast<std::size_t>(index) + 1];
    // A scratch record: the reader fills just this column and columnText words the same column
    // again, so the others don't matter.
    HandlingRecord record;
    if (!readColumnToken(column, token, record)) return std::nullopt;
    return columnText(column, record);
}

std::string valueTextProblem(LineKind kind, int index, std::string_view token) {
    // An empty result means the token is accepted. The tests below follow the order of
    // valueTextAsWritten, so the message names the first rule that the token breaks.
    if (valueTextAsWritten(kind, index, token)) return {};
    if (token.empty()) return "is empty";
    if (!isOneToken(token)) return "is not one word: it holds a space, a tab, a line end or a control byte";
    const ColumnKind column = kindOfValue(kind, index);
    if (beyondRange(column, token))
        return column == ColumnKind::Int ? "is beyond the range of a whole number (-2147483648 to 2147483647)"
                                         : "is beyond the range of the file's numbers";
    switch (column) {
    case ColumnKind::Choice:
    case ColumnKind::Abs:
        return "is not " + std::string(kStandardColumns[static_cast<std::size_t>(index) + 1].choiceWords);
    case ColumnKind::HexFlags:
        return "is not 1 to 7 upper-case hex digits";
    default:
        // Float and integer columns get here, with a token already known to be in range but not
        // read whole.
        return numberProblem(token, column);
    }
}

bool sameValueText(std::string_view a, std::string_view b) {
    if (a == b) return true;
    std::size_t usedA = 0;
    std::size_t usedB = 0;
    // Different spellings of one number are the same, such as "1.0" and "1.00". Both texts must
    // read whole: "1,5" and "1" both start with the number 1 but still differ.
    const double valueA = parseDoubleText(a, &usedA);
    const double valueB = parseDoubleText(b, &usedB);
    return readsWhole(a, usedA, NumberKind::Float) && readsWhole(b, usedB, NumberKind::Float) && valueA == valueB;
}

// ---------------------------------------------------------------------------
// [SECTION] Differences
// ---------------------------------------------------------------------------

namespace {

bool sameText(const DataLine& a, const DataLine& b, const ValueSlot& slot) {
    // Different bytes can still be the same value in the file: at two decimals, 1.0001 and 1.0002
    // are both written as 1.00. The byte test comes first because it spares formatting two texts.
    return sameRaw(a, b, slot) || slotText(a, slot) == slotText(b, slot);
}

}  // namespace

std::vector<ValueChange> lineChanges(const DataLine& before, const DataLine& after) {
    std::vector<ValueChange> changes;
    // Most useful for unchanged lines, which are settled here without wording a single value.
    if (sameValueBytes(before, after, lineValueCount(after))) return changes;
    for (int i = 0; i < lineValueCount(after); ++i) {
        ValueSlot slot = slotOf(after, i);
        if (sameRaw(before, after, slot)) continue;
        std::string old = slotText(before, slot);
        std::string now = slotText(after, slot);
        // The bytes differ, but a change is reported only if the written texts do too. Changes
        // come out in index order.
        if (old != now) changes.push_back({i, slot.name, std::move(old), std::move(now)});
    }
    return changes;
}

bool sameLineValues(const DataLine& a, const DataLine& b) {
    // Gives true exactly when lineChanges would find nothing, but stops at the first difference.
    // Identifiers are not compared.
    if (sameValueBytes(a, b, lineValueCount(a))) return true;
    for (int i = 0; i < lineValueCount(a); ++i) {
        if (!sameText(a, b, slotOf(a, i))) return false;
    }
    return true;
}

namespace {

std::string flagName(int bit) {
    if (bit < kFlagCount) return std::string(kFlagNames[static_cast<std::size_t>(bit)]);
    // A bit past the named flags is shown by its number, such as "bit30", so its change isn't lost
    // from the list.
    return "bit" + std::to_string(bit);
}

}  // namespace

void flagChangeNames(std::uint32_t before, std::uint32_t after, std::vector<std::string>& set,
                     std::vector<std::string>& cleared) {
    // Goes through all 32 bits, lowest first, and appends to both lists without clearing them; the
    // caller passes empty lists if it wants this change alone.
    for (int bit = 0; bit < 32; ++bit) {
        std::uint32_t mask = std::uint32_t{1} << bit;
        if ((before & mask) == (after & mask)) continue;
        ((after & mask) != 0 ? set : cleared).push_back(flagName(bit));
    }
}

std::string flagChangeText(std::uint32_t before, std::uint32_t after) {
    std::vector<std::string> set;
    std::vector<std::string> cleared;
    flagChangeNames(before, after, set, cleared);
    std::string text;
    // Set flags come before cleared ones, with a space before each name except the first. Going
    // from 0x40000000 to 0x20000000, two bits without names, gives "+bit29 -bit30"; equal flags
    // give an empty text.
    for (const std::string& name : set) text += (text.empty() ? "+" : " +") + name;
    for (const std::string& name : cleared) text += (text.empty() ? "-" : " -") + name;
    return text;
}

// ---------------------------------------------------------------------------
// [SECTION] Three-way merge of one line
// ---------------------------------------------------------------------------

namespace {

// Per bit: the side that changed it from the base; both changed it alike.
std::uint32_t mergedFlags(std::uint32_t base, std::uint32_t ours, std::uint32_t theirs) {
    // With base 0011, ours 0111 and theirs 0001, our change is 0100; that bit comes from ours and
    // the rest from theirs, giving 0101. A bit has two states, so sides that both change it must
    // agree, and flags with a base never conflict.
    std::uint32_t oursChanged = ours ^ base;
    return (ours & oursChanged) | (theirs & ~oursChanged);
}

void mergeValues(const DataLine* base, const DataLine& ours, const DataLine& theirs, unsigned char* merged,
                 MergeSide settle, std::vector<ValueConflict>& conflicts) {
    // `merged` must start as a copy of `ours`: the loop writes only merged flags and values taken
    // from `theirs`, and leaves the rest alone.
    for (int i = 0; i < lineValueCount(ours); ++i) {
        ValueSlot slot = slotOf(ours, i);
        if (sameText(ours, theirs, slot)) continue;  // ours is in `merged` already
        // Without a base there is no telling which side changed a bit, so differing flags then go
        // on to become one conflict over the whole value.
        if (base != nullptr && slot.kind == ColumnKind::HexFlags) {
            std::uint32_t flags = mergedFlags(valueAt<std::uint32_t>(*base, slot), valueAt<std::uint32_t>(ours, slot),
                                              valueAt<std::uint32_t>(theirs, slot));
            std::memcpy(merged + slot.offset, &flags, sizeof flags);
            continue;
        }
        // Without a base both sides count as changed, which makes each differing value a conflict.
        // With one, base 1.0, ours 1.0 and theirs 2.0 takes 2.0, while ours 1.5 and theirs 2.0
        // conflict.
        bool oursChanged = base == nullptr || !sameText(*base, ours, slot);
        bool theirsChanged = base == nullptr || !sameText(*base, theirs, slot);
        if (!theirsChanged) continue;
        if (!oursChanged) {
            copyValue(theirs, merged, slot);
            continue;
        }
        conflicts.push_back({i, slot.name, base != nullptr ? slotText(*base, slot) : std::string(),
                             slotText(ours, slot), slotText(theirs, slot)});
        // The conflict is listed whichever side settles it. For ours nothing needs writing, since
        // `merged` holds that value already.
        if (settle == MergeSide::Theirs) copyValue(theirs, merged, slot);
    }
}

}  // namespace

std::vector<ValueConflict> mergeStandardLine(const HandlingRecord* base, const HandlingRecord& ours,
                                             const HandlingRecord& theirs, HandlingRecord& merged,
                                             MergeSide settle) {
    // An empty list means that no value was changed differently by both sides. A null `base` is
    // allowed.
    std::vector<ValueConflict> conflicts;
    DataLine baseLine = base != nullptr ? dataLine(*base) : DataLine{};
    // Passed as raw bytes because values are written by their offset from the start of the record.
    // The empty baseLine is never read: without a base, mergeValues gets a null pointer instead.
    mergeValues(base != nullptr ? &baseLine : nullptr, dataLine(ours), dataLine(theirs),
                reinterpret_cast<unsigned char*>(&merged), settle, conflicts);
    return conflicts;
}

std::vector<ValueConflict> mergeExtraLine(ExtraKind kind, const ExtraRecord* base, const ExtraRecord& ours,
                                          const ExtraRecord& theirs, ExtraRecord& merged, MergeSide settle) {
    std::vector<ValueConflict> conflicts;
    DataLine baseLine = base != nullptr ? dataLine(kind, *base) : DataLine{};
    // The one `kind` describes all the records, so they must share it; it sets how many values are
    // merged and with how many decimals they are compared. As with a standard line, `merged` must
    // come in as a copy of `ours`.
    mergeValues(base != nullptr ? &baseLine : nullptr, dataLine(kind, ours), dataLine(kind, theirs),
                reinterpret_cast<unsigned char*>(&merged), settle, conflicts);
    return conflicts;
}
