// diff.cpp - `tarvek-cfg diff OLD NEW`: what changed between two handling
// files, vehicle by vehicle and value by value, as the editor loads them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>


#include "commands.h"
#include "compare.h"
#include "format.h"
#include "json_text.h"
#include "loaded_file.h"
#include "patch.h"
#include "shown_text.h"
#include "writer.h"

namespace {

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------

struct DiffRequest {
    std::string oldPath;
    std::string newPath;
    std::string gitPath;  // set when git called us as its external diff
    std::string out = "-";  // --patch only: -o OUT
    bool json = false;
    bool patch = false;
};

// A patch saved over OLD or NEW would take a handling file's place.
bool outsideTheFiles(const DiffRequest& request, std::string& error) {
    const char* over = writesOver(request.out, request.oldPath)   ? "OLD"
                       : writesOver(request.out, request.newPath) ? "NEW"
                                                                  : nullptr;
    if (over == nullptr) return true;
    error = std::string("diff: OUT is ") + over + " itself, and the patch would take the handling file's place; "
            "name another file";
    return false;
}

// OLD NEW, or git's external diff form: path old-file old-hex old-mode
// new-file new-hex new-mode, and two more for a rename.
bool parseDiffArguments(const std::vector<std::string>& args, DiffRequest& request, std::string& error) {
    std::vector<std::string> files;
    bool toFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") request.json = true;
        else if (arg == "--patch") request.patch = true;
        else if (isOutputOption(arg)) {
            if (!takeOutput(args, i, request.out, error)) return false;
            toFile = true;
        } else if (arg.size() > 1 && arg.front() == '-' && arg != "-") {
            error = "diff has no option '" + arg + "'";
            return false;
        } else files.push_back(arg);
    }
    if (request.json && request.patch) {
        error = "diff prints either --json or --patch, not both";
        return false;
    }
    // The report is for reading; only a patch is a file of its own.
    if (toFile && !request.patch) {
        error = "diff saves only a patch to a file: -o OUT needs --patch (the changes as text or --json go to "
                "standard output)";
        return false;
    }
    if (files.size() == 2) {
        request.oldPath = files[0];
        request.newPath = files[1];
        return outsideTheFiles(request, error);
    }
    if ((files.size() == 7 || files.size() == 9) && request.patch) {
        error = "diff --patch takes two files, OLD and NEW";
        return false;
    }
    if (files.size() == 7 || files.size() == 9) {
        request.gitPath = files[0];
        request.oldPath = files[1];
        request.newPath = files[4];
        return true;
    }
    error = "diff takes two files, OLD and NEW (or the seven arguments git gives an external diff)";
    return false;
}

// ---------------------------------------------------------------------------
// The report: text lines or JSON lines
// ---------------------------------------------------------------------------

std::string jsonList(const std::vector<std::string>& names) {
    std::string out = "[";
    for (const std::string& name : names) out += (out.size() > 1 ? "," : "") + jsonString(name);
    return out + "]";
}

// Which line of a vehicle: "standard", "boat", "bike" or "flying", and for
// a vehicle with several lines of a kind, which of them (from 1).
struct LineLabel {
    std::string_view identifier;
    std::string_view kind = "standard";
    std::size_t occurrence = 0;  // 0: the vehicle's only line of this kind
    LineKind line = LineKind::Standard;
};

// An added line as a patch carries it: its text, and the identifiers of the
// lines of its kind around it in NEW.
struct AddedLine {
    std::string text;
    std::string_view follows;
    std::string_view precedes;
};

PatchChange patchChange(PatchAction action, const LineLabel& label) {
    PatchChange change;
    change.action = action;
    change.kind = label.line;
    change.identifier = std::string(label.identifier);
    change.occurrence = label.occurrence;
    return change;
}

std::string textLabel(const LineLabel& label) {
    std::string text = shownText(label.identifier);
    if (label.kind != "standard") text += " " + std::string(label.kind) + " line";
    if (label.occurrence > 0) text += " " + std::to_string(label.occurrence);
    return text;
}

std::string jsonLabel(const LineLabel& label) {
    std::string text = "\"vehicle\":" + jsonString(label.identifier) + ",\"line\":\"" + std::string(label.kind) + "\"";
    if (label.occurrence > 0) text += ",\"occurrence\":" + std::to_string(label.occurrence);
    return text;
}

enum class ReportForm { Text, Json, Patch };

class Report {
public:
    explicit Report(ReportForm form) : json_(form == ReportForm::Json), patch_(form == ReportForm::Patch) {}

    // A patch carries added and removed lines whole.
    bool wantsLines() const { return patch_; }

    void values(const LineLabel& label, const DataLine& before, const DataLine& after,
                const std::vector<ValueChange>& changes) {
        changed_ = true;
        if (patch_) {
            for (const ValueChange& value : changes) {
                PatchChange change = patchChange(PatchAction::Value, label);
                change.index = value.index;
                change.before = value.before;
                change.after = value.after;
                changes_.push_back(std::move(change));
            }
            return;
        }
        std::string plain;
        const ValueChange* flagsChange = nullptr;  // on a line of its own, after the others
        for (const ValueChange& change : changes) {
            if (isFlagsValue(after, change.index)) {
                flagsChange = &change;
                continue;
            }
            if (json_) {
                line("{" + jsonLabel(label) + ",\"change\":\"value\",\"field\":" + jsonString(change.name) +
                     ",\"old\":" + jsonString(change.before) + ",\"new\":" + jsonString(change.after) + "}");
                continue;
            }
            plain += (plain.empty() ? "" : "; ") + std::string(change.name) + " " + change.before + " -> " +
                     change.after;
        }
        if (!plain.empty()) line(textLabel(label) + ": " + plain);
        if (flagsChange != nullptr) flags(label, *flagsChange, before, after);
    }

    void added(const LineLabel& label, long at, const AddedLine& whole) {
        changed_ = true;
        if (patch_) {
            PatchChange change = patchChange(PatchAction::Add, label);
            change.line = whole.text;
            change.follows = std::string(whole.follows);
            change.precedes = std::string(whole.precedes);
            changes_.push_back(std::move(change));
            return;
        }
        if (json_) line("{" + jsonLabel(label) + ",\"change\":\"added\",\"at\":" + std::to_string(at) + "}");
        else line("+ " + textLabel(label) + " (added, line " + std::to_string(at) + ")");
    }

    void removed(const LineLabel& label, std::string lineText) {
        changed_ = true;
        if (patch_) {
            PatchChange change = patchChange(PatchAction::Remove, label);
            change.line = std::move(lineText);
            changes_.push_back(std::move(change));
            return;
        }
        if (json_) line("{" + jsonLabel(label) + ",\"change\":\"removed\"}");
        else line("- " + textLabel(label) + " (removed)");
    }

    // A line one file holds and the other refuses at line `at`.
    void refused(const LineLabel& label, std::string_view side, long at) {
        changed_ = true;
        if (patch_) {
            // NEW's refused lines are among what its load leaves out.
            if (side == "old")
                warn(textLabel(label) + ": old line " + std::to_string(at) +
                     " is refused by the reader, so the patch carries no change of it");
            return;
        }
        if (json_) {
            line("{" + jsonLabel(label) + ",\"change\":\"not compared\",\"file\":\"" + std::string(side) +
                 "\",\"at\":" + std::to_string(at) + ",\"refused\":true}");
            return;
        }
        line(textLabel(label) + ": not compared (line " + std::to_string(at) + " refused)");
    }

    // A standard line whose identifier an earlier line already has.
    void notCompared(std::string_view side, const HandlingRecord& record, long at) {
        if (patch_) {
            if (side == "new")
                warn(shownText(identifierOf(record)) + ": new line " + std::to_string(at) +
                     " repeats an identifier an earlier line has, so the patch carries no change of it");
            return;
        }
        if (json_) {
            line("{" + jsonLabel({identifierOf(record)}) + ",\"change\":\"not compared\",\"file\":\"" +
                 std::string(side) + "\",\"at\":" + std::to_string(at) + "}");
            return;
        }
        line(shownText(identifierOf(record)) + ": " + std::string(side) + " line " + std::to_string(at) +
             " was not compared: an earlier line has the same identifier, and the editor opens only the first");
    }

    void leftOut(std::string_view side, const LeftOut& lost) {
        if (patch_) {
            warn("new " + describeLocation(lost.at) + " is not in the patch: " + lost.reason);
            return;
        }
        if (json_) {
            line("{\"change\":\"left out\",\"file\":\"" + std::string(side) + "\",\"at\":" +
                 std::to_string(lost.at.line) + ",\"character\":" + std::to_string(lost.at.character) +
                 ",\"reason\":" + jsonString(lost.reason) + "}");
            return;
        }
        line(std::string(side) + " " + describeLocation(lost.at) + " was not compared: " + lost.reason);
    }

    void noteChange() { changed_ = true; }
    bool changed() const { return changed_; }
    const std::string& text() {
        if (patch_) text_ = patchText(changes_);
        return text_;
    }
    // What a patch can't carry, for standard error.
    void warn(std::string text) { warnings_.push_back(std::move(text)); }
    const std::vector<std::string>& warnings() const { return warnings_; }
    void line(const std::string& text) {
        text_ += text;
        text_ += '\n';
    }

private:
    void flags(const LineLabel& label, const ValueChange& change, const DataLine& before, const DataLine& after) {
        std::uint32_t old = flagsOf(before);
        std::uint32_t now = flagsOf(after);
        if (json_) {
            std::vector<std::string> set;
            std::vector<std::string> cleared;
            flagChangeNames(old, now, set, cleared);
            line("{" + jsonLabel(label) + ",\"change\":\"value\",\"field\":" + jsonString(change.name) +
                 ",\"old\":" + jsonString(change.before) + ",\"new\":" + jsonString(change.after) +
                 ",\"set\":" + jsonList(set) + ",\"cleared\":" + jsonList(cleared) + "}");
            return;
        }
        line(textLabel(label) + ": " + std::string(change.name) + " " + change.before + " -> " + change.after +
             " (" + flagChangeText(old, now) + ")");
    }
    static std::uint32_t flagsOf(const DataLine& line) { return line.standard->nFlags; }

    bool json_;
    bool patch_;
    bool changed_ = false;
    std::string text_;
    std::vector<PatchChange> changes_;
    std::vector<std::string> warnings_;
};

// ---------------------------------------------------------------------------
// Comparing
// ---------------------------------------------------------------------------

struct Comparison {
    const LoadedFile& old;
    const LoadedFile& now;
    Report& report;
    std::unordered_set<std::string_view> done;  // identifiers without a line in NEW, reported
    const HandlingRecord* previous = nullptr;   // NEW's standard line before the one compared
    // For a patch: the line before each of NEW's extra lines, by kind.
    std::array<std::unordered_map<const ExtraRecord*, const ExtraRecord*>, kExtraKinds.size()> previousExtra;
};

// The first of the next few lines from `next` on that OLD holds too: where
// an added line goes is told by lines the file it is applied to may hold.
template <class Record, class InOld>
std::string_view nextInOld(const Record* next, InOld inOld) {
    constexpr int kLookAhead = 8;
    for (int step = 0; next != nullptr && step < kLookAhead; ++step, next = next->next)
        if (inOld(identifierOf(*next))) return identifierOf(*next);
    return {};
}

AddedLine addedStandardLine(const Comparison& c, const HandlingRecord& record) {
    if (!c.report.wantsLines()) return {};
    auto inOld = [&](std::string_view id) { return findRecord(c.old.set, id) != nullptr; };
    return {standardLineText(record), c.previous != nullptr ? identifierOf(*c.previous) : std::string_view(),
            nextInOld(record.next, inOld)};
}

AddedLine addedExtraLine(const Comparison& c, ExtraKind kind, const ExtraRecord& extra) {
    if (!c.report.wantsLines()) return {};
    const auto& previous = c.previousExtra[static_cast<std::size_t>(kind)];
    auto before = previous.find(&extra);
    auto inOld = [&](std::string_view id) { return !extraLinesOf(c.old, kind, id).empty(); };
    return {extraLineText(kind, extra),
            before != previous.end() && before->second != nullptr ? identifierOf(*before->second) : std::string_view(),
            nextInOld(extra.next, inOld)};
}

void indexPreviousExtras(Comparison& c) {
    for (ExtraKind kind : kExtraKinds) {
        auto& previous = c.previousExtra[static_cast<std::size_t>(kind)];
        previous.reserve(c.now.set.extras(kind).size());
        const ExtraRecord* last = nullptr;
        for (const ExtraRecord& extra : c.now.set.extras(kind)) {
            previous.emplace(&extra, last);
            last = &extra;
        }
    }
}

void compareStandard(Comparison& c, std::string_view id, const HandlingRecord* before, const HandlingRecord* after,
                     long newLine) {
    if (before != nullptr && after != nullptr) {
        std::vector<ValueChange> changes = lineChanges(dataLine(*before), dataLine(*after));
        if (!changes.empty()) c.report.values({id}, dataLine(*before), dataLine(*after), changes);
    } else if (after != nullptr) {
        if (long at = refusedLineOf(c.old, LineKind::Standard, id)) c.report.refused({id}, "old", at);
        else c.report.added({id}, newLine, addedStandardLine(c, *after));
    } else if (before != nullptr) {
        if (long at = refusedLineOf(c.now, LineKind::Standard, id)) c.report.refused({id}, "new", at);
        else c.report.removed({id}, c.report.wantsLines() ? standardLineText(*before) : std::string());
    }
}

void compareExtras(Comparison& c, std::string_view id, ExtraKind kind) {
    std::span<const ExtraLine> before = extraLinesOf(c.old, kind, id);
    std::span<const ExtraLine> after = extraLinesOf(c.now, kind, id);
    std::size_t count = std::max(before.size(), after.size());
    for (std::size_t n = 0; n < count; ++n) {
        LineLabel label{id, extraLineKind(kind).name, count > 1 ? n + 1 : 0, lineKindOf(kind)};
        long refusedAt = 0;
        if (n >= after.size()) {
            if ((refusedAt = refusedLineOf(c.now, lineKindOf(kind), id)) != 0) c.report.refused(label, "new", refusedAt);
            else c.report.removed(label, c.report.wantsLines() ? extraLineText(kind, *before[n].record) : std::string());
        } else if (n >= before.size()) {
            if ((refusedAt = refusedLineOf(c.old, lineKindOf(kind), id)) != 0) c.report.refused(label, "old", refusedAt);
            else c.report.added(label, after[n].line, addedExtraLine(c, kind, *after[n].record));
        } else {
            DataLine old = dataLine(kind, *before[n].record);
            DataLine now = dataLine(kind, *after[n].record);
            std::vector<ValueChange> changes = lineChanges(old, now);
            if (!changes.empty()) c.report.values(label, old, now, changes);
        }
    }
}

// Everything about one identifier: its standard line (the first of the
// identifier in each file, or none), then its extra lines.
void compareVehicle(Comparison& c, std::string_view id, const HandlingRecord* before, const HandlingRecord* after,
                    long newLine) {
    compareStandard(c, id, before, after, newLine);
    for (ExtraKind kind : kExtraKinds) {
        if (mayHaveExtraLines(c.old, before, id, kind) || mayHaveExtraLines(c.now, after, id, kind))
            compareExtras(c, id, kind);
    }
}

// An identifier that has no standard line in NEW, once.
void compareOnce(Comparison& c, std::string_view id) {
    if (findRecord(c.now.set, id) != nullptr || !c.done.insert(id).second) return;
    compareVehicle(c, id, findRecord(c.old.set, id), nullptr, 0);
}

// The standard lines that repeat an identifier, which the editor never
// opens: listed, and a change when the two files' lists differ.
struct RepeatedLine {
    const HandlingRecord* record;
    long line;
};

void reportRepeatedLines(Comparison& c, const std::vector<RepeatedLine> (&repeated)[2]) {
    for (int side = 0; side < 2; ++side) {
        for (const RepeatedLine& r : repeated[side]) c.report.notCompared(side == 0 ? "old" : "new", *r.record, r.line);
    }
    bool same = repeated[0].size() == repeated[1].size();
    for (std::size_t i = 0; same && i < repeated[0].size(); ++i) {
        const HandlingRecord& a = *repeated[0][i].record;
        const HandlingRecord& b = *repeated[1][i].record;
        same = identifierOf(a) == identifierOf(b) && sameLineValues(dataLine(a), dataLine(b));
    }
    if (!same) c.report.noteChange();
}

// What NEW holds and a patch can't carry, where OLD does not hold the same:
// lines the load leaves out, and numbers read only in part (the patch
// carries what is read).
void reportNotCarried(Comparison& c) {
    std::unordered_multiset<std::string_view> lostInOld;
    for (const LeftOut& lost : c.old.leftOut.entries) lostInOld.insert(lost.reason);
    for (const LeftOut& lost : c.now.leftOut.entries) {
        auto same = lostInOld.find(lost.reason);
        if (same != lostInOld.end()) lostInOld.erase(same);
        else c.report.leftOut("new", lost);
    }
    std::unordered_multiset<std::string> partlyInOld;
    for (const ChangedValue& value : c.old.leftOut.values) partlyInOld.insert(std::string(value.field) + " " + value.text);
    for (const ChangedValue& value : c.now.leftOut.values) {
        auto same = partlyInOld.find(std::string(value.field) + " " + value.text);
        if (same != partlyInOld.end()) partlyInOld.erase(same);
        else c.report.warn("new " + describeLocation(value.at) + ": " + changedValueReason(value) + "; the patch carries " + value.written);
    }
}

void reportLeftOut(Comparison& c) {
    const std::vector<LeftOut>& old = c.old.leftOut.entries;
    const std::vector<LeftOut>& now = c.now.leftOut.entries;
    if (c.report.wantsLines()) {
        reportNotCarried(c);
    } else {
        for (const LeftOut& lost : old) c.report.leftOut("old", lost);
        for (const LeftOut& lost : now) c.report.leftOut("new", lost);
    }
    // The same losses in both files are no change between them.
    bool same = old.size() == now.size();
    for (std::size_t i = 0; same && i < old.size(); ++i) same = old[i].reason == now[i].reason;
    if (!same) c.report.noteChange();
}

// OLD's vehicles walked beside NEW's. Two versions of a file mostly hold the
// same vehicles in the same order, so the one a NEW vehicle is compared with
// is usually among the next few of OLD: found there, it costs no lookup, and
// it is marked so the pass over OLD skips it. Anything else is looked up.
class OldAlongside {
public:
    explicit OldAlongside(const LoadedFile& old)
        : old_(old), next_(old.set.records.begin()), matched_(old.set.records.size(), false) {}

    // OLD's first record of `id`, or nullptr.
    const HandlingRecord* match(std::string_view id) {
        auto probe = next_;
        std::size_t index = nextIndex_;
        for (int step = 0; step < kLookAhead && probe != old_.set.records.end(); ++step, ++probe, ++index) {
            if (identifierOf(*probe) != id || !isFirstOfIdentifier(old_, *probe)) continue;
            matched_[index] = true;
            next_ = std::next(probe);
            nextIndex_ = index + 1;
            return &*probe;
        }
        return findRecord(old_.set, id);
    }
    // Whether OLD's record at `index` (in list order) was compared already.
    bool matched(std::size_t index) const { return matched_[index]; }

private:
    // Covers a few vehicles added or removed in one place.
    static constexpr int kLookAhead = 8;
    const LoadedFile& old_;
    RecordList<HandlingRecord>::Iterator next_;
    std::size_t nextIndex_ = 0;
    std::vector<bool> matched_;
};

// NEW's vehicles in its order, its extra lines without a vehicle, then what
// only OLD has.
void compareFiles(Comparison& c) {
    std::vector<RepeatedLine> repeated[2];
    OldAlongside old(c.old);
    std::size_t index = 0;
    for (const HandlingRecord& record : c.now.set.records) {
        long at = c.now.recordLines[index++];
        std::string_view id = identifierOf(record);
        if (!isFirstOfIdentifier(c.now, record)) repeated[1].push_back({&record, at});
        else compareVehicle(c, id, old.match(id), &record, at);
        c.previous = &record;
    }
    for (ExtraKind kind : kExtraKinds) {
        for (const ExtraRecord& extra : c.now.set.extras(kind))
            if (extra.owner == nullptr) compareOnce(c, identifierOf(extra));
    }
    index = 0;
    for (const HandlingRecord& record : c.old.set.records) {
        if (old.matched(index)) {
            ++index;
            continue;
        }
        long at = c.old.recordLines[index++];
        std::string_view id = identifierOf(record);
        if (!isFirstOfIdentifier(c.old, record)) repeated[0].push_back({&record, at});
        else compareOnce(c, id);
    }
    for (ExtraKind kind : kExtraKinds) {
        for (const ExtraRecord& extra : c.old.set.extras(kind))
            if (extra.owner == nullptr) compareOnce(c, identifierOf(extra));
    }
    reportRepeatedLines(c, repeated);
    reportLeftOut(c);
}

}  // namespace

int runDiff(const std::vector<std::string>& args) {
    DiffRequest request;
    std::string error;
    if (!parseDiffArguments(args, request, error)) return usageError(error);
    LoadedFile old;
    LoadedFile now;
    if (!loadComparedFile(request.oldPath, old, error) || !loadComparedFile(request.newPath, now, error)) {
        printError(error);
        // git stops the whole diff on any other status from an external diff.
        return request.gitPath.empty() ? kExitError : kExitClean;
    }
    Report report(request.json ? ReportForm::Json : request.patch ? ReportForm::Patch : ReportForm::Text);
    if (!request.gitPath.empty() && !request.json) report.line("tarvek-cfg diff " + request.gitPath);
    Comparison comparison{old, now, report, {}, nullptr, {}};
    if (request.patch) indexPreviousExtras(comparison);
    compareFiles(comparison);
    for (const std::string& warning : report.warnings()) printError("diff --patch: " + warning);
    if (!request.gitPath.empty() && !request.json && !report.changed())
        report.line("no vehicle changed: the files differ only in text the editor does not keep");
    // OUT is written only now, whole.
    if (writeOutput(request.out, "the differences", report.text()) != kExitClean) return kExitError;
    // git takes any status but 0 from an external diff as a failure.
    if (!request.gitPath.empty()) return kExitClean;
    return report.changed() ? kExitDifferent : kExitClean;
}
