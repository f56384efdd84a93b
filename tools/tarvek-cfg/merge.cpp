// merge.cpp - `tarvek-cfg merge BASE OURS THEIRS -o OUT`: a three-way merge
// of handling files that keeps OURS' text and brings THEIRS' changes into
// it (line_merge.h), with conflicts marked in OUT.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "document.h"
#include "file_io.h"
#include "line_merge.h"

namespace {

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------

struct MergeRequest {
    // Of the paths, base, ours and theirs are only read. They are filled from the operands in that
    // order, once all the arguments have been gone through.
    std::string base;
    std::string ours;
    std::string theirs;
    std::string out;
    std::string name;  // of the file in messages: git's path of it, or OUT
    // Tells whether --prefer was given. It is kept apart from side because side has a value even
    // when nobody chose one.
    bool prefer = false;
    MergeSide side = MergeSide::Ours;
};

// The last --prefer wins when several are given. prefer is set before the value is checked, which
// does no harm: on false the caller drops the whole request.
bool parsePrefer(const std::string& value, MergeRequest& request, std::string& error) {
    request.prefer = true;
    if (value == "ours") request.side = MergeSide::Ours;
    else if (value == "theirs") request.side = MergeSide::Theirs;
    else {
        error = "--prefer takes ours or theirs, not '" + value + "'";
        return false;
    }
    return true;
}

// Options may stand before, between or after the files, and a repeated option overwrites the
// earlier one. The number of files and the presence of -o can only be judged after the loop.
bool parseMergeArguments(const std::vector<std::string>& args, MergeRequest& request, std::string& error) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (isOutputOption(arg)) {
            if (!takeOutput(args, i, request.out, error)) return false;
        } else if (arg == "--path") {
            // The comma operator sets error and then yields false, so one statement does both. The
            // option's value is taken with ++i below, which keeps it from being counted as a file.
            if (!hasValue) return error = "--path needs the file's name for messages", false;
            request.name = args[++i];
        } else if (arg == "--prefer") {
            if (!hasValue) return error = "--prefer needs ours or theirs", false;
            if (!parsePrefer(args[++i], request, error)) return false;
        } else if (arg.rfind("--prefer=", 0) == 0) {
            // 9 is the length of "--prefer=". With nothing after the equals sign, parsePrefer gets
            // an empty string and refuses it.
            if (!parsePrefer(arg.substr(9), request, error)) return false;
        } else if (arg.size() > 1 && arg.front() == '-') {
            // A lone "-" is too short for this test and is taken as a file name.
            return error = "merge has no option '" + arg + "'", false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 3) return error = "merge takes three files, BASE OURS THEIRS, and -o OUT", false;
    if (request.out.empty()) return error = "merge needs -o OUT, the file to write the result to", false;
    if (request.name.empty()) request.name = request.out;
    request.base = files[0];
    request.ours = files[1];
    request.theirs = files[2];
    return true;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

std::string sideName(MergeSide side) { return side == MergeSide::Ours ? "ours" : "theirs"; }

// Insists on the whole file: one read only in part would look to the merge as if that side had
// removed the rest.
bool readDocument(const std::string& path, std::string& bytes, std::string& error) {
    FileRead read = readFileContent(path, bytes);
    if (read.whole()) return true;
    error = "cannot read '" + path + "': " + read.describe();
    return false;
}

void printConflicts(const std::vector<std::string>& conflicts, const std::string& prefix) {
    std::string text;
    for (const std::string& conflict : conflicts) text += prefix + conflict + "\n";
    std::fputs(text.c_str(), stderr);
}

std::string counted(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " conflict" : " conflicts");
}

}  // namespace

int runMerge(const std::vector<std::string>& args) {
    MergeRequest request;
    std::string error;
    if (!parseMergeArguments(args, request, error)) return usageError(error);
    std::string bytes[3];
    // Reads stop at the first failure, so the error names that file. All three are in memory
    // before OUT is touched.
    if (!readDocument(request.base, bytes[0], error) || !readDocument(request.ours, bytes[1], error) ||
        !readDocument(request.theirs, bytes[2], error)) {
        printError(error + "; nothing was written");
        return kExitError;
    }
    LineMergeResult merged;
    {
        // Each document takes over its bytes. The three are destroyed at the end of this block,
        // before the output is written, so the merge result must not refer to them.
        const HandlingDocument base(std::move(bytes[0]));
        const HandlingDocument ours(std::move(bytes[1]));
        const HandlingDocument theirs(std::move(bytes[2]));
        merged = mergeDocuments(base, ours, theirs, request.prefer, request.side);
    }
    // OUT is replaced only now, with the whole merge: OUT may be OURS itself.
    int written = writeOutput(request.out, "the merged file", merged.bytes);
    if (merged.conflicts.empty()) return written;
    // Settled conflicts are still listed, so the person sees what the preference decided, but the
    // status is that of the write alone.
    if (request.prefer) {
        printConflicts(merged.conflicts, "conflict, settled for " + sideName(request.side) + ": ");
        return written;
    }
    printConflicts(merged.conflicts, "conflict: ");
    // A failed write outranks the conflicts: without a written OUT there are no markers to point
    // to, so the message below would be untrue.
    if (written != kExitClean) return written;
    printError("merge: " + counted(merged.conflicts.size()) + " in '" + request.name +
               "', each marked by a line '" + std::string(kConflictMarkerStart) +
               "... >>>' above its vehicle, which holds OURS' value. Edit the values, then delete the marker "
               "lines; tarvek-cfg check lists any left.");
    return kExitConflict;
}
