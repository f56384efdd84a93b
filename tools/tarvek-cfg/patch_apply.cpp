// patch_apply.cpp - finding each change's line in the file, then the line
// edits.
#include "patch_apply.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "compare.h"
#include "format.h"
#include "line_cursor.h"
#include "shown_text.h"

namespace {

// ---------------------------------------------------------------------------
// A data line's values, read from its text
// ---------------------------------------------------------------------------

struct LineValues {
    HandlingRecord standard;
    ExtraRecord extra;
    LineKind kind = LineKind::Standard;
    DataLine data() const {
        std::optional<ExtraKind> extraKind = extraKindOf(kind);
        return extraKind ? dataLine(*extraKind, extra) : dataLine(standard);
    }
};

// The line's text (no line end) read as the reader reads a line of `kind`;
// false when it refuses it.
bool readLineText(std::string_view content, LineKind kind, LineValues& values) {
    std::string text(content.substr(0, content.find('\0')));
    text += '\n';
    if (text.size() > kLinePieceMax || lineKindOf(text) != kind) return false;
    values.kind = kind;
    std::string_view body = text;
    if (std::optional<ExtraKind> extra = extraKindOf(kind)) {
        body.remove_prefix(1);
        LineCursor cursor(body);
        return parseExtraLine(cursor, values.extra, *extra) == 0;
    }
    LineCursor cursor(body);
    return parseStandardLine(cursor, values.standard) == 0;
}

bool isFlags(const PatchChange& change) {
    return change.kind == LineKind::Standard &&
           kStandardColumns[static_cast<std::size_t>(change.index) + 1].kind == ColumnKind::HexFlags;
}

std::uint32_t hexValue(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16)); }

std::string hexText(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

// "fMass 1200.0 in the patch, 1300.0 in the file", the first value that
// differs, and how many more do.
std::string firstDifference(const DataLine& patch, const DataLine& file) {
    std::vector<ValueChange> changes = lineChanges(patch, file);
    if (changes.empty()) return "the same values";
    std::string text = std::string(changes.front().name) + " " + changes.front().before + " in the patch, " +
                       changes.front().after + " in the file";
    if (changes.size() > 1) text += ", and " + std::to_string(changes.size() - 1) + " more";
    return text;
}

// ---------------------------------------------------------------------------
// The patch applied to one document
// ---------------------------------------------------------------------------

class PatchApplier {
public:
    PatchApplier(const HandlingDocument& file, const Patch& patch) : file_(file), patch_(patch) { index(); }

    PatchOutcome run() {
        for (const PatchChange& change : patch_.changes) {
            switch (change.action) {
            case PatchAction::Value: value(change); break;
            case PatchAction::Add: add(change); break;
            case PatchAction::Remove: remove(change); break;
            }
        }
        writeValueEdits();
        outcome_.bytes = edits_.empty() ? file_.bytes() : edits_.applyTo(file_);
        return std::move(outcome_);
    }

private:
    // -- The file's lines by kind and identifier -----------------------------

    static std::string key(LineKind kind, std::string_view identifier) {
        std::string text(1, static_cast<char>('0' + static_cast<int>(kind)));
        text += identifier;
        return text;
    }

    // Only the lines the patch names (the vehicles it changes and the places
    // it adds at) are indexed: a patch is small beside a file.
    void index() {
        for (const PatchChange& change : patch_.changes) {
            named_.insert(key(change.kind, change.identifier));
            named_.insert(key(LineKind::Standard, change.identifier));  // an extra line's vehicle
            for (ExtraKind kind : kExtraKinds) named_.insert(key(lineKindOf(kind), change.identifier));
            if (!change.follows.empty()) named_.insert(key(change.kind, change.follows));
            if (!change.precedes.empty()) named_.insert(key(change.kind, change.precedes));
        }
        end_ = file_.lineCount();
        const std::size_t ctrlZ = file_.bytes().find('\x1A');
        for (std::size_t i = 0; i < file_.lineCount(); ++i) {
            const DocumentLine& line = file_.at(i);
            if (ctrlZ != std::string::npos && line.offset + line.length > ctrlZ) {
                end_ = i;  // the reader never sees what follows a Ctrl-Z byte
                break;
            }
            if (!file_.isDataLine(i) || file_.identifier(i).empty()) continue;
            if (line.accepted) lastOfKind_[line.kind] = i;
            std::string k = key(line.kind, file_.identifier(i));
            if (named_.count(k) == 0) continue;
            if (line.accepted) accepted_[k].push_back(i);
            else refused_.emplace(k, i);
        }
    }

    // The file's line the change is about: the vehicle's first (or n-th)
    // line of the kind that the reader takes.
    std::optional<std::size_t> lineOf(LineKind kind, std::string_view identifier, std::size_t occurrence = 0) const {
        auto found = accepted_.find(key(kind, identifier));
        std::size_t n = occurrence > 0 ? occurrence - 1 : 0;
        if (found == accepted_.end() || n >= found->second.size()) return std::nullopt;
        return found->second[n];
    }

    std::optional<std::size_t> refusedLine(const PatchChange& change) const {
        auto found = refused_.find(key(change.kind, change.identifier));
        if (found == refused_.end()) return std::nullopt;
        return found->second;
    }

    static std::string lineNumber(std::size_t line) { return "line " + std::to_string(line + 1); }

    // "mod.patch line 3: SKARVEL fMass: <text>"; a change of a whole line
    // without the value's name.
    void conflict(const PatchChange& change, const std::string& text) {
        std::string label = changeLabel(change);
        if (change.action == PatchAction::Value) label += " " + std::string(valueNameOf(change.kind, change.index));
        outcome_.conflicts.push_back(patch_.name + " line " + std::to_string(change.patchLine) + ": " + label + ": " +
                                     text);
    }

    // The change's line is not one the reader takes: refused, or missing.
    void notInFile(const PatchChange& change, std::string_view what) {
        if (std::optional<std::size_t> refused = refusedLine(change)) {
            conflict(change, std::string(what) + ", but the reader refuses the file's " + lineNumber(*refused) +
                                 " of it (tarvek-cfg check says why)");
            return;
        }
        conflict(change, std::string(what) + ", but the file has no such line");
    }

    LineValues valuesAt(std::size_t line) const {
        LineValues values;
        values.kind = file_.at(line).kind;
        if (values.kind == LineKind::Standard) file_.readStandard(line, values.standard);
        else file_.readExtra(line, values.extra);
        return values;
    }

    // -- A value -------------------------------------------------------------

    void value(const PatchChange& change) {
        std::optional<std::size_t> line = lineOf(change.kind, change.identifier, change.occurrence);
        if (!line) {
            notInFile(change, "the patch changes " + change.before + " to " + change.after);
            return;
        }
        const LineValues values = valuesAt(*line);
        const std::string now = lineValueText(values.data(), change.index);
        std::string wanted = change.after;
        if (isFlags(change)) {
            // Only the bits the patch changes; the file's own others stay.
            std::uint32_t changed = hexValue(change.before) ^ hexValue(change.after);
            wanted = hexText((values.standard.nFlags & ~changed) | (hexValue(change.after) & changed));
        } else if (now != change.before && now != change.after) {
            conflict(change, "the patch changes " + change.before + " to " + change.after + ", the file's " +
                                 lineNumber(*line) + " has " + shownText(file_.valueToken(*line, change.index)));
            return;
        }
        if (now == wanted) {
            ++outcome_.already;
            return;
        }
        valueEdits_[*line].push_back({change.index, wanted, &change});
    }

    struct ValueEdit {
        int index;
        std::string text;
        const PatchChange* change;
    };

    // Each changed line with only its changed tokens replaced, checked by
    // reading it back: every other value as it was.
    void writeValueEdits() {
        for (auto& [line, changes] : valueEdits_) {
            std::vector<TokenChange> tokens;
            for (const ValueEdit& edit : changes) tokens.push_back({edit.index, edit.text});
            const std::string whole = file_.lineWithTokens(line, tokens);
            const std::string text = whole.substr(0, whole.size() - file_.lineEnd(line).size());
            if (!readsAsWanted(line, text, changes)) {
                for (const ValueEdit& edit : changes)
                    conflict(*edit.change, "the file's " + lineNumber(line) + " can't take " + edit.text +
                                               " in place of its text; change it by hand");
                continue;
            }
            outcome_.applied += changes.size();
            edits_.replace(line, whole);
        }
    }

    bool readsAsWanted(std::size_t line, const std::string& text, const std::vector<ValueEdit>& changes) const {
        LineValues before = valuesAt(line);
        LineValues after;
        if (!readLineText(text, before.kind, after)) return false;
        for (int i = 0; i < lineValueCount(before.data()); ++i) {
            std::string wanted = lineValueText(before.data(), i);
            for (const ValueEdit& edit : changes)
                if (edit.index == i) wanted = edit.text;
            if (lineValueText(after.data(), i) != wanted) return false;
        }
        return true;
    }

    // -- An added line -------------------------------------------------------

    void add(const PatchChange& change) {
        LineValues added;
        readLineText(change.line, change.kind, added);  // read whole when the patch was read
        if (std::optional<std::size_t> line = lineOf(change.kind, change.identifier, change.occurrence)) {
            if (sameLineValues(added.data(), valuesAt(*line).data())) {
                ++outcome_.already;
                return;
            }
            conflict(change, "the patch adds it, but the file's " + lineNumber(*line) + " has it already, with " +
                                 firstDifference(added.data(), valuesAt(*line).data()));
            return;
        }
        if (std::optional<std::size_t> refused = refusedLine(change)) {
            conflict(change, "the patch adds it, but the reader refuses the file's " + lineNumber(*refused) +
                                 " of it (tarvek-cfg check says why)");
            return;
        }
        std::size_t at = placeOf(change);
        placed_[key(change.kind, change.identifier)] = at;
        edits_.insertBefore(at, change.line + std::string(file_.usualLineEnd()));
        ++outcome_.applied;
    }

    // Where an added line goes in: before the returned line.
    std::size_t placeOf(const PatchChange& change) const {
        std::size_t at = afterAnchors(change);
        // A boat, bike or flying line links to its vehicle only below it.
        if (std::optional<ExtraKind> kind = extraKindOf(change.kind)) {
            std::size_t vehicle = 0;
            if (std::optional<std::size_t> line = lineOf(LineKind::Standard, change.identifier)) vehicle = *line + 1;
            auto addedVehicle = placed_.find(key(LineKind::Standard, change.identifier));
            if (addedVehicle != placed_.end()) vehicle = std::max(vehicle, addedVehicle->second);
            if (at < vehicle) at = end_;
        }
        return at;
    }

    std::size_t afterAnchors(const PatchChange& change) const {
        if (!change.follows.empty()) {
            // A line this patch added: right after it.
            auto added = placed_.find(key(change.kind, change.follows));
            if (added != placed_.end()) return added->second;
            if (std::optional<std::size_t> follows = lineOf(change.kind, change.follows))
                return amongOthersAdded(change, *follows);
        }
        if (!change.precedes.empty()) {
            if (std::optional<std::size_t> precedes = lineOf(change.kind, change.precedes)) return *precedes;
        }
        auto last = lastOfKind_.find(change.kind);
        return last != lastOfKind_.end() ? last->second + 1 : end_;
    }

    // After the line it followed, past the lines of its kind that stand
    // between that one and the one it preceded (or the end of their run),
    // whose identifiers come first: lines another patch added there. So two
    // patches that add at one place give the same file in either order.
    std::size_t amongOthersAdded(const PatchChange& change, std::size_t follows) const {
        std::size_t bound = end_;
        std::optional<std::size_t> precedes;
        if (!change.precedes.empty()) precedes = lineOf(change.kind, change.precedes);
        if (precedes && *precedes > follows) bound = *precedes;
        std::size_t at = follows + 1;
        while (at < bound && file_.isDataLine(at) && file_.at(at).kind == change.kind &&
               file_.identifier(at) < std::string_view(change.identifier))
            ++at;
        return at;
    }

    // -- A removed line ------------------------------------------------------

    void remove(const PatchChange& change) {
        std::optional<std::size_t> line = lineOf(change.kind, change.identifier, change.occurrence);
        if (!line) {
            if (refusedLine(change)) notInFile(change, "the patch removes it");
            else ++outcome_.already;
            return;
        }
        LineValues removed;
        readLineText(change.line, change.kind, removed);
        if (!sameLineValues(removed.data(), valuesAt(*line).data())) {
            conflict(change, "the patch removes it as it was, but the file's " + lineNumber(*line) +
                                 " holds it changed: " + firstDifference(removed.data(), valuesAt(*line).data()));
            return;
        }
        edits_.remove(*line);
        ++outcome_.applied;
        if (change.kind == LineKind::Standard) noteExtrasLeft(change);
    }

    // A vehicle's boat, bike or flying lines that stay when its line goes
    // are kept by the editor, but belong to no vehicle any more.
    void noteExtrasLeft(const PatchChange& removed) {
        for (ExtraKind kind : kExtraKinds) {
            auto lines = accepted_.find(key(lineKindOf(kind), removed.identifier));
            if (lines == accepted_.end()) continue;
            for (std::size_t n = 0; n < lines->second.size(); ++n) {
                if (removesLine(lineKindOf(kind), removed.identifier, lines->second.size() > 1 ? n + 1 : 0)) continue;
                outcome_.notes.push_back(shownText(removed.identifier) + " " + std::string(extraLineKind(kind).name) +
                                         " line (" + lineNumber(lines->second[n]) + ") stays without its vehicle, which " +
                                         patch_.name + " line " + std::to_string(removed.patchLine) + " removed");
            }
        }
    }

    bool removesLine(LineKind kind, std::string_view identifier, std::size_t occurrence) {
        if (removedLines_.empty()) {
            for (const PatchChange& change : patch_.changes)
                if (change.action == PatchAction::Remove)
                    removedLines_.insert(key(change.kind, change.identifier) + '\0' + std::to_string(change.occurrence));
        }
        return removedLines_.count(key(kind, identifier) + '\0' + std::to_string(occurrence)) != 0;
    }

    const HandlingDocument& file_;
    const Patch& patch_;
    std::unordered_set<std::string> named_;  // the keys the patch names
    std::unordered_map<std::string, std::vector<std::size_t>> accepted_;
    std::unordered_map<std::string, std::size_t> refused_;  // the first of each
    std::map<LineKind, std::size_t> lastOfKind_;
    std::size_t end_ = 0;  // where the reader stops: the end, or the line of a Ctrl-Z
    std::unordered_map<std::string, std::size_t> placed_;  // lines this patch adds, where
    std::unordered_set<std::string> removedLines_;         // of the patch's removals, by key and occurrence
    std::map<std::size_t, std::vector<ValueEdit>> valueEdits_;
    DocumentEdits edits_;
    PatchOutcome outcome_;
};

}  // namespace

PatchOutcome applyPatch(const HandlingDocument& file, const Patch& patch) { return PatchApplier(file, patch).run(); }
