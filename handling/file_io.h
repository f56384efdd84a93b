// file_io.h - the handling file on disk: reading its bytes and saving it
// without ever leaving a half-written file.
#pragma once

#include <string>
#include <string_view>

#include "handling_records.h"

// Reserves room in `bytes` for the file at `path` when its size is known (a
// regular file), so reading a large file does not regrow the string.
void reserveFileSize(const std::string& path, std::string& bytes);

// Reads the whole file; on failure returns false and sets `reason` to the
// system's words ("No such file or directory").
bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason);

// The text with every '\n' written as CR LF, as a text-mode stream writes it.
std::string toCrLf(std::string_view text);

enum class SaveStatus {
    Saved,
    CannotOpen,    // the file can't be opened for writing: nothing was touched
    WriteFailed,   // writing, flushing or closing the new file failed
    ReplaceFailed, // the new file could not take the old one's place
};

struct SaveResult {
    SaveStatus status = SaveStatus::Saved;
    std::string reason;  // the system's words for the failure, "" when saved
    bool ok() const { return status == SaveStatus::Saved; }
    // One sentence for a person: what failed and why.
    std::string describe() const;
};

// Saves `bytes` at `path`: refuses at once, changing nothing, when `path`
// can't be opened for writing; otherwise writes a new file beside it, checks
// every write, flushes and closes it, and replaces the old file in one step,
// keeping its permission bits and, for a symbolic link, writing to the
// link's target. On failure the old file is as it was and no temporary file
// is left.
SaveResult saveFileSafely(const std::string& path, std::string_view bytes);

// handlingFileText of the set, with CR LF line ends, saved safely.
SaveResult saveHandlingFile(const std::string& path, const HandlingSet& set);
