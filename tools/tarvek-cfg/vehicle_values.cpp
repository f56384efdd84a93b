// vehicle_values.cpp - `tarvek-cfg get`, `set` and `copy`: one vehicle's
// values for scripts, changed by name, or copied to a new vehicle.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "file_edit.h"
#include "json_text.h"
#include "shown_text.h"
#include "vehicle_table.h"

namespace {

// The files and names of a command, -o OUT and --json.
struct ValueRequest {
    // Kept in the order given, since the commands pick them by position: the file, the vehicle,
    // then columns, COLUMN=VALUE words or the new name.
    std::vector<std::string> words;
    // Empty when no -o was given; set and copy then write back to the file they read.
    std::string out;
    bool json = false;
};

// Sorts the arguments into options and plain words. `takesJson` chooses between two sets of
// options: with it --json is known and -o is not, without it the reverse. How many words are
// enough is left to each command.
bool parseValueArguments(std::string_view command, const std::vector<std::string>& args, bool takesJson,
                         ValueRequest& request, std::string& error) {
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd) {
            request.words.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;  // a vehicle named "-5" comes after it
        } else if (!takesJson && isOutputOption(arg)) {
            if (!takeOutput(args, i, request.out, error)) return false;
        } else if (takesJson && arg == "--json") {
            request.json = true;
        } else if (arg.size() > 1 && arg.front() == '-' && arg.find('=') == std::string::npos) {
            // A lone "-" and a word with '=' in it don't come here: "-x" is refused, while "-x=1"
            // is kept as a word, so set can deal with it as a COLUMN=VALUE. The comma operator
            // sets `error` and then returns false.
            return error = std::string(command) + " has no option '" + arg + "'", false;
        } else {
            request.words.push_back(arg);
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// get
// ---------------------------------------------------------------------------

namespace {

// The columns asked for, or every column the vehicle has a value in.
bool columnsToGet(const std::vector<std::string>& names, const VehicleRecords& vehicle,
                  std::vector<const TableColumn*>& columns) {
    // Without names, the columns of a boat, bike or flying line the vehicle lacks are left out
    // quietly; asked for by name, such a column is an error below.
    if (names.empty()) {
        for (const TableColumn& column : tableColumns())
            if (!cellText(column, vehicle).empty()) columns.push_back(&column);
        return true;
    }
    for (const std::string& name : names) {
        const TableColumn* column = findValueColumn(name);
        if (column == nullptr) {
            printError("get: " + quotedForPerson(name) + " is not a column tarvek-cfg knows (tarvek-cfg export "
                       "writes their names)");
            return false;
        }
        // The cell is empty only when the vehicle lacks the column's line. A vehicle always has
        // its standard line, so the line here is an extra one, and extraKindOf has a kind to give.
        if (column->source == TableSource::Value && cellText(*column, vehicle).empty()) {
            printError("get: " + quotedForPerson(identifierOf(vehicle.standard)) + " has no " +
                       std::string(extraLineKind(*extraKindOf(column->line)).name) + " line, which holds " + name);
            return false;
        }
        // The order asked for is the order printed, and a name given twice is printed twice.
        columns.push_back(column);
    }
    return true;
}

std::string jsonValues(const VehicleRecords& vehicle, const std::vector<const TableColumn*>& columns) {
    // The identifier always leads the object, whether asked for or not, so the loop skips its
    // column to keep the key from coming twice.
    std::string text = "{\"identifier\":" + jsonString(identifierOf(vehicle.standard));
    for (const TableColumn* column : columns) {
        if (column->source == TableSource::Identifier) continue;
        const std::string cell = cellText(*column, vehicle);
        // A number goes in as the file's own text, without quotes, so 1500.0 keeps its decimals.
        // That needs a cell that isn't empty, which columnsToGet has seen to.
        text += "," + jsonString(column->name) + ":" + (column->number ? cell : jsonString(cell));
    }
    return text + "}\n";
}

}  // namespace

int runGet(const std::vector<std::string>& args) {
    ValueRequest request;
    std::string error;
    if (!parseValueArguments("get", args, true, request, error)) return usageError(error);
    if (request.words.size() < 2) return usageError("get takes FILE, VEHICLE and the columns to print (all if none)");
    std::optional<HandlingDocument> document;
    if (!readDocumentFile(request.words[0], document)) return kExitError;
    // The index holds string_views, not copies of the names, so the document has to outlive it.
    const VehicleIndex index(*document);
    const VehicleLines* lines = index.find(request.words[1]);
    if (lines == nullptr) {
        printError("get: " + missingVehicleProblem(index, request.words[1]));
        return kExitError;
    }
    const VehicleRecords vehicle = readVehicle(*document, *lines);
    std::vector<const TableColumn*> columns;
    // The words after FILE and VEHICLE are the columns; with just those two the list is empty,
    // which asks for all of them.
    if (!columnsToGet({request.words.begin() + 2, request.words.end()}, vehicle, columns)) return kExitError;
    std::string text;
    if (request.json) {
        text = jsonValues(vehicle, columns);
    } else {
        for (const TableColumn* column : columns) text += column->name + " " + cellText(*column, vehicle) + "\n";
    }
    // The text is written in one go after every name was checked, so a wrong column leaves
    // standard output without half an answer.
    return writeStandardOutput("the values", text) ? kExitClean : kExitError;
}

// ---------------------------------------------------------------------------
// set
// ---------------------------------------------------------------------------

int runSet(const std::vector<std::string>& args) {
    ValueRequest request;
    std::string error;
    if (!parseValueArguments("set", args, false, request, error)) return usageError(error);
    if (request.words.size() < 3) return usageError("set takes FILE, VEHICLE and one COLUMN=VALUE or more");
    const std::string& path = request.words[0];
    if (request.out.empty()) request.out = path;
    std::optional<HandlingDocument> document;
    if (!readDocumentFile(path, document)) return kExitError;
    const VehicleIndex index(*document);
    const VehicleLines* lines = index.find(request.words[1]);
    if (lines == nullptr) return refuse("set", {missingVehicleProblem(index, request.words[1])});
    VehicleEdit edit(*document, *lines);
    std::vector<std::string> problems;
    // Problems with columns and values are gathered over all the words, so that one run reports
    // them together. A word without '=' ends the command at once as a usage error.
    for (std::size_t i = 2; i < request.words.size(); ++i) {
        const std::string& word = request.words[i];
        // The first '=' splits the word: "fMass=1=2" is the column "fMass" with the value "1=2".
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) return usageError("set takes COLUMN=VALUE, not " + quotedForPerson(word));
        const std::string name = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        const TableColumn* column = findValueColumn(name);
        std::string problem;
        std::string note;
        if (column == nullptr)
            problems.push_back(quotedForPerson(name) + " is not a column tarvek-cfg knows (tarvek-cfg export writes "
                               "their names)");
        else if (column->source == TableSource::Value && value.empty())
            problems.push_back(name + ": a value can't be empty");
        else if (!edit.set(*column, value, problem, note))
            problems.push_back(name + ": " + quotedForPerson(value) + " " + problem);
        // Printed as soon as the value is taken, so a note can appear even when another value
        // makes the whole command fail.
        if (!note.empty()) printError("set: note: " + name + ": " + note);
    }
    DocumentEdits edits;
    std::vector<std::string> report;
    std::string problem;
    // The lines are made only when every value was taken. One problem refuses the whole set, and
    // no file is written with part of the changes.
    if (problems.empty() && !edit.finish(edits, report, problem)) problems.push_back(problem);
    if (!problems.empty()) return refuse("set", problems);
    return writeEditedFile("set", path, request.out, *document, edits, report);
}

// ---------------------------------------------------------------------------
// copy
// ---------------------------------------------------------------------------

namespace {

// The line with its identifier changed to `id`, when it reads back as a
// line of that kind for `id`.
std::optional<std::string> lineFor(const HandlingDocument& document, std::size_t line, const std::string& id) {
    std::string text = document.lineWithTokens(line, {{kIdentifierToken, id}});
    // Counts the line without its own end plus one character for a newline: 100 characters ended
    // by "\r\n" are 102 - 2 + 1 = 101, the same as with "\n" or no end at all.
    if (text.size() - document.lineEnd(line).size() + 1 > kLinePieceMax) return std::nullopt;
    // The file's last line may have no line end. Only the probe gets one added; the text returned
    // keeps the end of the line it was made from.
    const HandlingDocument probe(text.empty() || text.back() != '\n' ? text + "\n" : text);
    // The probe is read like a file of its own: the text must still be one accepted line of the
    // same kind, with exactly `id` as its name.
    if (probe.lineCount() != 1 || !probe.at(0).accepted || probe.at(0).kind != document.at(line).kind ||
        probe.identifier(0) != id)
        return std::nullopt;
    return text;
}

}  // namespace

int runCopy(const std::vector<std::string>& args) {
    ValueRequest request;
    std::string error;
    if (!parseValueArguments("copy", args, false, request, error)) return usageError(error);
    if (request.words.size() != 3) return usageError("copy takes FILE, FROM and NEW");
    const std::string& path = request.words[0];
    const std::string& from = request.words[1];
    const std::string& id = request.words[2];
    if (request.out.empty()) request.out = path;
    std::optional<HandlingDocument> document;
    if (!readDocumentFile(path, document)) return kExitError;
    const VehicleIndex index(*document);
    const VehicleLines* lines = index.find(from);
    if (lines == nullptr) return refuse("copy", {missingVehicleProblem(index, from)});
    if (std::string problem = newIdentifierProblem(id); !problem.empty())
        return refuse("copy", {"NEW " + quotedForPerson(id) + " " + problem});
    // A line the reader refuses also takes the name, though no vehicle is shown for it.
    if (index.find(id) != nullptr || index.refusedLine(id))
        return refuse("copy", {"the file holds a vehicle " + quotedForPerson(id) + " already"});
    DocumentEdits edits;
    std::vector<std::string> report;
    // Only the lines linked to the vehicle are copied; a repeated standard line or a replaced
    // extra line of the same name is not.
    std::vector<std::size_t> copied = {lines->standard};
    for (const std::optional<std::size_t>& extra : lines->extras)
        if (extra) copied.push_back(*extra);
    for (std::size_t line : copied) {
        std::optional<std::string> text = lineFor(*document, line, id);
        if (!text)
            return refuse("copy", {"line " + std::to_string(line + 1) + " with the name " + quotedForPerson(id) +
                                   " would not read back as a copy (longer than the " +
                                   std::to_string(kLinePieceMax) + " characters the game reads as one line)"});
        // Each copy goes right after its source line. The edits are only collected here, so line
        // numbers stay those of the file as read. As extra lines come after their standard line,
        // the copies do too, which the index needs to link them to the new vehicle.
        edits.insertBefore(line + 1, std::move(*text));
        const LineKind kind = document->at(line).kind;
        // The report counts lines from 1, the document from 0.
        report.push_back("+ " + shownText(id) +
                         (kind == LineKind::Standard ? std::string()
                                                     : " " + std::string(extraLineKind(*extraKindOf(kind)).name) + " line") +
                         " (added, a copy of line " + std::to_string(line + 1) + ")");
    }
    return writeEditedFile("copy", path, request.out, *document, edits, report);
}
