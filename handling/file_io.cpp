#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "writer.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// [SECTION] Reading
// [SECTION] Saving: steps shared by every system
// [SECTION] Saving: POSIX
// [SECTION] Saving: Windows

namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Reading
// ---------------------------------------------------------------------------

void reserveFileSize(const std::string& path, std::string& bytes) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size < bytes.max_size()) bytes.reserve(static_cast<std::size_t>(size));
}

bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = systemReason(errno);
        return false;
    }
    bytes.clear();
    reserveFileSize(path, bytes);
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) reason = systemReason(error);
    return !failed;
}

std::string toCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        out.append(text.data() + start, end - start);
        out += "\r\n";
        start = end + 1;
    }
    out.append(text.data() + start, text.size() - start);
    return out;
}

std::string SaveResult::describe() const {
    switch (status) {
    case SaveStatus::Saved:
        return "The file was saved.";
    case SaveStatus::CannotOpen:
        return "The file was not saved: it cannot be opened for writing: " + reason + ". Nothing was changed.";
    case SaveStatus::WriteFailed:
        return "The file was not saved: writing failed: " + reason + ". The old file is unchanged.";
    case SaveStatus::ReplaceFailed:
        return "The file was not saved: the new file could not replace the old one: " + reason +
               ". The old file is unchanged.";
    }
    return "The file was not saved: " + reason + ".";
}

SaveResult saveHandlingFile(const std::string& path, const HandlingSet& set) {
    return saveFileSafely(path, handlingFileBytes(set));
}

// ---------------------------------------------------------------------------
// [SECTION] Saving: steps shared by every system
// ---------------------------------------------------------------------------

namespace {

SaveResult failure(SaveStatus status, std::string reason) {
    return SaveResult{status, std::move(reason)};
}

// The folder part of `path` with its trailing separator ("" for a bare
// name), so a file made there sits beside the target.
std::string folderOf(const std::string& path) {
#ifdef _WIN32
    std::size_t slash = path.find_last_of("\\/:");
#else
    std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    return path.substr(folderOf(path).size());
}

}  // namespace

#ifndef _WIN32
// ---------------------------------------------------------------------------
// [SECTION] Saving: POSIX
// ---------------------------------------------------------------------------

namespace {

constexpr int kMaxLinkDepth = 40;

// `path` with every symbolic link at its end followed, also a link whose
// target does not exist yet, so the new file replaces the target and the
// link stays a link. A loop of links is left to the later steps to report.
std::string followLinks(std::string path) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : folderOf(path) + target;
    }
    return path;
}

// The existing target opens for writing (without truncating it), or it does
// not exist yet. Returns 0 or the system's error.
int checkWritable(const std::string& target, bool& exists, mode_t& mode) {
    struct stat info {};
    exists = stat(target.c_str(), &info) == 0;
    if (!exists) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // O_NONBLOCK: a FIFO without a reader is refused instead of waiting.
    int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    mode = info.st_mode & 07777;
    return 0;
}

// The permission bits a newly created file gets: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t chunk = bytes.size() < (std::size_t{1} << 30) ? bytes.size() : (std::size_t{1} << 30);
        ssize_t written = write(fd, bytes.data(), chunk);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the replacement durable: the folder entry written by rename.
void syncFolder(const std::string& target) {
    std::string folder = folderOf(target);
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Writes the new file's bytes and mode, flushed to the disk and closed;
// 0 or the system's error. The descriptor is closed in every case.
int fillNewFile(int fd, std::string_view bytes, mode_t mode, const struct stat* old) {
    // Keep the owner where the system allows it; a user who cannot give the
    // file away keeps it as their own, which is no reason to fail. Before
    // fchmod, since a change of owner may clear set-id bits.
    if (old != nullptr) {
        int ownerKept = fchown(fd, old->st_uid, old->st_gid);
        (void)ownerKept;
    }
    int error = 0;
    if (!writeAll(fd, bytes) || fchmod(fd, mode) != 0 || fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace

SaveResult saveFileSafely(const std::string& path, std::string_view bytes) {
    const std::string target = followLinks(path);
    bool exists = false;
    mode_t mode = 0;
    if (int error = checkWritable(target, exists, mode); error != 0) {
        return failure(SaveStatus::CannotOpen, systemReason(error));
    }
    struct stat old {};
    if (exists && stat(target.c_str(), &old) != 0) return failure(SaveStatus::CannotOpen, systemReason(errno));
    if (!exists) mode = newFileMode();

    std::string temporary = folderOf(target) + "." + nameOf(target) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return failure(SaveStatus::CannotOpen, systemReason(errno));

    if (int error = fillNewFile(fd, bytes, mode, exists ? &old : nullptr); error != 0) {
        unlink(temporary.c_str());
        return failure(SaveStatus::WriteFailed, systemReason(error));
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        return failure(SaveStatus::ReplaceFailed, systemReason(error));
    }
    syncFolder(target);
    return {};
}

#else
// ---------------------------------------------------------------------------
// [SECTION] Saving: Windows
// ---------------------------------------------------------------------------

namespace {

// The system's words for GetLastError's code, without the trailing line end.
std::string windowsReason(DWORD error) {
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) return "Windows error " + std::to_string(error);
    return std::string(text, length);
}

// The existing target opens for writing (without truncating it), or it does
// not exist yet. Returns 0 or the C library's error.
int checkWritable(const std::string& target) {
    int fd = _open(target.c_str(), _O_WRONLY | _O_BINARY);
    if (fd >= 0) {
        _close(fd);
        return 0;
    }
    return errno == ENOENT && GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
                   GetLastError() == ERROR_FILE_NOT_FOUND
               ? 0
               : errno;
}

// A new, unique file beside the target; -1 with errno when none can be made.
int createTemporary(const std::string& target, std::string& temporary) {
    std::string stem = folderOf(target) + "~" + nameOf(target) + ".";
    unsigned seed = static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(GetCurrentProcessId());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string((seed + attempt * 7919u) % 1000000u) + ".tmp";
        int fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        unsigned chunk = bytes.size() < (1u << 30) ? static_cast<unsigned>(bytes.size()) : (1u << 30);
        int written = _write(fd, bytes.data(), chunk);
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

SaveResult saveFileSafely(const std::string& path, std::string_view bytes) {
    if (int error = checkWritable(path); error != 0) return failure(SaveStatus::CannotOpen, systemReason(error));

    std::string temporary;
    int fd = createTemporary(path, temporary);
    if (fd < 0) return failure(SaveStatus::CannotOpen, systemReason(errno));
    int error = 0;
    if (!writeAll(fd, bytes) || _commit(fd) != 0) error = errno;
    if (_close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        _unlink(temporary.c_str());
        return failure(SaveStatus::WriteFailed, systemReason(error));
    }
    if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::string reason = windowsReason(GetLastError());
        _unlink(temporary.c_str());
        return failure(SaveStatus::ReplaceFailed, reason);
    }
    return {};
}
#endif
