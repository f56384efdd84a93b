// atomic_file.cpp (Windows) - the atomic file on Windows.
//
// Every step on the new file (create, write, attributes, move, delete) goes
// through the Win32 file calls with the same path, so a file that could be
// created can also be removed.
//
// [SECTION] Small helpers
// [SECTION] The file and its new twin
// [SECTION] Writing in place
// [SECTION] The save
#include "atomic_file.h"

#include <windows.h>

#include "file_status.h"

#include <chrono>
#include <random>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Small helpers
// ---------------------------------------------------------------------------

// The system's words for GetLastError's code, without the trailing line end
// and full stop.
std::string words(DWORD error) {
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.' ||
                          text[length - 1] == ' ')) {
        --length;
    }
    if (length == 0) return "Windows error " + std::to_string(error);
    return std::string(text, length);
}

// Our own code for a folder where the file should be: Windows words it
// only as "Access is denied".
constexpr DWORD kIsAFolder = 0xFFFFFFFFu;

// Another program has the file open without sharing it, or has locked a part.
bool inUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

SaveResult failure(SaveResult result, SaveStatus status, Refuser refuser, DWORD error) {
    result.status = status;
    result.refuser = inUse(error) ? Refuser::FileInUse : refuser;
    // Said as the reader and the POSIX half say them.
    result.reason = error == kIsAFolder            ? "is a folder"
                    : error == ERROR_ACCESS_DENIED ? "Permission denied"
                                                   : words(error);
    result.systemError = error == kIsAFolder ? static_cast<int>(ERROR_ACCESS_DENIED) : static_cast<int>(error);
    return result;
}

// A file handle closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // 0, or the error of closing.
    DWORD close() {
        if (!valid()) return 0;
        BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : GetLastError();
    }

private:
    HANDLE handle_;
};

// Writes all of `bytes`; false on the first failure (GetLastError says why).
bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() < (DWORD{1} << 30) ? static_cast<DWORD>(bytes.size()) : (DWORD{1} << 30);
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// The whole content of `file`, read from its start; false on failure.
bool readAll(HANDLE file, std::string& bytes) {
    bytes.clear();
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        return false;
    }
    char chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) return false;
        if (got == 0) return true;
        bytes.append(chunk, got);
    }
}

unsigned long long randomNumber() {
    static std::mt19937_64 generator([] {
        std::random_device device;
        auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<unsigned long long>(device()) << 32) ^ device() ^ now ^ GetCurrentProcessId();
    }());
    return generator();
}

// ---------------------------------------------------------------------------
// [SECTION] The file and its new twin
// ---------------------------------------------------------------------------

// The attributes a saved file carries over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The file to be replaced, as it was found before the save.
struct Existing {
    bool exists = false;
    DWORD attributes = 0;
};

// 0 when the existing `path` opens for writing (it is not truncated) or
// does not exist yet; otherwise the system's error.
DWORD examine(const std::string& path, Existing& found) {
    found.attributes = GetFileAttributesA(path.c_str());
    found.exists = found.attributes != INVALID_FILE_ATTRIBUTES;
    if (!found.exists) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    if (found.attributes & FILE_ATTRIBUTE_DIRECTORY) return kIsAFolder;
    if (found.attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    // Shared for everything, so only a program that shares nothing stops it.
    Handle probe(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.valid() ? 0 : GetLastError();
}

// A new file beside `path` under a name no longer than its own; an invalid
// handle (GetLastError says why) when none can be made.
HANDLE createTemporary(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = atomic_file_detail::temporaryNameFor(path, randomNumber());
        HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Removes the temporary file; one that stays is named in the result.
void removeTemporary(const std::string& temporary, SaveResult& result) {
    if (!DeleteFileA(temporary.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) result.leftover = temporary;
}

// Writes the bytes, flushes them to the disk and closes the file; 0 or the
// first error.
DWORD fillAndClose(Handle& file, std::string_view bytes) {
    DWORD error = 0;
    if (!writeAll(file.get(), bytes) || !FlushFileBuffers(file.get())) error = GetLastError();
    DWORD closed = file.close();
    return error != 0 ? error : closed;
}

// ---------------------------------------------------------------------------
// [SECTION] Writing in place
// ---------------------------------------------------------------------------

// Writes `bytes` over the whole file from its start, cuts it to their
// length, flushes it and reads it back; 0 or the first error.
DWORD overwrite(HANDLE file, std::string_view bytes) {
    if ((SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) ||
        !writeAll(file, bytes) || !SetEndOfFile(file) || !FlushFileBuffers(file)) {
        return GetLastError();
    }
    std::string back;
    if (!readAll(file, back)) return GetLastError();
    return back == bytes ? 0 : ERROR_WRITE_FAULT;
}

// Puts `old` in the side file `side`, whole and flushed, before the file is
// overwritten: written under a temporary name and then moved, so the side
// file, once it is there, always holds all of the old bytes. 0 or the error.
DWORD keepOldBytes(const std::string& side, std::string_view old) {
    std::string temporary;
    Handle file(createTemporary(side, temporary));
    if (!file.valid()) return GetLastError();
    DWORD error = fillAndClose(file, old);
    if (error == 0 && !MoveFileExA(temporary.c_str(), side.c_str(), MOVEFILE_WRITE_THROUGH)) error = GetLastError();
    if (error != 0) DeleteFileA(temporary.c_str());
    return error;
}

// The save when no new file can take the old one's place: the old bytes
// are read into memory and, where the folder lets us, kept in the side file
// beside the file (atomic_file.h); then the new ones are written over it,
// flushed and read back, and the old ones go back if any of that fails. The
// side file goes once the file is whole, new or old. `folderRefusal` is the
// folder's error, given when the file can't be opened to be written in
// place either (0: the file's own error is given).
SaveResult writeInPlace(const std::string& path, std::string_view bytes, SaveResult result, DWORD folderRefusal,
                        InPlaceReason why) {
    result.inPlace = true;
    result.inPlaceReason = why;
    Handle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        DWORD error = GetLastError();
        if (folderRefusal != 0) return failure(result, SaveStatus::CannotOpen, Refuser::Folder, folderRefusal);
        return failure(result, SaveStatus::CannotOpen, Refuser::File, error);
    }
    std::string old;
    if (!readAll(file.get(), old)) return failure(result, SaveStatus::CannotOpen, Refuser::File, GetLastError());
    const std::string side = beforeSavePath(path);
    result.oldCopyKept = keepOldBytes(side, old) == 0;
    DWORD error = overwrite(file.get(), bytes);
    SaveStatus status = SaveStatus::Saved;
    if (error != 0) status = overwrite(file.get(), old) == 0 ? SaveStatus::WriteFailed : SaveStatus::RestoreFailed;
    file.close();
    // The file is whole, new or old: the copy goes. When the old bytes could
    // not be put back, it stays and is named.
    if (result.oldCopyKept && status == SaveStatus::RestoreFailed) {
        result.sideFile = side;
    } else if (result.oldCopyKept && !DeleteFileA(side.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        result.sideFile = side;
        result.warning = "The copy of its old contents " + side + " could not be removed (" + words(GetLastError()) +
                         ").";
    }
    if (status != SaveStatus::Saved) return failure(result, status, Refuser::None, error);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The save
// ---------------------------------------------------------------------------

SaveResult saveFileSafely(const std::string& path, std::string_view bytes, const SaveOptions& options) {
    SaveResult result;
    result.path = path;
    Existing old;
    if (DWORD error = examine(path, old); error != 0) {
        const bool readOnly = old.exists && (old.attributes & FILE_ATTRIBUTE_READONLY) && error == ERROR_ACCESS_DENIED;
        return failure(result, SaveStatus::CannotOpen, readOnly ? Refuser::ReadOnlyFile : Refuser::File, error);
    }
    if (old.exists && !options.replace) {
        result.status = SaveStatus::AlreadyExists;
        return result;
    }
    // The copy an interrupted save left holds what may be the only whole
    // version of the file: nothing is written until a person has looked.
    if (GetFileAttributesA(beforeSavePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        result.status = SaveStatus::CannotOpen;
        result.refuser = Refuser::InterruptedSave;
        result.sideFile = beforeSavePath(path);
        return result;
    }
    // Every name of a file with several (hard links) must see the new bytes.
    if (old.exists && pathStatus(path).links > 1) {
        return writeInPlace(path, bytes, result, 0, InPlaceReason::HardLinks);
    }

    std::string temporary;
    Handle file(createTemporary(path, temporary));
    if (!file.valid()) {
        DWORD error = GetLastError();
        if (old.exists && error == ERROR_ACCESS_DENIED) {
            return writeInPlace(path, bytes, result, error, InPlaceReason::FolderRefusesNewFiles);
        }
        return failure(result, SaveStatus::CannotOpen, Refuser::Folder, error);
    }
    DWORD error = fillAndClose(file, bytes);
    const DWORD attributes = old.exists ? old.attributes & kKeptAttributes : 0;
    if (error == 0 && attributes != 0 && !SetFileAttributesA(temporary.c_str(), attributes)) error = GetLastError();
    if (error != 0) {
        removeTemporary(temporary, result);
        return failure(result, SaveStatus::WriteFailed, Refuser::None, error);
    }
    DWORD flags = MOVEFILE_WRITE_THROUGH | (options.replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExA(temporary.c_str(), path.c_str(), flags)) {
        error = GetLastError();
        removeTemporary(temporary, result);
        if (!options.replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
            result.status = SaveStatus::AlreadyExists;
            return result;
        }
        return failure(result, SaveStatus::ReplaceFailed, Refuser::None, error);
    }
    return result;
}

namespace {

// The volume and index of the file at `path` (a link's target); false when
// it can't be opened to ask.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

bool isSameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    if (!fileIdentity(first, a) || !fileIdentity(second, b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}
