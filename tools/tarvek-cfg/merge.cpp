// merge.cpp - `tarvek-cfg merge BASE OURS THEIRS -o OUT`: a three-way merge
// of handling files, vehicle by vehicle and value by value.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "commands.h"
#include "compare.h"
#include "format.h"
#include "file_io.h"
#include "loaded_file.h"
#include "writer.h"

namespace {

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------

struct MergeRequest {
    std::string base;
    std::string ours;
    std::string theirs;
    std::string out;
    bool prefer = false;
    MergeSide side = MergeSide::Ours;
};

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

bool parseMergeArguments(const std::vector<std::string>& args, MergeRequest& request, std::string& error) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (arg == "-o" || arg == "--output") {
            if (!hasValue) return error = arg + " needs a file, OUT", false;
            request.out = args[++i];
        } else if (arg == "--prefer") {
            if (!hasValue) return error = "--prefer needs ours or theirs", false;
            if (!parsePrefer(args[++i], request, error)) return false;
        } else if (arg.rfind("--prefer=", 0) == 0) {
            if (!parsePrefer(arg.substr(9), request, error)) return false;
        } else if (arg.size() > 1 && arg.front() == '-') {
            return error = "merge has no option '" + arg + "'", false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 3) return error = "merge takes three files, BASE OURS THEIRS, and -o OUT", false;
    if (request.out.empty()) return error = "merge needs -o OUT, the file to write the result to", false;
    request.base = files[0];
    request.ours = files[1];
    request.theirs = files[2];
    return true;
}

// ---------------------------------------------------------------------------
// Conflicts
// ---------------------------------------------------------------------------

std::string sideName(MergeSide side) { return side == MergeSide::Ours ? "ours" : "theirs"; }

// "ALDER" for a standard line, "ALDER boat line" for an extra line.
std::string lineName(std::string_view id, std::string_view kind = {}) {
    std::string text = shownIdentifier(id);
    if (!kind.empty()) text += " " + std::string(kind) + " line";
    return text;
}

struct Merge {
    const LoadedFile& base;
    const LoadedFile& ours;
    const LoadedFile& theirs;
    MergeSide settle;
    std::vector<std::string> conflicts;
    HandlingSet result;
};

void noteValueConflicts(Merge& m, const std::string& name, bool hasBase, const std::vector<ValueConflict>& found) {
    for (const ValueConflict& c : found) {
        std::string text = name + ": " + std::string(c.name) + ": ";
        if (hasBase) text += "base " + c.base + ", ";
        else text += "added on both sides, ";
        m.conflicts.push_back(text + "ours " + c.ours + ", theirs " + c.theirs);
    }
}

// A line one side removed and the other changed: the changes in short.
std::string changesText(const DataLine& before, const DataLine& after) {
    std::string text;
    for (const ValueChange& change : lineChanges(before, after))
        text += (text.empty() ? "" : "; ") + std::string(change.name) + " " + change.before + " -> " + change.after;
    return text;
}

void noteRemovedAndChanged(Merge& m, const std::string& name, MergeSide remover, const DataLine& base,
                           const DataLine& changed) {
    MergeSide changer = remover == MergeSide::Ours ? MergeSide::Theirs : MergeSide::Ours;
    m.conflicts.push_back(name + ": removed in " + sideName(remover) + ", changed in " + sideName(changer) + " (" +
                          changesText(base, changed) + ")");
}

// ---------------------------------------------------------------------------
// Standard lines
// ---------------------------------------------------------------------------

// The merged line of a vehicle OURS has; false when the merge removes it.
bool mergeOursVehicle(Merge& m, const HandlingRecord& ours, HandlingRecord& merged) {
    std::string_view id = identifierOf(ours);
    const HandlingRecord* base = findRecord(m.base.set, id);
    const HandlingRecord* theirs = findRecord(m.theirs.set, id);
    merged = ours;
    if (theirs != nullptr) {
        noteValueConflicts(m, lineName(id), base != nullptr,
                           mergeStandardLine(base, ours, *theirs, merged, m.settle));
        return true;
    }
    if (base == nullptr) return true;  // added in ours
    if (sameLineValues(dataLine(*base), dataLine(ours))) return false;  // removed in theirs
    noteRemovedAndChanged(m, lineName(id), MergeSide::Theirs, dataLine(*base), dataLine(ours));
    return m.settle == MergeSide::Ours;
}

// A vehicle only THEIRS has: added there, or removed in ours.
bool takeTheirsVehicle(Merge& m, const HandlingRecord& theirs) {
    std::string_view id = identifierOf(theirs);
    const HandlingRecord* base = findRecord(m.base.set, id);
    if (base == nullptr) return true;
    if (sameLineValues(dataLine(*base), dataLine(theirs))) return false;
    noteRemovedAndChanged(m, lineName(id), MergeSide::Ours, dataLine(*base), dataLine(theirs));
    return m.settle == MergeSide::Theirs;
}

// The lines that repeat an identifier are not merged value by value: OURS
// keeps its own unless THEIRS changed them since BASE.
std::vector<const HandlingRecord*> repeatedLines(const LoadedFile& file) {
    std::vector<const HandlingRecord*> repeated;
    for (const HandlingRecord& record : file.set.records)
        if (!isFirstOfIdentifier(file, record)) repeated.push_back(&record);
    return repeated;
}

bool sameRepeatedLines(const std::vector<const HandlingRecord*>& a, const std::vector<const HandlingRecord*>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (identifierOf(*a[i]) != identifierOf(*b[i]) || !sameLineValues(dataLine(*a[i]), dataLine(*b[i])))
            return false;
    }
    return true;
}

// True when THEIRS' repeated lines replace OURS'.
bool takeTheirsRepeatedLines(Merge& m) {
    std::vector<const HandlingRecord*> base = repeatedLines(m.base);
    std::vector<const HandlingRecord*> ours = repeatedLines(m.ours);
    std::vector<const HandlingRecord*> theirs = repeatedLines(m.theirs);
    if (sameRepeatedLines(theirs, base) || sameRepeatedLines(theirs, ours)) return false;
    if (sameRepeatedLines(ours, base)) return true;
    m.conflicts.push_back("lines that repeat an identifier (the editor opens only the first) were changed on "
                          "both sides; they are not merged value by value");
    return m.settle == MergeSide::Theirs;
}

void mergeStandardLines(Merge& m) {
    bool theirsRepeated = takeTheirsRepeatedLines(m);
    for (const HandlingRecord& ours : m.ours.set.records) {
        if (!isFirstOfIdentifier(m.ours, ours)) {
            if (!theirsRepeated) appendRecord(m.result, ours);
            continue;
        }
        HandlingRecord merged;
        if (mergeOursVehicle(m, ours, merged)) appendRecord(m.result, merged);
    }
    for (const HandlingRecord& theirs : m.theirs.set.records) {
        if (!isFirstOfIdentifier(m.theirs, theirs)) {
            if (theirsRepeated) appendRecord(m.result, theirs);
            continue;
        }
        if (findRecord(m.ours.set, identifierOf(theirs)) == nullptr && takeTheirsVehicle(m, theirs))
            appendRecord(m.result, theirs);
    }
}

// ---------------------------------------------------------------------------
// Extra lines: the n-th line of a kind for an identifier meets the n-th
// ---------------------------------------------------------------------------

const ExtraRecord* nthExtra(const LoadedFile& file, ExtraKind kind, std::string_view id, std::size_t n) {
    std::span<const ExtraLine> lines = extraLinesOf(file, kind, id);
    return n < lines.size() ? lines[n].record : nullptr;
}

std::string extraName(ExtraKind kind, std::string_view id, std::size_t n) {
    std::string name = lineName(id, extraLineKind(kind).name);
    return n > 0 ? name + " " + std::to_string(n + 1) : name;
}

bool mergeOursExtra(Merge& m, ExtraKind kind, const ExtraRecord& ours, std::size_t n, ExtraRecord& merged) {
    std::string_view id = identifierOf(ours);
    const ExtraRecord* base = nthExtra(m.base, kind, id, n);
    const ExtraRecord* theirs = nthExtra(m.theirs, kind, id, n);
    merged = ours;
    if (theirs != nullptr) {
        noteValueConflicts(m, extraName(kind, id, n), base != nullptr,
                           mergeExtraLine(kind, base, ours, *theirs, merged, m.settle));
        return true;
    }
    if (base == nullptr) return true;
    if (sameLineValues(dataLine(kind, *base), dataLine(kind, ours))) return false;
    noteRemovedAndChanged(m, extraName(kind, id, n), MergeSide::Theirs, dataLine(kind, *base), dataLine(kind, ours));
    return m.settle == MergeSide::Ours;
}

bool takeTheirsExtra(Merge& m, ExtraKind kind, const ExtraRecord& theirs, std::size_t n) {
    std::string_view id = identifierOf(theirs);
    const ExtraRecord* base = nthExtra(m.base, kind, id, n);
    if (base == nullptr) return true;
    if (sameLineValues(dataLine(kind, *base), dataLine(kind, theirs))) return false;
    noteRemovedAndChanged(m, extraName(kind, id, n), MergeSide::Ours, dataLine(kind, *base), dataLine(kind, theirs));
    return m.settle == MergeSide::Theirs;
}

// Which of its identifier's lines of this kind each record is (from 0).
std::vector<std::size_t> occurrences(const LoadedFile& file, ExtraKind kind) {
    std::vector<std::size_t> result;
    std::unordered_map<std::string_view, std::size_t> seen;
    for (const ExtraRecord& extra : file.set.extras(kind)) result.push_back(seen[identifierOf(extra)]++);
    return result;
}

void mergeExtraLines(Merge& m, ExtraKind kind) {
    std::vector<std::size_t> oursN = occurrences(m.ours, kind);
    std::size_t index = 0;
    for (const ExtraRecord& ours : m.ours.set.extras(kind)) {
        ExtraRecord merged;
        if (mergeOursExtra(m, kind, ours, oursN[index++], merged)) appendExtra(m.result, kind, merged);
    }
    std::vector<std::size_t> theirsN = occurrences(m.theirs, kind);
    index = 0;
    for (const ExtraRecord& theirs : m.theirs.set.extras(kind)) {
        std::size_t n = theirsN[index++];
        if (nthExtra(m.ours, kind, identifierOf(theirs), n) == nullptr && takeTheirsExtra(m, kind, theirs, n))
            appendExtra(m.result, kind, theirs);
    }
}

// Lines OURS or THEIRS has that no merge can carry into OUT.
void noteLeftOut(Merge& m) {
    for (const LoadedFile* file : {&m.ours, &m.theirs}) {
        std::string side = file == &m.ours ? "ours" : "theirs";
        for (const LeftOut& lost : file->leftOut.entries)
            m.conflicts.push_back(side + " " + describeLocation(lost.at) +
                                  " can't be merged: " + lost.reason);
    }
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

bool writeStandardOutput(const std::string& bytes) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 && written == bytes.size();
}

int writeResult(const MergeRequest& request, const HandlingSet& result) {
    if (request.out == "-") {
        if (writeStandardOutput(handlingFileBytes(result))) return kExitClean;
        printError("cannot write the merged file to standard output");
        return kExitError;
    }
    SaveResult saved = saveHandlingFile(request.out, result);
    if (saved.ok()) return kExitClean;
    printError("'" + request.out + "': " + saved.describe());
    return kExitError;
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
    LoadedFile base;
    LoadedFile ours;
    LoadedFile theirs;
    if (!loadComparedFile(request.base, base, error) || !loadComparedFile(request.ours, ours, error) ||
        !loadComparedFile(request.theirs, theirs, error)) {
        printError(error + "; nothing was written");
        return kExitError;
    }
    Merge m{base, ours, theirs, request.side, {}, {}};
    noteLeftOut(m);
    mergeStandardLines(m);
    for (ExtraKind kind : kExtraKinds) mergeExtraLines(m, kind);
    if (!m.conflicts.empty() && !request.prefer) {
        printConflicts(m.conflicts, "conflict: ");
        printError("merge: " + counted(m.conflicts.size()) + "; '" + request.out +
                   "' was not written. Settle them in OURS or THEIRS and merge again, or run again with "
                   "--prefer ours or --prefer theirs to take that side in every conflict.");
        return kExitConflict;
    }
    printConflicts(m.conflicts, "conflict, settled for " + sideName(request.side) + ": ");
    return writeResult(request, m.result);
}
