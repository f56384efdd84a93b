// file_copy.cpp - CopyFileA.
//
// The copy is written by the atomic file (atomic_file.h), so the target is
// either absent, as it was, or the whole copy. With fail-if-exists it is
// put in place only if no file of that name exists at that moment, so a
// file that appears while copying is not overwritten either.
#include "windows_api.h"

#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Reads the whole regular file at `path`, and its permission bits; false
// for anything else or on a read error.
bool readSource(const std::string& path, std::string& bytes, mode_t& mode) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    mode = info.st_mode & 07777;
    std::array<char, 65536> chunk{};
    while (ok) {
        ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

// The calling thread's last error (there is one thread).
DWORD lastError = 0;

BOOL failWith(LONG error) {
    lastError = static_cast<DWORD>(error);
    return FALSE;
}

// The Windows error code of a failed read of the source.
LONG readError(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    default: return ERROR_READ_FAULT;
    }
}

// The Windows error code of a failed save of the copy. The save gives the
// system's words; they are compared with the words of the errors that have
// their own Windows code.
LONG saveError(const SaveResult& result) {
    const auto is = [&](int error) { return result.reason == std::strerror(error); };
    if (result.status == SaveStatus::AlreadyExists) return ERROR_FILE_EXISTS;
    if (is(ENOENT) || is(ENOTDIR)) return ERROR_PATH_NOT_FOUND;
    if (is(ENOSPC) || is(EDQUOT)) return ERROR_DISK_FULL;
    if (is(EROFS)) return ERROR_WRITE_PROTECT;
    if (result.status == SaveStatus::CannotOpen) return ERROR_ACCESS_DENIED;
    return ERROR_WRITE_FAULT;
}

}  // namespace

BOOL CopyFileA(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists) {
    if (!existingFile || !newFile) return failWith(ERROR_INVALID_PARAMETER);
    std::string bytes;
    mode_t mode = 0;
    errno = 0;
    if (!readSource(hostFilePath(existingFile), bytes, mode)) return failWith(readError(errno));
    SaveOptions options;
    options.replace = !failIfExists;
    options.mode = static_cast<int>(mode);
    const SaveResult result = saveFileSafely(hostFilePath(newFile), bytes, options);
    return result.ok() ? TRUE : failWith(saveError(result));
}

DWORD GetLastError() { return lastError; }
