// file_edit.h - what the commands that change a few lines of a handling
// file share (import, set, copy): reading the file as a document, naming a
// vehicle it lacks, and writing the changed bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document.h"
#include "vehicle_table.h"

// Reads the file at `path` whole into `document`. False, after printing why
// (and that nothing was written), when it can't be read.
bool readDocumentFile(const std::string& path, std::optional<HandlingDocument>& document);

// Why `identifier` names no vehicle of the file, for a person: the file
// holds none of that name, or only a line the reader refuses.
std::string missingVehicleProblem(const VehicleIndex& index, std::string_view identifier);

// Writes the document with `edits` made to OUT ("-": standard output) with
// the editor's safe save, then prints `report`, one change a line, on
// standard output (standard error when OUT is "-"). When nothing changes
// and OUT is FILE itself, nothing is written and that is said.
int writeEditedFile(std::string_view command, const std::string& file, const std::string& out,
                    const HandlingDocument& document, const DocumentEdits& edits,
                    const std::vector<std::string>& report);

// Prints each problem as "<command>: <problem>", at most `kShownProblems`
// of them and the count of the rest, then that nothing was written;
// returns kExitError.
inline constexpr std::size_t kShownProblems = 20;
int refuse(std::string_view command, const std::vector<std::string>& problems);
