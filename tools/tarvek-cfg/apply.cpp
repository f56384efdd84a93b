// apply.cpp - `tarvek-cfg apply PATCH... FILE [-o OUT] [--force]`: patches
// made by diff --patch applied one after another, each changing only the
// lines it must (patch_apply.h).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "document.h"
#include "file_io.h"
#include "patch.h"
#include "patch_apply.h"

namespace {

// What the command line asks for. `patches` keeps the order given, since each patch meets the
// result of the one before it.
struct ApplyRequest {
    std::vector<std::string> patches;
    std::string file;
    std::string out;  // FILE itself unless -o
    bool force = false;
};

bool parseApplyArguments(const std::vector<std::string>& args, ApplyRequest& request, std::string& error) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (isOutputOption(arg)) {
            // takeOutput moves `i` onto OUT, so the loop's ++i steps past it and OUT isn't taken
            // for a patch.
            if (!takeOutput(args, i, request.out, error)) return false;
        } else if (arg == "--force") {
            request.force = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            return error = "apply has no option '" + arg + "'", false;
        } else {
            // A lone "-" lands here too, being too short for an option.
            files.push_back(arg);
        }
    }
    if (files.size() < 2) return error = "apply takes one or more patches and then the FILE to apply them to", false;
    request.file = files.back();
    files.pop_back();
    request.patches = std::move(files);
    // With FILE filled in, runApply can compare the two names to tell whether the result goes
    // elsewhere.
    if (request.out.empty()) request.out = request.file;
    return true;
}

bool readWhole(const std::string& path, std::string& bytes, std::string& error) {
    FileRead read = readFileContent(path, bytes);
    if (read.whole()) return true;
    error = "cannot read '" + path + "': " + read.describe();
    return false;
}

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A file with data lines of which the reader takes none is no handling
// file (a patch's added lines would go into a picture, a document, ...).
bool isHandlingFile(const HandlingDocument& file, const std::string& path, std::string& error) {
    // One accepted line settles the question, so `refused` is a full count only when the loop runs
    // to its end, the one case that reports it.
    std::size_t refused = 0;
    for (std::size_t i = 0; i < file.lineCount(); ++i) {
        if (file.at(i).accepted) return true;
        if (file.isDataLine(i) && !file.identifier(i).empty()) ++refused;
    }
    if (refused == 0) return true;  // empty, or comments only: vehicles may be added
    error = "'" + path + "' is not a handling file: none of its " + counted(refused, "data line", "data lines") +
            " can be read as a vehicle; tarvek-cfg check '" + path + "' says why";
    return false;
}

// "mod.patch: 3 changes applied, 1 already in 'handling.cfg'"
std::string summary(const Patch& patch, const PatchOutcome& outcome, const std::string& file) {
    std::string text = patch.name + ": " + counted(outcome.applied, "change", "changes") + " applied";
    if (outcome.already > 0) text += ", " + std::to_string(outcome.already) + " already in '" + file + "'";
    if (!outcome.conflicts.empty()) text += ", " + counted(outcome.conflicts.size(), "conflict", "conflicts");
    return text;
}

}  // namespace

// Works in memory until every patch has been tried, then writes once, so an error or an unforced
// conflict before that leaves FILE and OUT as they were. Conflicts don't stop the loop: one run
// lists those of all the patches.
int runApply(const std::vector<std::string>& args) {
    ApplyRequest request;
    std::string error;
    if (!parseApplyArguments(args, request, error)) return usageError(error);
    std::vector<Patch> patches(request.patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        std::string text;
        patches[i].name = request.patches[i];
        if (!readWhole(request.patches[i], text, error) || !parsePatch(text, patches[i], error)) {
            printError(error + "; nothing was written");
            return kExitError;
        }
    }
    // Kept unchanged to the end, where it tells whether the patches changed anything.
    std::string original;
    if (!readWhole(request.file, original, error)) {
        printError(error + "; nothing was written");
        return kExitError;
    }
    // Each patch on what the ones before it made.
    std::optional<HandlingDocument> document(std::in_place, original);
    if (!isHandlingFile(*document, request.file, error)) {
        printError(error + "; nothing was written");
        return kExitError;
    }
    std::string bytes;
    std::vector<std::string> conflicts;
    std::vector<std::string> notes;
    std::vector<std::string> summaries;
    for (const Patch& patch : patches) {
        // The first patch uses the document already built for the isHandlingFile test; each later
        // one gets a document built from the bytes the previous patch left.
        if (!document) document.emplace(std::move(bytes));
        PatchOutcome outcome = applyPatch(*document, patch);
        // The reset is what makes the next round rebuild the document. Without it each patch would
        // be applied to the original text, and only the last one's changes would be in `bytes`.
        document.reset();
        bytes = std::move(outcome.bytes);
        conflicts.insert(conflicts.end(), outcome.conflicts.begin(), outcome.conflicts.end());
        notes.insert(notes.end(), outcome.notes.begin(), outcome.notes.end());
        summaries.push_back(summary(patch, outcome, request.file));
    }
    std::string listed;
    for (const std::string& conflict : conflicts)
        listed += (request.force ? "conflict, not applied: " : "conflict: ") + conflict + "\n";
    std::fputs(listed.c_str(), stderr);
    if (!conflicts.empty() && !request.force) {
        printError("apply: " + counted(conflicts.size(), "conflict", "conflicts") + ", so nothing was written. " +
                   "Change the values in '" + request.file + "' by hand, or give --force to apply every other change");
        return kExitConflict;
    }
    // Nothing changed and nowhere else to put it: the file stays untouched.
    // OUT is replaced only now, with every patch applied: OUT may be FILE.
    int written = kExitClean;
    // When the bytes come out equal, a run without -o saves nothing, while one with -o copy.cfg
    // still makes the copy.
    if (bytes != original || request.out != request.file) written = writeOutput(request.out, "the patched file", bytes);
    if (written != kExitClean) return written;
    // Notes and summaries wait until the write has succeeded, so they don't tell of changes that
    // were never saved.
    for (const std::string& note : notes) printError("note: " + note + "; tarvek-cfg check lists it");
    std::string told;
    for (const std::string& line : summaries) told += line + "\n";
    // With OUT "-" the patched file itself goes to standard output, and summary lines there would
    // become part of it.
    if (request.out == "-")
        std::fputs(told.c_str(), stderr);
    else if (!writeStandardOutput("the summary", told))
        return kExitError;
    // Conflicts get this far only with --force: the other changes are saved, yet the status still
    // tells a script that some were left out.
    return conflicts.empty() ? kExitClean : kExitConflict;
}
