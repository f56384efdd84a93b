// loaded_file.h - a handling file read for diff and merge: its set as the
// editor loads it, where each record came from, and what the load left out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "format.h"
#include "handling_records.h"
#include "large_block.h"
#include "large_block_memory.h"
#include "load_account.h"
#include "reader.h"

// An extra line and the line of the file it came from.
struct ExtraLine {
    const ExtraRecord* record = nullptr;
    long line = 0;
};

// One kind's lines grouped by identifier, each group in file order: the
// n-th boat line of a vehicle in one file is compared with the n-th in
// another.
struct ExtraLinesById {
    struct Group {
        std::uint32_t first = 0;  // in `lines`
        std::uint32_t count = 0;
    };
    std::vector<ExtraLine> lines;
    std::unordered_map<std::string_view, Group> groups;
};

// Line numbers, one per record; as many as a large file has records.
using LineNumbers = std::vector<long, LargeBlockAllocator<long>>;

struct LoadedFile {
    std::string path;
    HandlingSet set{largeBlockMemory()};
    LineNumbers recordLines;  // of each record of set.records, in list order
    std::array<ExtraLinesById, kExtraKinds.size()> extrasById;
    // Identifiers of extra lines that no vehicle owns (no standard line came
    // before them); every other extra line is owned by its vehicle.
    std::unordered_set<std::string_view> unownedIds;
    LoadAccount leftOut;  // what the editor's load leaves out
    // The first refused line of each identifier, by kind (a LineKind:
    // boat, bike, flying, standard), for a vehicle one file holds and the
    // other refuses.
    std::array<std::unordered_map<std::string, long>, 5> refusedLines;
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

// The kind's lines for `identifier`, in file order; none when it has none.
std::span<const ExtraLine> extraLinesOf(const LoadedFile& file, ExtraKind kind, std::string_view identifier);

// The line where `file` refuses a line of `kind` for `identifier`, or 0.
long refusedLineOf(const LoadedFile& file, LineKind kind, std::string_view identifier);

// True when `record` is the first of its identifier, the one the editor opens.
bool isFirstOfIdentifier(const LoadedFile& file, const HandlingRecord& record);

// False when the file surely has no extra line of `kind` for `identifier`,
// whose first standard line is `vehicle` (or none): a quick test before
// extraLinesOf.
bool mayHaveExtraLines(const LoadedFile& file, const HandlingRecord* vehicle, std::string_view identifier,
                       ExtraKind kind);
