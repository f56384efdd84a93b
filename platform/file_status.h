// file_status.h - what stands at a path, asked the one way the program opens
// files: on Windows through the ANSI calls (the path's bytes in the ANSI
// code page, as fopen and CreateFileA read them), elsewhere through stat().
// A second conversion of the name (a narrow std::filesystem::path on
// Windows takes bytes 0x80 to 0x9F for other letters) would look at another
// file than the one opened, so nothing asks the file system any other way.
//
// This header names no system type: the handling library and the tools use
// it as standard C++. platform/posix/file_status.cpp and
// platform/windows/file_status.cpp do the work.
#pragma once

#include <cstdint>
#include <string>

enum class PathKind {
    Missing,  // nothing at the path (nor at a symbolic link's target)
    File,     // a regular file
    Folder,   // a folder
    Other,    // a device, a pipe, ...
    Unknown,  // the system could not tell: `reason` says why
};

struct PathStatus {
    PathKind kind = PathKind::Missing;
    std::uintmax_t size = 0;      // bytes, for a file
    long long modified = 0;       // the file system's modification time, in its own ticks
    unsigned long links = 0;      // names the file has (hard links); 0 when not known
    bool readOnly = false;        // marked read-only (Windows' attribute; elsewhere: no write bit at all)
    int systemError = 0;          // errno, or GetLastError() on Windows, for Unknown
    std::string reason;           // the system's words, for Unknown

    bool exists() const { return kind != PathKind::Missing && kind != PathKind::Unknown; }
};

// What stands at `path` now; a symbolic link is followed. A missing folder
// on the way is Missing, as a missing file is.
PathStatus pathStatus(const std::string& path);
