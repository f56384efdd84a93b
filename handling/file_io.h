// file_io.h - the handling file on disk: reading its bytes and saving it
// without ever leaving a half-written file (the atomic file does the
// system's part of the save).
#pragma once

#include <string>
#include <string_view>

#include "atomic_file.h"
#include "handling_records.h"

// Reserves room in `bytes` for the file at `path` when its size is known (a
// regular file), so reading a large file does not regrow the string.
void reserveFileSize(const std::string& path, std::string& bytes);

// Reads the whole file; on failure returns false and sets `reason` to the
// system's words ("No such file or directory").
bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason);

// The text with every '\n' written as CR LF, as a text-mode stream writes it.
std::string toCrLf(std::string_view text);

// handlingFileText of the set, with CR LF line ends, saved with
// saveFileSafely (atomic_file.h, which describes the save and its result).
SaveResult saveHandlingFile(const std::string& path, const HandlingSet& set);
