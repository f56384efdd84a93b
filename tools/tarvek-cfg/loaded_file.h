// loaded_file.h - a handling file read for diff and merge: its set as the
// editor loads it, where each record came from, and what the load left out.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "handling_records.h"
#include "load_account.h"
#include "reader.h"

// An extra line and the line of the file it came from.
struct ExtraLine {
    const ExtraRecord* record = nullptr;
    long line = 0;
};

struct LoadedFile {
    std::string path;
    HandlingSet set;
    std::vector<long> recordLines;  // of each record of set.records, in list order
    // Each kind's lines by identifier, in file order: the n-th boat line of
    // a vehicle in one file is compared with the n-th in another.
    std::array<std::unordered_map<std::string_view, std::vector<ExtraLine>>, 3> extrasById;
    // Identifiers of extra lines that no vehicle owns (no standard line came
    // before them); every other extra line is owned by its vehicle.
    std::unordered_set<std::string_view> unownedIds;
    LoadAccount leftOut;  // what the editor's load leaves out
};

// Reads the file at `path` into `set` as the editor loads it, block by block,
// with the account of what that leaves out. False, with `error` set to a
// sentence for a person, when it can't be opened or reading fails part way.
bool readHandlingPath(const std::string& path, HandlingSet& set, LoadAccount& account, const LineObserver& observer,
                      std::string& error);

// Reads `path` into `file`. False, with `error` set to a sentence for a
// person, when it can't be read or is not a handling file (data lines, but
// none the editor can read).
bool loadComparedFile(const std::string& path, LoadedFile& file, std::string& error);

// The kind's lines for `identifier`, or an empty list.
const std::vector<ExtraLine>& extraLinesOf(const LoadedFile& file, ExtraKind kind, std::string_view identifier);

// True when `record` is the first of its identifier, the one the editor opens.
bool isFirstOfIdentifier(const LoadedFile& file, const HandlingRecord& record);

// False when the file surely has no extra line of `kind` for `identifier`,
// whose first standard line is `vehicle` (or none): a quick test before
// extraLinesOf.
bool mayHaveExtraLines(const LoadedFile& file, const HandlingRecord* vehicle, std::string_view identifier,
                       ExtraKind kind);

// An identifier for a report: its bytes, control bytes shown as \xHH.
std::string shownIdentifier(std::string_view identifier);
