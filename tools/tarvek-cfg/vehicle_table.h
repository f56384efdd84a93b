// vehicle_table.h - a handling file's vehicles as rows of named values, for
// export, import, get, set and copy.
//
// [SECTION] Columns
// [SECTION] The vehicles of a document
// [SECTION] Changing a vehicle
//
// The vehicles are read from a HandlingDocument as the editor opens them:
// the first standard line of each identifier, with the boat, bike and flying
// line it shows beside it. A change rewrites only the tokens of the values
// that change (HandlingDocument::lineWithTokens): every other byte of the
// file, the rest of a changed line included, stays as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compare.h"
#include "document.h"
#include "handling_records.h"
#include "reader.h"

// ---------------------------------------------------------------------------
// [SECTION] Columns
// ---------------------------------------------------------------------------

enum class TableSource {
    Identifier,  // the vehicle's identifier
    Value,       // a value of its standard, boat, bike or flying line
    FlagBit,     // one bit of nFlags, as 0 or 1
};

// A column of the table, named as diff names the value ("fMass",
// "ThrustY", "SpeedRes.z (Q)"); a flag bit by its flag's name ("IS_BOAT"),
// bit 27, which has none, as "bit27".
struct TableColumn {
    std::string name;
    TableSource source = TableSource::Value;
    LineKind line = LineKind::Standard;  // Value: the line that holds it
    int index = 0;                       // Value: lineValueIndex; FlagBit: the bit
    bool number = false;                 // its text is a number (JSON writes it as one)
};

// The table's columns in order: the identifier, the standard line's values
// with nFlags as one column per bit where it stands, then the boat, bike and
// flying values.
const std::vector<TableColumn>& tableColumns();
// The table's column of that name; nullptr when none.
const TableColumn* findTableColumn(std::string_view name);
// For get and set: a table column, or nFlags as the file writes it.
const TableColumn* findValueColumn(std::string_view name);

// ---------------------------------------------------------------------------
// [SECTION] The vehicles of a document
// ---------------------------------------------------------------------------

// The lines of one vehicle as the editor shows it.
struct VehicleLines {
    std::size_t standard = 0;  // its first accepted standard line
    // The extra line of each kind linked to it: the last one after `standard`.
    std::array<std::optional<std::size_t>, kExtraKinds.size()> extras;
};

class VehicleIndex {
public:
    explicit VehicleIndex(const HandlingDocument& document);

    const VehicleLines* find(std::string_view identifier) const;
    // Every vehicle's identifier, in the order of its standard line.
    const std::vector<std::string_view>& identifiers() const { return order_; }
    // The first data line the reader refuses that carries `identifier`
    // (standard or extra); nothing when none.
    std::optional<std::size_t> refusedLine(std::string_view identifier) const;
    // Accepted data lines no vehicle shows: a standard line whose identifier
    // an earlier one has, an extra line before its vehicle's or replaced by
    // a later one. In file order.
    const std::vector<std::size_t>& unshownLines() const { return unshown_; }
    // The last accepted standard line, and the last of each extra kind.
    std::optional<std::size_t> lastLine(LineKind kind) const { return last_[static_cast<std::size_t>(kind)]; }

private:
    std::unordered_map<std::string_view, VehicleLines> vehicles_;
    std::unordered_map<std::string_view, std::size_t> refused_;
    std::vector<std::string_view> order_;
    std::vector<std::size_t> unshown_;
    std::array<std::optional<std::size_t>, 5> last_;  // by LineKind
};

// A vehicle's records as its lines hold them.
struct VehicleRecords {
    HandlingRecord standard;
    std::array<std::optional<ExtraRecord>, kExtraKinds.size()> extras;
};
VehicleRecords readVehicle(const HandlingDocument& document, const VehicleLines& lines);

// The column's text for the vehicle, as the file writes it: "1500.0", "R",
// "1" for a flag bit that is set; "" for a value of a line it lacks.
std::string cellText(const TableColumn& column, const VehicleRecords& vehicle);

// Why `identifier` can't be a new vehicle's ("is longer than 14
// characters"); "" when it can.
std::string newIdentifierProblem(std::string_view identifier);

// ---------------------------------------------------------------------------
// [SECTION] Changing a vehicle
// ---------------------------------------------------------------------------

// The changes asked of one vehicle, column by column; each text is checked
// as it comes, and the lines are made at the end.
class VehicleEdit {
public:
    VehicleEdit(const HandlingDocument& document, const VehicleLines& lines);

    // Takes `text` for the column. False, with `problem` to follow the quoted
    // text ("is not a number"), when the reader would not read it whole, or
    // it is a value of a line the vehicle lacks (only "" is taken there).
    // `note` is set when the file keeps the value with fewer decimals.
    bool set(const TableColumn& column, std::string_view text, std::string& problem, std::string& note);

    // Adds the rewritten lines to `edits` and one line per changed line to
    // `report`, as diff prints them ("SKARVEL: fMass 1500.0 -> 1700.0").
    // False, with `problem`, when a rewritten line would not read back as
    // meant (longer than the reader's 1022 characters, say).
    bool finish(DocumentEdits& edits, std::vector<std::string>& report, std::string& problem) const;

private:
    const HandlingDocument& document_;
    VehicleLines lines_;
    VehicleRecords records_;
    std::uint32_t flags_ = 0;
    std::array<std::vector<TokenChange>, 4> tokens_;  // by line: the standard one, then each kind
};

// A vehicle the table adds, from its cells.
class NewVehicle {
public:
    explicit NewVehicle(std::string identifier);

    // As VehicleEdit::set; every standard value must come, and of each kind
    // of extra line every value or none.
    bool set(const TableColumn& column, std::string_view text, std::string& problem, std::string& note);

    // The standard line and the extra lines (without line ends) as the
    // editor's Save writes them. False, with the columns missing in
    // `problem`, when a standard value or some of a kind's values lack.
    bool finish(std::string& standard, std::array<std::optional<std::string>, kExtraKinds.size()>& extras,
                std::string& problem) const;

private:
    std::string identifier_;
    std::array<std::optional<std::string>, kStandardFieldCount - 1> standard_;
    std::array<std::array<std::optional<std::string>, kExtraValueCount>, kExtraKinds.size()> extras_;
    std::uint32_t flags_ = 0;
    bool flagsGiven_ = false;
};

// The report line of one changed line: "SKARVEL: fMass 1500.0 -> 1700.0",
// "SILTSKIFF boat line: ThrustY 0.650 -> 0.700", flags on a line of their
// own with the names of the bits.
void reportLineChanges(std::string_view identifier, const DataLine& before, const DataLine& after,
                       std::vector<std::string>& report);
