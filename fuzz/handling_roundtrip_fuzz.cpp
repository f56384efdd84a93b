// handling_roundtrip_fuzz.cpp - any bytes through the reader and the writer.
//
// Whatever a modder, a mod pack or a broken download left in the handling
// file, loading and saving must never crash, leak or lose a vehicle. For any
// input this target reads the bytes, writes the set, reads that text back as
// it lies on disk (CR LF) and writes it again, and aborts (so libFuzzer keeps
// the input) when one of these stops holding:
//   - every written line fits one read piece (1022 characters with its line
//     end), or the vehicle on it would be cut in two at the next load;
//   - the second read has the same records, in the same order, in every
//     list, with the same identifiers, integers, characters and flags;
//   - every float of the second read is exactly the float its written text
//     reads as;
//   - each extra record's owner is, by position, the first vehicle carrying
//     its identifier (written files put every vehicle first, so the second
//     read links every extra that has a vehicle; the first read links it to
//     the same vehicle or, when its line came first, to none), and each
//     vehicle's link of a kind is the last extra of that kind it owns;
//   - the second text equals the first whenever every float lies within the
//     magnitudes for which its column's decimals survive a float.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format.h"
#include "handling_records.h"
#include "load_account.h"
#include "numbers.h"
#include "reader.h"
#include "writer.h"

namespace {

// ---------------------------------------------------------------------------
// What a written line keeps of each value
// ---------------------------------------------------------------------------

// The value of a column that survives the round trip exactly: an integer,
// a character or the flags.
std::int64_t exactValue(const HandlingRecord& record, const StandardColumn& column) {
    switch (column.kind) {
    case ColumnKind::Int:
    case ColumnKind::Abs: return intOf(record, column);
    case ColumnKind::Choice: return choiceOf(record, column);
    case ColumnKind::HexFlags: return flagsOf(record, column);
    case ColumnKind::Text:
    case ColumnKind::Float: break;
    }
    return 0;
}

// Below this magnitude a value written with `decimals` reads back as a
// float that is written as the same text again.
double stableMagnitude(int decimals) {
    switch (decimals) {
    case 1:
    case 2: return 100000.0;
    case 3: return 10000.0;
    case 4: return 1000.0;
    case 5: return 100.0;
    }
    return 0.0;
}

// ---------------------------------------------------------------------------
// Checking
// ---------------------------------------------------------------------------

[[noreturn]] void broken(const char* what, const char* field, std::size_t index) {
    std::fprintf(stderr, "round trip broken: %s (%s, index %zu)\n", what, field, index);
    std::fflush(stderr);
    std::abort();
}

void require(bool holds, const char* what, const char* field, std::size_t index) {
    if (!holds) broken(what, field, index);
}

// Tracks whether every float seen so far keeps its text through a float.
struct Comparison {
    bool textMustMatch = true;

    // `second` must be the float that the written text of `first` reads as.
    void compareFloat(float first, float second, int decimals, const char* field, std::size_t index) {
        require(std::isfinite(first), "a value read is not finite", field, index);
        float written = parseFloatText(formatFixed(first, decimals));
        require(std::bit_cast<std::uint32_t>(written) == std::bit_cast<std::uint32_t>(second),
                "a float did not read back as its written text", field, index);
        if (!(std::fabs(first) < stableMagnitude(decimals))) textMustMatch = false;
    }
};

template <class Record>
std::vector<const Record*> listOf(const RecordList<Record>& list) {
    std::vector<const Record*> out;
    for (const Record& record : list) out.push_back(&record);
    return out;
}

void compareRecords(const HandlingSet& first, const HandlingSet& second, Comparison& comparison) {
    std::vector<const HandlingRecord*> a = listOf(first.records);
    std::vector<const HandlingRecord*> b = listOf(second.records);
    require(a.size() == b.size(), "the number of vehicles changed", "records", a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        require(identifierOf(*a[i]) == identifierOf(*b[i]), "an identifier changed", "identifier", i);
        for (const StandardColumn& column : kStandardColumns) {
            const std::string name(column.name);
            if (column.kind == ColumnKind::Float)
                comparison.compareFloat(floatOf(*a[i], column), floatOf(*b[i], column), column.decimals,
                                        name.c_str(), i);
            else
                require(exactValue(*a[i], column) == exactValue(*b[i], column), "a value changed", name.c_str(), i);
        }
    }
}

void compareExtras(const HandlingSet& first, const HandlingSet& second, ExtraKind kind,
                   Comparison& comparison) {
    std::vector<const ExtraRecord*> a = listOf(first.extras(kind));
    std::vector<const ExtraRecord*> b = listOf(second.extras(kind));
    const ExtraLineKind& row = extraLineKind(kind);
    const std::string list(row.name);
    require(a.size() == b.size(), "the number of extra records changed", list.c_str(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        require(identifierOf(*a[i]) == identifierOf(*b[i]), "an identifier changed", list.c_str(), i);
        for (int v = 0; v < kExtraValueCount; ++v) {
            if (v < row.valueCount) {
                int decimals = row.values[static_cast<std::size_t>(v)].decimals;
                comparison.compareFloat(a[i]->values[v], b[i]->values[v], decimals, list.c_str(), i);
            } else {
                require(a[i]->values[v] == 0 && b[i]->values[v] == 0, "an unused value is not 0", list.c_str(), i);
            }
        }
    }
}

// Position of each vehicle in `records`, and -1 for none.
std::unordered_map<const HandlingRecord*, long> vehiclePositions(const HandlingSet& set) {
    std::unordered_map<const HandlingRecord*, long> positions{{nullptr, -1}};
    long index = 0;
    for (const HandlingRecord& record : set.records) positions[&record] = index++;
    return positions;
}

// Every vehicle's link of `kind` is the last extra of that kind it owns.
void checkVehicleLinks(const HandlingSet& set, ExtraKind kind, const char* which) {
    std::unordered_map<const HandlingRecord*, const ExtraRecord*> lastOwned;
    for (const ExtraRecord& extra : set.extras(kind)) {
        if (extra.owner != nullptr) lastOwned[extra.owner] = &extra;
    }
    std::size_t index = 0;
    for (const HandlingRecord& record : set.records) {
        auto found = lastOwned.find(&record);
        const ExtraRecord* expected = found == lastOwned.end() ? nullptr : found->second;
        require(record.*extraLineKind(kind).link == expected, "a vehicle's link is not its last extra", which, index++);
    }
}

// Owners by position: the second read links every extra to the first vehicle
// with its identifier; the first read to that vehicle or to none.
void compareOwners(const HandlingSet& first, const HandlingSet& second, ExtraKind kind) {
    auto firstPositions = vehiclePositions(first);
    auto secondPositions = vehiclePositions(second);
    std::vector<const ExtraRecord*> a = listOf(first.extras(kind));
    std::vector<const ExtraRecord*> b = listOf(second.extras(kind));
    for (std::size_t i = 0; i < a.size(); ++i) {
        long vehicle = firstPositions.at(findRecord(first, identifierOf(*a[i])));
        long ownerFirst = firstPositions.at(a[i]->owner);
        require(ownerFirst == -1 || ownerFirst == vehicle, "first read linked the wrong vehicle", "owner", i);
        require(secondPositions.at(b[i]->owner) == vehicle, "second read linked the wrong vehicle", "owner", i);
    }
    checkVehicleLinks(first, kind, "first read");
    checkVehicleLinks(second, kind, "second read");
}

// Reads as the checking tool does, wording every refused field: each
// message names its field and shows the refused token without raw control
// bytes, so it prints as one clean line whatever the file held.
void readExplaining(const std::string& bytes, HandlingSet& set) {
    readHandlingText(bytes, set, [](const LineOutcome& outcome) {
        if (outcome.failures == nullptr) return;
        for (const FieldFailure& failure : *outcome.failures) {
            std::string text = describeFieldFailure(failure);
            require(text.starts_with(failure.field), "a message does not name its field", "-", 0);
            bool plain = std::none_of(text.begin(), text.end(), [](char c) {
                auto byte = static_cast<unsigned char>(c);
                return byte < 0x20 || byte == 0x7F;
            });
            require(plain, "a message holds a control byte", "-", 0);
        }
    });
}

// A longer line would be read as two pieces, and its vehicle dropped.
void checkLineLengths(std::string_view text) {
    std::size_t index = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        require(length <= kLinePieceMax, "a written line is longer than a read piece", "-", index++);
        text.remove_prefix(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);

    HandlingSet first;
    readExplaining(bytes, first);
    std::string firstText = handlingFileText(first);
    checkLineLengths(firstText);

    HandlingSet second;
    readHandlingText(toCrLf(firstText), second);
    std::string secondText = handlingFileText(second);

    Comparison comparison;
    compareRecords(first, second, comparison);
    for (ExtraKind kind : kExtraKinds) {
        compareExtras(first, second, kind, comparison);
        compareOwners(first, second, kind);
    }
    if (comparison.textMustMatch && secondText != firstText) {
        broken("the second written text differs from the first", "-", 0);
    }
    // Whatever the file held, what Save writes leaves nothing out when read
    // again: the editor never warns about a file it wrote itself.
    HandlingSet third;
    LoadAccount account = readHandlingTextAccounted(toCrLf(firstText), third);
    require(account.empty(), "the written text leaves something out when read again", "-",
            account.empty() ? 0 : static_cast<std::size_t>(account.entries.front().at.line));
    return 0;
}
