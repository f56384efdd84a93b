#include "vehicle_table.h"

#include <algorithm>
#include <utility>

#include "format.h"
#include "shown_text.h"
#include "writer.h"

// ---------------------------------------------------------------------------
// [SECTION] Columns
// ---------------------------------------------------------------------------

namespace {

const int kFlagsIndex = valueIndexOf(LineKind::Standard, "nFlags");

bool isNumberKind(ColumnKind kind) {
    return kind == ColumnKind::Float || kind == ColumnKind::Int || kind == ColumnKind::Abs;
}

std::vector<TableColumn> makeTableColumns() {
    std::vector<TableColumn> columns;
    columns.push_back({std::string(kStandardColumns[0].name), TableSource::Identifier, LineKind::Standard, 0, false});
    for (int i = 0; i < valueCountOf(LineKind::Standard); ++i) {
        if (i != kFlagsIndex) {
            const bool number = isNumberKind(kStandardColumns[static_cast<std::size_t>(i) + 1].kind);
            columns.push_back({std::string(valueNameOf(LineKind::Standard, i)), TableSource::Value,
                               LineKind::Standard, i, number});
            continue;
        }
        for (int bit = 0; bit <= kFlagCount; ++bit) {
            std::string name = bit < kFlagCount ? std::string(kFlagNames[static_cast<std::size_t>(bit)])
                                                : "bit" + std::to_string(bit);
            columns.push_back({std::move(name), TableSource::FlagBit, LineKind::Standard, bit, true});
        }
    }
    for (ExtraKind kind : kExtraKinds) {
        const LineKind line = lineKindOf(kind);
        for (int i = 0; i < valueCountOf(line); ++i)
            columns.push_back({std::string(valueNameOf(line, i)), TableSource::Value, line, i, true});
    }
    return columns;
}

}  // namespace

const std::vector<TableColumn>& tableColumns() {
    static const std::vector<TableColumn> columns = makeTableColumns();
    return columns;
}

const TableColumn* findTableColumn(std::string_view name) {
    static const std::unordered_map<std::string_view, const TableColumn*> byName = [] {
        std::unordered_map<std::string_view, const TableColumn*> map;
        for (const TableColumn& column : tableColumns()) map.emplace(column.name, &column);
        return map;
    }();
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

const TableColumn* findValueColumn(std::string_view name) {
    static const TableColumn flags{std::string(valueNameOf(LineKind::Standard, kFlagsIndex)), TableSource::Value,
                                   LineKind::Standard, kFlagsIndex, false};
    if (name == flags.name) return &flags;
    return findTableColumn(name);
}

// ---------------------------------------------------------------------------
// [SECTION] The vehicles of a document
// ---------------------------------------------------------------------------

VehicleIndex::VehicleIndex(const HandlingDocument& document) {
    for (std::size_t line = 0; line < document.lineCount(); ++line) {
        if (!document.isDataLine(line)) continue;
        const std::string_view id = document.identifier(line);
        const LineKind kind = document.at(line).kind;
        if (!document.at(line).accepted) {
            refused_.emplace(id, line);
            continue;
        }
        last_[static_cast<std::size_t>(kind)] = line;
        const auto found = vehicles_.find(id);
        if (kind == LineKind::Standard) {
            if (found != vehicles_.end()) {
                unshown_.push_back(line);
                continue;
            }
            vehicles_.emplace(id, VehicleLines{line, {}});
            order_.push_back(id);
            continue;
        }
        // An extra line is shown with the vehicle whose line came before it;
        // a later one of its kind takes its place.
        if (found == vehicles_.end()) {
            unshown_.push_back(line);
            continue;
        }
        std::optional<std::size_t>& shown = found->second.extras[static_cast<std::size_t>(*extraKindOf(kind))];
        if (shown) unshown_.push_back(*shown);
        shown = line;
    }
    std::sort(unshown_.begin(), unshown_.end());
}

const VehicleLines* VehicleIndex::find(std::string_view identifier) const {
    const auto found = vehicles_.find(identifier);
    return found == vehicles_.end() ? nullptr : &found->second;
}

std::optional<std::size_t> VehicleIndex::refusedLine(std::string_view identifier) const {
    const auto found = refused_.find(identifier);
    if (found == refused_.end()) return std::nullopt;
    return found->second;
}

VehicleRecords readVehicle(const HandlingDocument& document, const VehicleLines& lines) {
    VehicleRecords vehicle;
    document.readStandard(lines.standard, vehicle.standard);
    for (std::size_t k = 0; k < kExtraKinds.size(); ++k) {
        if (!lines.extras[k]) continue;
        ExtraRecord& extra = vehicle.extras[k].emplace();
        document.readExtra(*lines.extras[k], extra);
    }
    return vehicle;
}

namespace {

std::optional<DataLine> lineOf(const VehicleRecords& vehicle, LineKind kind) {
    if (kind == LineKind::Standard) return dataLine(vehicle.standard);
    const ExtraKind extra = *extraKindOf(kind);
    const std::optional<ExtraRecord>& record = vehicle.extras[static_cast<std::size_t>(extra)];
    if (!record) return std::nullopt;
    return dataLine(extra, *record);
}

bool bitOf(std::uint32_t flags, int bit) { return ((flags >> bit) & 1u) != 0; }

}  // namespace

std::string cellText(const TableColumn& column, const VehicleRecords& vehicle) {
    switch (column.source) {
    case TableSource::Identifier:
        return std::string(identifierOf(vehicle.standard));
    case TableSource::FlagBit:
        return bitOf(vehicle.standard.nFlags, column.index) ? "1" : "0";
    case TableSource::Value:
        break;
    }
    const std::optional<DataLine> line = lineOf(vehicle, column.line);
    return line ? lineValueText(*line, column.index) : std::string();
}

std::string newIdentifierProblem(std::string_view identifier) {
    if (identifier.empty()) return "is empty";
    if (identifier.size() > static_cast<std::size_t>(kIdentifierMaxLength)) return "is longer than 14 characters";
    if (identifier.find_first_of(std::string_view(" \t\r\n\x1A\0", 6)) != std::string_view::npos)
        return "holds a space, a tab, a line end, a NUL or a Ctrl-Z byte";
    if (identifier.front() == ';') return "starts with ';', which makes its line a comment";
    if (lineKindOf(identifier) != LineKind::Standard)
        return "starts with '" + std::string(1, identifier.front()) + "', which marks a boat, bike or flying line";
    return {};
}

// ---------------------------------------------------------------------------
// [SECTION] Changing a vehicle
// ---------------------------------------------------------------------------

namespace {

std::size_t lineSlot(LineKind kind) { return kind == LineKind::Standard ? 0 : static_cast<std::size_t>(kind) + 1; }

// The written text of `text` as the column's value, with a note when the
// file keeps fewer of its decimals than it has.
std::optional<std::string> valueText(const TableColumn& column, std::string_view text, std::string& problem,
                                     std::string& note) {
    std::optional<std::string> written = valueTextAsWritten(column.line, column.index, text);
    if (!written) problem = valueTextProblem(column.line, column.index, text);
    if (written && !sameValueText(text, *written) && column.number)
        note = quotedForPerson(text) + " is written " + *written + ", to the decimals the file keeps";
    return written;
}

bool flagBitFromText(std::string_view text, bool& bit, std::string& problem) {
    if (text != "0" && text != "1") {
        problem = "is not 0 or 1";
        return false;
    }
    bit = text == "1";
    return true;
}

std::string flagsText(std::uint32_t flags) {
    HandlingRecord record;
    record.nFlags = flags;
    return columnText(standardColumn("nFlags"), record);
}

std::string kindLineName(LineKind kind) { return std::string(extraLineKind(*extraKindOf(kind)).name) + " line"; }

}  // namespace

VehicleEdit::VehicleEdit(const HandlingDocument& document, const VehicleLines& lines)
    : document_(document), lines_(lines), records_(readVehicle(document, lines)), flags_(records_.standard.nFlags) {}

bool VehicleEdit::set(const TableColumn& column, std::string_view text, std::string& problem, std::string& note) {
    switch (column.source) {
    case TableSource::Identifier:
        if (text == identifierOf(records_.standard)) return true;
        problem = "can't be changed here: copy FILE FROM NEW makes a vehicle of another name";
        return false;
    case TableSource::FlagBit: {
        bool bit = false;
        if (!flagBitFromText(text, bit, problem)) return false;
        const std::uint32_t mask = std::uint32_t{1} << column.index;
        flags_ = bit ? flags_ | mask : flags_ & ~mask;
        return true;
    }
    case TableSource::Value:
        break;
    }
    const std::optional<DataLine> line = lineOf(records_, column.line);
    if (!line) {
        if (text.empty()) return true;
        problem = "is for the vehicle's " + kindLineName(column.line) + ", which it has none of; leave the cell empty";
        return false;
    }
    const std::optional<std::string> written = valueText(column, text, problem, note);
    if (!written) return false;
    if (column.line == LineKind::Standard && column.index == kFlagsIndex) {
        flags_ = static_cast<std::uint32_t>(std::stoul(*written, nullptr, 16));
        return true;
    }
    if (sameValueText(lineValueText(*line, column.index), *written)) return true;
    std::vector<TokenChange>& tokens = tokens_[lineSlot(column.line)];
    tokens.push_back({column.index, *written});
    return true;
}

namespace {

// The rewritten line read on its own, as the reader reads it.
bool readBack(const std::string& text, LineKind kind, HandlingRecord& standard, ExtraRecord& extra) {
    const HandlingDocument probe(text);
    if (probe.lineCount() != 1 || probe.at(0).kind != kind) return false;
    return kind == LineKind::Standard ? probe.readStandard(0, standard) : probe.readExtra(0, extra);
}

}  // namespace

bool VehicleEdit::finish(DocumentEdits& edits, std::vector<std::string>& report, std::string& problem) const {
    std::array<std::vector<TokenChange>, 4> tokens = tokens_;
    if (flags_ != records_.standard.nFlags) tokens[0].push_back({kFlagsIndex, flagsText(flags_)});
    const std::string_view id = identifierOf(records_.standard);
    for (std::size_t slot = 0; slot < tokens.size(); ++slot) {
        if (tokens[slot].empty()) continue;
        const LineKind kind = slot == 0 ? LineKind::Standard : static_cast<LineKind>(slot - 1);
        const std::size_t line = slot == 0 ? lines_.standard : *lines_.extras[slot - 1];
        std::string text = document_.lineWithTokens(line, tokens[slot]);
        HandlingRecord standard;
        ExtraRecord extra;
        const std::size_t length = text.size() - document_.lineEnd(line).size() + 1;
        if (length > kLinePieceMax) {
            problem = "line " + std::to_string(line + 1) + " would be longer than the " +
                      std::to_string(kLinePieceMax) + " characters the game reads as one line";
            return false;
        }
        const DataLine before = *lineOf(records_, kind);
        const bool standardLine = kind == LineKind::Standard;
        bool same = readBack(text, kind, standard, extra) &&
                    (standardLine ? identifierOf(standard) : identifierOf(extra)) == id;
        const DataLine after = standardLine ? dataLine(standard) : dataLine(*extraKindOf(kind), extra);
        for (int i = 0; same && i < valueCountOf(kind); ++i) {
            std::string expected = lineValueText(before, i);
            for (const TokenChange& change : tokens[slot])
                if (change.index == i) expected = change.text;
            same = lineValueText(after, i) == expected;
        }
        if (!same) {
            problem = "line " + std::to_string(line + 1) + " would not read back with the new values";
            return false;
        }
        reportLineChanges(id, before, after, report);
        edits.replace(line, std::move(text));
    }
    return true;
}

NewVehicle::NewVehicle(std::string identifier) : identifier_(std::move(identifier)) {}

bool NewVehicle::set(const TableColumn& column, std::string_view text, std::string& problem, std::string& note) {
    switch (column.source) {
    case TableSource::Identifier:
        return true;
    case TableSource::FlagBit: {
        bool bit = false;
        if (!flagBitFromText(text, bit, problem)) return false;
        if (bit) flags_ |= std::uint32_t{1} << column.index;
        flagsGiven_ = true;
        return true;
    }
    case TableSource::Value:
        break;
    }
    if (column.line != LineKind::Standard && text.empty()) return true;
    std::optional<std::string> written = valueText(column, text, problem, note);
    if (!written) return false;
    if (column.line == LineKind::Standard) {
        if (column.index == kFlagsIndex) {
            flags_ = static_cast<std::uint32_t>(std::stoul(*written, nullptr, 16));
            flagsGiven_ = true;
            return true;
        }
        standard_[static_cast<std::size_t>(column.index)] = std::move(written);
    } else {
        extras_[static_cast<std::size_t>(column.line)][static_cast<std::size_t>(column.index)] = std::move(written);
    }
    return true;
}

namespace {

// "fMass", "fMass and TurnRes.x", "fMass to nRearLights (31 columns)"
std::string namesOf(const std::vector<std::string_view>& names) {
    if (names.size() == 1) return std::string(names[0]);
    if (names.size() == 2) return std::string(names[0]) + " and " + std::string(names[1]);
    return std::string(names.front()) + " to " + std::string(names.back()) + " (" + std::to_string(names.size()) +
           " columns)";
}

}  // namespace

bool NewVehicle::finish(std::string& standard, std::array<std::optional<std::string>, kExtraKinds.size()>& extras,
                        std::string& problem) const {
    std::vector<std::string_view> missing;
    std::string text = identifier_;
    for (int i = 0; i < valueCountOf(LineKind::Standard); ++i) {
        const std::optional<std::string>& value = standard_[static_cast<std::size_t>(i)];
        if (i == kFlagsIndex) {
            if (!flagsGiven_) missing.push_back("the flag columns");
            text += " " + flagsText(flags_);
        } else if (!value) {
            missing.push_back(valueNameOf(LineKind::Standard, i));
        } else {
            text += " " + *value;
        }
    }
    if (!missing.empty()) {
        problem = "a new vehicle needs every value of its standard line; the table lacks " + namesOf(missing);
        return false;
    }
    HandlingRecord record;
    ExtraRecord unused;
    if (!readBack(text + "\n", LineKind::Standard, record, unused)) {
        problem = "its line would not read back";
        return false;
    }
    standard = standardLineText(record);
    for (ExtraKind kind : kExtraKinds) {
        const LineKind line = lineKindOf(kind);
        const auto& values = extras_[static_cast<std::size_t>(kind)];
        std::string extraText(1, extraLineKind(kind).marker);
        extraText += identifier_;
        std::vector<std::string_view> lacking;
        int given = 0;
        for (int i = 0; i < valueCountOf(line); ++i) {
            const std::optional<std::string>& value = values[static_cast<std::size_t>(i)];
            if (!value) {
                lacking.push_back(valueNameOf(line, i));
                continue;
            }
            ++given;
            extraText += " " + *value;
        }
        if (given == 0) continue;
        if (!lacking.empty()) {
            problem = "its " + kindLineName(line) + " needs every one of its values; the table lacks " + namesOf(lacking);
            return false;
        }
        ExtraRecord extra;
        if (!readBack(extraText + "\n", line, record, extra)) {
            problem = "its " + kindLineName(line) + " would not read back";
            return false;
        }
        extras[static_cast<std::size_t>(kind)] = extraLineText(kind, extra);
    }
    return true;
}

void reportLineChanges(std::string_view identifier, const DataLine& before, const DataLine& after,
                       std::vector<std::string>& report) {
    std::string label = shownText(identifier);
    if (before.standard == nullptr) label += " " + std::string(extraLineKind(before.kind).name) + " line";
    std::string plain;
    std::string flags;
    for (const ValueChange& change : lineChanges(before, after)) {
        std::string text = std::string(change.name) + " " + change.before + " -> " + change.after;
        if (isFlagsValue(after, change.index)) {
            flags = label + ": " + text + " (" + flagChangeText(before.standard->nFlags, after.standard->nFlags) + ")";
            continue;
        }
        plain += (plain.empty() ? "" : "; ") + text;
    }
    if (!plain.empty()) report.push_back(label + ": " + plain);
    if (!flags.empty()) report.push_back(flags);
}
