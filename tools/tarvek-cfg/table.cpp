// table.cpp - `tarvek-cfg export FILE` and `tarvek-cfg import TABLE FILE`:
// the file's vehicles as a table a spreadsheet edits, and the table's
// changes taken back into the file, value by value.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "csv_table.h"
#include "file_edit.h"
#include "file_io.h"
#include "json_text.h"
#include "load_account.h"
#include "shown_text.h"
#include "vehicle_table.h"

namespace {

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------

struct TableRequest {
    std::vector<std::string> files;
    std::string out;
    bool json = false;
    bool add = false;
};

// The files, -o OUT and the flags the command takes (`flags`: "--json",
// "--add").
bool parseTableArguments(std::string_view command, const std::vector<std::string>& args,
                         const std::vector<std::string_view>& flags, TableRequest& request, std::string& error) {
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool known = std::find(flags.begin(), flags.end(), arg) != flags.end();
        if (optionsEnd) {
            request.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (isOutputOption(arg)) {
            if (!takeOutput(args, i, request.out, error)) return false;
        } else if (known && arg == "--json") {
            request.json = true;
        } else if (known && arg == "--add") {
            request.add = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            return error = std::string(command) + " has no option '" + arg + "'", false;
        } else {
            request.files.push_back(arg);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// export
// ---------------------------------------------------------------------------

std::string csvTable(const HandlingDocument& document, const VehicleIndex& index) {
    std::vector<std::string> cells;
    for (const TableColumn& column : tableColumns()) cells.push_back(csvCell(column.name, true));
    std::string text = csvLine(cells);
    for (std::string_view id : index.identifiers()) {
        const VehicleRecords vehicle = readVehicle(document, *index.find(id));
        cells.clear();
        for (const TableColumn& column : tableColumns())
            cells.push_back(csvCell(cellText(column, vehicle), column.source == TableSource::Identifier));
        text += csvLine(cells);
    }
    return text;
}

// {"identifier":"SKARVEL","fMass":1500.0,...}: numbers as the file writes
// them, a value of a line the vehicle lacks left out.
std::string jsonRow(const VehicleRecords& vehicle, const std::vector<const TableColumn*>& columns) {
    std::string text = "{";
    for (const TableColumn* column : columns) {
        const std::string cell = cellText(*column, vehicle);
        if (cell.empty() && column->source == TableSource::Value) continue;
        if (text.size() > 1) text += ',';
        text += jsonString(column->name) + ":" + (column->number ? cell : jsonString(cell));
    }
    return text + "}\n";
}

std::string jsonTable(const HandlingDocument& document, const VehicleIndex& index) {
    std::vector<const TableColumn*> columns;
    for (const TableColumn& column : tableColumns()) columns.push_back(&column);
    std::string text;
    for (std::string_view id : index.identifiers()) text += jsonRow(readVehicle(document, *index.find(id)), columns);
    return text;
}

// What of the file the table does not show, on standard error: lines the
// editor leaves out, lines no vehicle shows, values read only in part.
void noteWhatTheTableLeavesOut(const HandlingDocument& document, const VehicleIndex& index) {
    HandlingSet set;
    const LoadAccount account = readHandlingTextAccounted(document.bytes(), set);
    for (const LeftOut& entry : account.entries)
        if (entry.kind != LeftOutKind::Comment) printError("export: not in the table: " + describeLeftOut(entry));
    for (std::size_t line : index.unshownLines()) {
        const LineKind kind = document.at(line).kind;
        const std::string what = kind == LineKind::Standard
                                     ? "a later standard line of " + quotedForPerson(document.identifier(line)) +
                                           " (the editor opens only the first)"
                                     : std::string(extraLineKind(*extraKindOf(kind)).name) + " line " +
                                           quotedForPerson(document.identifier(line)) +
                                           ", which its vehicle does not show (tarvek-cfg check says why)";
        printError("export: not in the table: line " + std::to_string(line + 1) + ": " + what);
    }
    for (const ChangedValue& value : account.values)
        printError("export: " + describeLocation(value.at) + ": " + std::string(value.field) + " " +
                   quotedForPerson(value.text) + " is not read whole; the table holds " + value.written);
}

}  // namespace

int runExport(const std::vector<std::string>& args) {
    TableRequest request;
    std::string error;
    if (!parseTableArguments("export", args, {"--json"}, request, error)) return usageError(error);
    if (request.files.size() != 1) return usageError("export takes one file, FILE, and -o OUT or none");
    const std::string& path = request.files[0];
    if (request.out.empty()) request.out = "-";
    if (writesOver(request.out, path))
        return usageError("export: OUT is FILE itself, and the table would take the handling file's place; name "
                          "another file");
    std::optional<HandlingDocument> document;
    if (!readDocumentFile(path, document)) return kExitError;
    const VehicleIndex index(*document);
    const std::string table = request.json ? jsonTable(*document, index) : csvTable(*document, index);
    noteWhatTheTableLeavesOut(*document, index);
    return writeOutput(request.out, "the table", table);
}

namespace {

// ---------------------------------------------------------------------------
// import
// ---------------------------------------------------------------------------

// A table being taken into a file, and what goes wrong on the way.
class TableImport {
public:
    TableImport(const HandlingDocument& document, const VehicleIndex& index, bool add)
        : document_(document), index_(index), add_(add) {}

    // Reads the header and every row; the edits and problems collect, the
    // table's own problems in `tableProblems`.
    void take(CsvReader& reader, std::vector<CsvProblem>& tableProblems) {
        std::vector<std::string> cells;
        std::size_t row = 0;
        const std::size_t before = tableProblems.size();
        if (!reader.next(cells, row, tableProblems) || cells.empty()) {
            if (tableProblems.size() == before)
                problems_.push_back("row 1: the table has no header row of column names (tarvek-cfg export writes one)");
            return;
        }
        if (!readHeader(cells)) return;
        while (reader.next(cells, row, tableProblems)) takeRow(row, cells);
    }

    const std::vector<std::string>& problems() const { return problems_; }
    const std::vector<std::string>& notes() const { return notes_; }
    const std::vector<std::string>& report() const { return report_; }
    const DocumentEdits& edits() const { return edits_; }

private:
    std::string where(std::size_t row, std::size_t column) const {
        std::string text = "row " + std::to_string(row) + ", column ";
        if (column < columns_.size() && columns_[column] != nullptr) text += columns_[column]->name + " ";
        return text + "(" + spreadsheetColumnName(column + 1) + ")";
    }

    bool readHeader(const std::vector<std::string>& header) {
        std::unordered_map<std::string_view, std::size_t> seen;
        for (std::size_t c = 0; c < header.size(); ++c) {
            const TableColumn* column = findValueColumn(header[c]);
            columns_.push_back(column);
            const std::string at = "row 1, column " + spreadsheetColumnName(c + 1) + ": ";
            if (header[c].empty()) problems_.push_back(at + "a column without a name");
            else if (column == nullptr)
                problems_.push_back(at + quotedForPerson(header[c]) +
                                    " is not a column tarvek-cfg knows (tarvek-cfg export writes their names)");
            else if (!seen.emplace(column->name, c).second)
                problems_.push_back(at + quotedForPerson(header[c]) + " is there twice");
            else if (column->source == TableSource::Identifier) identifier_ = c;
        }
        if (!identifier_) problems_.push_back("row 1: the table has no identifier column, which names each row's vehicle");
        return problems_.empty();
    }

    bool checkCellCount(std::size_t row, const std::vector<std::string>& cells) {
        if (cells.size() < columns_.size()) {
            problems_.push_back(where(row, cells.size()) + ": the row ends before this column (it has " +
                                std::to_string(cells.size()) + " cells, the header " +
                                std::to_string(columns_.size()) + ")");
            return false;
        }
        if (cells.size() > columns_.size()) {
            problems_.push_back("row " + std::to_string(row) + ", column " + spreadsheetColumnName(columns_.size() + 1) +
                                ": a cell after the header's last column");
            return false;
        }
        return true;
    }

    void takeRow(std::size_t row, const std::vector<std::string>& cells) {
        if (cells.empty()) return;  // a blank row
        if (!checkCellCount(row, cells)) return;
        const std::string& id = cells[*identifier_];
        const auto [earlier, first] = rowOf_.emplace(id, row);
        if (!first) {
            problems_.push_back("row " + std::to_string(row) + ": " + quotedForPerson(id) + " is on row " +
                                std::to_string(earlier->second) + " already");
            return;
        }
        if (const VehicleLines* lines = index_.find(id)) {
            VehicleEdit edit(document_, *lines);
            if (!setCells(row, cells, edit)) return;
            std::string problem;
            if (!edit.finish(edits_, report_, problem)) problems_.push_back("row " + std::to_string(row) + ": " + problem);
            return;
        }
        if (add_ && !index_.refusedLine(id)) return addVehicle(row, cells, id);
        std::string problem = "row " + std::to_string(row) + ": " + missingVehicleProblem(index_, id);
        if (!index_.refusedLine(id))
            problem += "; a spreadsheet may have changed the name (a leading 0 dropped, a name read as a number or "
                       "a date): export again and keep that column as text, or give --add to add the vehicle";
        problems_.push_back(problem);
    }

    template <class Edit>
    bool setCells(std::size_t row, const std::vector<std::string>& cells, Edit& edit) {
        bool good = true;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::string problem;
            std::string note;
            if (!edit.set(*columns_[c], cells[c], problem, note)) {
                problems_.push_back(where(row, c) + ": " + quotedForPerson(cells[c]) + " " + problem);
                good = false;
            }
            if (!note.empty()) notes_.push_back(where(row, c) + ": " + note);
        }
        return good;
    }

    void addVehicle(std::size_t row, const std::vector<std::string>& cells, const std::string& id) {
        const std::string at = "row " + std::to_string(row) + ": ";
        if (std::string problem = newIdentifierProblem(id); !problem.empty()) {
            problems_.push_back(where(row, *identifier_) + ": " + quotedForPerson(id) + " " + problem);
            return;
        }
        NewVehicle vehicle(id);
        if (!setCells(row, cells, vehicle)) return;
        std::string standard;
        std::array<std::optional<std::string>, kExtraKinds.size()> extras;
        std::string problem;
        if (!vehicle.finish(standard, extras, problem)) {
            problems_.push_back(at + "to add " + quotedForPerson(id) + ": " + problem);
            return;
        }
        const std::string_view end = document_.usualLineEnd();
        const std::size_t standardAt = index_.lastLine(LineKind::Standard).value_or(document_.lineCount() - 1) + 1;
        edits_.insertBefore(standardAt, standard + std::string(end));
        report_.push_back("+ " + shownText(id) + " (added)");
        for (ExtraKind kind : kExtraKinds) {
            const std::optional<std::string>& line = extras[static_cast<std::size_t>(kind)];
            if (!line) continue;
            // Below the last line of its kind, when that comes after its
            // vehicle's line; else right below its vehicle's line.
            const std::optional<std::size_t> last = index_.lastLine(lineKindOf(kind));
            const std::size_t extraAt = last && *last + 1 > standardAt ? *last + 1 : standardAt;
            edits_.insertBefore(extraAt, *line + std::string(end));
            report_.push_back("+ " + shownText(id) + " " + std::string(extraLineKind(kind).name) + " line (added)");
        }
    }

    const HandlingDocument& document_;
    const VehicleIndex& index_;
    bool add_;
    std::vector<const TableColumn*> columns_;  // of each header cell
    std::optional<std::size_t> identifier_;    // its column
    std::unordered_map<std::string, std::size_t> rowOf_;  // identifier -> row
    DocumentEdits edits_;
    std::vector<std::string> problems_;
    std::vector<std::string> notes_;
    std::vector<std::string> report_;
};

std::vector<std::string> located(const std::string& table, const std::vector<CsvProblem>& problems) {
    std::vector<std::string> texts;
    for (const CsvProblem& problem : problems) {
        std::string at = "'" + table + "'";
        if (problem.row > 0) at += " row " + std::to_string(problem.row);
        if (problem.column > 0) at += ", column " + spreadsheetColumnName(problem.column);
        texts.push_back(at + ": " + problem.what);
    }
    return texts;
}

}  // namespace

int runImport(const std::vector<std::string>& args) {
    TableRequest request;
    std::string error;
    if (!parseTableArguments("import", args, {"--add"}, request, error)) return usageError(error);
    if (request.files.size() != 2) return usageError("import takes two files, TABLE and FILE, and -o OUT or none");
    const std::string& tablePath = request.files[0];
    const std::string& path = request.files[1];
    if (request.out.empty()) request.out = path;
    std::string bytes;
    std::string reason;
    if (!readFileBytes(tablePath, bytes, reason)) {
        printError("cannot read '" + tablePath + "': " + reason + "; nothing was written");
        return kExitError;
    }
    CsvReader reader(bytes);
    std::vector<CsvProblem> tableProblems;
    if (!reader.open(tableProblems)) return refuse("import", located(tablePath, tableProblems));
    std::optional<HandlingDocument> document;
    if (!readDocumentFile(path, document)) return kExitError;
    const VehicleIndex index(*document);
    TableImport import(*document, index, request.add);
    import.take(reader, tableProblems);
    if (!tableProblems.empty() || !import.problems().empty()) {
        std::vector<std::string> problems = located(tablePath, tableProblems);
        for (const std::string& problem : import.problems()) problems.push_back("'" + tablePath + "' " + problem);
        return refuse("import", problems);
    }
    for (const std::string& note : import.notes()) printError("import: note: '" + tablePath + "' " + note);
    return writeEditedFile("import", path, request.out, *document, import.edits(), import.report());
}
