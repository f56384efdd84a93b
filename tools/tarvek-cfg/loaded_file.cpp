// loaded_file.cpp - reading a file for diff and merge.
#include "loaded_file.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "file_io.h"
#include "format.h"
#include "line_cursor.h"

namespace {

void noteRefused(LoadedFile& file, const LineOutcome& outcome) {
    std::string_view text = outcome.line.text;
    if (outcome.kind != LineKind::Standard) text.remove_prefix(1);
    LineCursor cursor(text);
    std::string_view id = nextToken(cursor);
    if (!id.empty() && id.back() == '\n') id.remove_suffix(1);
    if (id.empty()) return;
    file.refusedLines[static_cast<std::size_t>(outcome.kind)].emplace(std::string(id), outcome.line.lineNumber);
}

void observe(LoadedFile& file, const LineOutcome& outcome, std::array<LineNumbers, kExtraKinds.size()>& extraLines) {
    if (outcome.kind == LineKind::Comment) return;
    if (!outcome.accepted) {
        noteRefused(file, outcome);
        return;
    }
    if (outcome.kind == LineKind::Standard) file.recordLines.push_back(outcome.line.lineNumber);
    else extraLines[static_cast<std::size_t>(*extraKindOf(outcome.kind))].push_back(outcome.line.lineNumber);
}

std::size_t refusedLines(const LoadAccount& account) {
    std::size_t count = 0;
    for (const LeftOut& entry : account.entries) count += entry.kind == LeftOutKind::Refused ? 1 : 0;
    return count;
}

// Groups each kind's lines by identifier: counts each group, places the
// groups one after another, then puts each line in its group in file order.
void indexExtras(LoadedFile& file, const std::array<LineNumbers, kExtraKinds.size()>& extraLines) {
    for (ExtraKind kind : kExtraKinds) {
        const std::size_t k = static_cast<std::size_t>(kind);
        const RecordList<ExtraRecord>& list = file.set.extras(kind);
        ExtraLinesById& byId = file.extrasById[k];
        byId.groups.reserve(list.size());
        for (const ExtraRecord& extra : list) ++byId.groups[identifierOf(extra)].count;
        std::uint32_t next = 0;
        for (auto& [id, group] : byId.groups) {
            group.first = next;
            next += std::exchange(group.count, 0);
        }
        byId.lines.resize(list.size());
        std::size_t index = 0;
        for (const ExtraRecord& extra : list) {
            ExtraLinesById::Group& group = byId.groups.find(identifierOf(extra))->second;
            byId.lines[group.first + group.count++] = {&extra, extraLines[k][index++]};
            if (extra.owner == nullptr) file.unownedIds.insert(identifierOf(extra));
        }
    }
}

}  // namespace

bool readHandlingPath(const std::string& path, HandlingSet& set, LoadAccount& account, const LineObserver& observer,
                      std::string& error) {
    FileRead read;
    std::FILE* stream = openFileForReading(path, read);
    if (stream == nullptr) {
        error = "cannot open '" + path + "': " + read.describe();
        return false;
    }
    bool complete = readHandlingStreamAccounted(stream, set, account, observer);
    int readError = errno;
    std::fclose(stream);
    if (!complete) error = "cannot read '" + path + "': " + readStoppedEarly(readError).describe();
    return complete;
}

bool loadComparedFile(const std::string& path, LoadedFile& file, std::string& error) {
    file.path = path;
    // Room for a line number per 64 bytes of the file, more lines than a
    // handling file holds, so the list is not moved as it grows; memory is
    // taken only as it is used.
    std::error_code sizeUnknown;
    const std::uintmax_t bytes = std::filesystem::file_size(path, sizeUnknown);
    if (!sizeUnknown) file.recordLines.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(bytes / 64, 1u << 24)));
    std::array<LineNumbers, kExtraKinds.size()> extraLines;
    auto observer = [&](const LineOutcome& outcome) { observe(file, outcome, extraLines); };
    if (!readHandlingPath(path, file.set, file.leftOut, observer, error)) return false;
    indexExtras(file, extraLines);
    bool readNothing = file.set.records.empty() && file.extrasById[0].lines.empty() &&
                       file.extrasById[1].lines.empty() && file.extrasById[2].lines.empty();
    std::size_t refused = refusedLines(file.leftOut);
    if (readNothing && refused > 0) {
        error = "'" + path + "' is not a handling file: none of its " + std::to_string(refused) +
                (refused == 1 ? " data line" : " data lines") +
                " can be read as a vehicle; tarvek-cfg check '" + path + "' says why";
        return false;
    }
    return true;
}

std::span<const ExtraLine> extraLinesOf(const LoadedFile& file, ExtraKind kind, std::string_view identifier) {
    const ExtraLinesById& byId = file.extrasById[static_cast<std::size_t>(kind)];
    auto found = byId.groups.find(identifier);
    if (found == byId.groups.end()) return {};
    return std::span<const ExtraLine>(byId.lines).subspan(found->second.first, found->second.count);
}

long refusedLineOf(const LoadedFile& file, LineKind kind, std::string_view identifier) {
    const auto& lines = file.refusedLines[static_cast<std::size_t>(kind)];
    if (lines.empty()) return 0;
    auto found = lines.find(std::string(identifier));
    return found == lines.end() ? 0 : found->second;
}

bool isFirstOfIdentifier(const LoadedFile& file, const HandlingRecord& record) {
    return !repeatsIdentifiers(file.set) || findRecord(file.set, identifierOf(record)) == &record;
}

// An extra line is owned by the first standard line of its identifier when
// that came before it, and then that vehicle links one of its kind.
bool mayHaveExtraLines(const LoadedFile& file, const HandlingRecord* vehicle, std::string_view identifier,
                       ExtraKind kind) {
    if (vehicle != nullptr && vehicle->*extraLineKind(kind).link != nullptr) return true;
    return !file.unownedIds.empty() && file.unownedIds.count(identifier) != 0;
}
