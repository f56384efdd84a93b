/*
 * Carries an edit from disk to output: the file's bytes become a document, the edits are applied
 * to it in memory, and the whole result goes out in one write. The report of changes is printed
 * only once that write has succeeded. A failed read and a refusal both tell the user that nothing
 * was written, so they belong before any output.
 */
#include "file_edit.h"

#include <cstdio>

#include "commands.h"
#include "file_io.h"
#include "shown_text.h"

bool readDocumentFile(const std::string& path, std::optional<HandlingDocument>& document) {
    std::string bytes;
    std::string reason;
    if (!readFileBytes(path, bytes, reason)) {
        printError("cannot read '" + path + "': " + reason + "; nothing was written");
        return false;
    }
    // Reached only after a full read; on failure the caller's document keeps what it held.
    document.emplace(std::move(bytes));
    return true;
}

std::string missingVehicleProblem(const VehicleIndex& index, std::string_view identifier) {
    if (std::optional<std::size_t> line = index.refusedLine(identifier))
        return "the file's line " + std::to_string(*line + 1) + " for " + quotedForPerson(identifier) +
               " is one the editor refuses, so it can't be changed; tarvek-cfg check says why";
    return "the file holds no vehicle " + quotedForPerson(identifier);
}

namespace {

void printLines(const std::vector<std::string>& lines, bool toStandardError) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    if (toStandardError) std::fputs(text.c_str(), stderr);
    else writeStandardOutput("the changes", text);
}

}  // namespace

int writeEditedFile(std::string_view command, const std::string& file, const std::string& out,
                    const HandlingDocument& document, const DocumentEdits& edits,
                    const std::vector<std::string>& report) {
    const std::string name(command);
    // Without edits, only writing over the source is skipped; another OUT still receives the
    // complete text.
    if (edits.empty() && writesOver(out, file)) {
        printError(name + ": no value of '" + file + "' changes; it was not written");
        return kExitClean;
    }
    const std::string bytes = edits.applyTo(document);
    if (out == "-") {
        if (!writeStandardOutput("the changed file", bytes)) return kExitError;
        // Standard output now holds the file itself, so the report goes to standard error to stay
        // out of it.
        printLines(report, true);
        return kExitClean;
    }
    const int saved = writeOutput(out, "the changed file", bytes);
    if (saved == kExitClean) printLines(report, false);
    return saved;
}

int refuse(std::string_view command, const std::vector<std::string>& problems) {
    const std::string name(command);
    for (std::size_t i = 0; i < problems.size() && i < kShownProblems; ++i) printError(name + ": " + problems[i]);
    if (problems.size() > kShownProblems)
        printError(name + ": and " + std::to_string(problems.size() - kShownProblems) + " more problems");
    printError(name + ": nothing was written");
    return kExitError;
}
