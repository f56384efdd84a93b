// file_io.h - the handling file on disk: reading its bytes and saving it
// without ever leaving a half-written file (the atomic file does the
// system's part of the save). The one place that joins the handling library,
// which works on bytes in memory, to the system's files: the reader and the
// writer know no path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "atomic_file.h"
#include "handling_records.h"
#include "load_account.h"

// Reserves room in `bytes` for the file at `path` when its size is known (a
// regular file), so reading a large file does not regrow the string.
void reserveFileSize(const std::string& path, std::string& bytes);

// How reading a file went.
enum class ReadStatus {
    Read,          // every byte was read
    Missing,       // nothing at the path
    IsFolder,      // the path names a folder
    NoPermission,  // it can't be opened for reading (on Windows also: another
                   // program holds it open without sharing)
    OpenFailed,    // it can't be opened for another reason
    StoppedEarly,  // a read error part way: the bytes before it were read
};

struct FileRead {
    ReadStatus status = ReadStatus::Read;
    std::string reason;  // the system's words ("is a folder" for a folder), "" when read
    // The file was opened: its bytes, or those before a read error, are there.
    bool opened() const { return status == ReadStatus::Read || status == ReadStatus::StoppedEarly; }
    bool whole() const { return status == ReadStatus::Read; }
    // The reason for a person: "No such file or directory", "is a folder",
    // "reading stopped part way: Input/output error".
    std::string describe() const;
};

// Opens the file at `path` for reading, as readFileContent does: nullptr,
// with `read` saying why, when it can't be. The caller closes it.
std::FILE* openFileForReading(const std::string& path, FileRead& read);

// A read of an open file that failed part way, as readFileContent says it.
FileRead readStoppedEarly(int error);

// Every read of a file's bytes goes through here. Reads the whole file into
// `bytes`; on a read error part way `bytes` keeps what came before it.
FileRead readFileContent(const std::string& path, std::string& bytes);

// readFileContent for callers that need the whole file or nothing: false,
// with `reason` set to describe(), unless every byte was read.
bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason);

// What a file was when it was read, to tell later whether something else
// has written it since.
struct FileStamp {
    bool exists = false;
    std::string unknown;      // why the file system could not say what stood there; "" when it could
    std::uintmax_t size = 0;
    long long modified = 0;   // the file system's modification time, in its own ticks
    std::uint64_t hash = 0;   // of the bytes read
};

// The stamp of the file at `path` whose bytes were just read as `bytes`.
FileStamp stampOfFile(const std::string& path, std::string_view bytes);

// Whether the file at `path` is still what a stamp recorded.
struct FileChange {
    enum Result {
        Unchanged,  // the same size, time and bytes, or the file has gone or a
                    // folder stands there (nothing of it could be replaced)
        Changed,    // it exists now and its size, time or bytes differ, or it
                    // did not exist then
        Unknown,    // it could not be asked or read, now or when stamped: `reason` says why
    };
    Result result = Unchanged;
    std::string reason;  // the system's words, for Unknown
};

// Compares the file at `path` now with `stamp`. A failure to ask or to read
// is never taken for "unchanged".
FileChange fileChangeSince(const std::string& path, const FileStamp& stamp);

// The side file (beforeSavePath) that a save written in place and stopped
// part way left beside `path`: it holds the file as it was before that
// save. "" when none stands there.
std::string interruptedSaveCopy(const std::string& path);

// handlingFileText of the set, with CR LF line ends, saved with
// saveFileSafely (atomic_file.h, which describes the save and its result).
// With `written`, a good save also stamps the file as it was just written
// (its size and time as it stands, the hash of the bytes written), at once:
// a change another program makes after that is told at the next check.
SaveResult saveHandlingFile(const std::string& path, const HandlingSet& set, FileStamp* written = nullptr);

// ---------------------------------------------------------------------------
// Handling files: the reader and the load account over a file's bytes.
// ---------------------------------------------------------------------------

// Opens `path` and reads it into `set`; false, with `set` unchanged, when it
// cannot be opened. A read error part way keeps what was read, and the
// result is true. loadHandlingFile also says how it went.
bool readHandlingFile(const std::string& path, HandlingSet& set);

// One load of a handling file from disk: how the read went, what it leaves
// out, and what the file was, so a later Save can tell whether something
// else has written it since.
struct HandlingLoad {
    FileRead read;        // opened() false: `set` was not touched
    LoadAccount account;  // of the bytes read
    FileStamp stamp;      // of the file as read; exists false when not opened
};

// readHandlingFile with the account: the records of every acceptable line
// are appended to `set`; after a read error part way, those read before it.
HandlingLoad loadHandlingFile(const std::string& path, HandlingSet& set);
