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

}  // namespace

BOOL CopyFileA(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists) {
    if (!existingFile || !newFile) return FALSE;
    std::string bytes;
    mode_t mode = 0;
    if (!readSource(hostFilePath(existingFile), bytes, mode)) return FALSE;
    SaveOptions options;
    options.replace = !failIfExists;
    options.mode = static_cast<int>(mode);
    return saveFileSafely(hostFilePath(newFile), bytes, options).ok() ? TRUE : FALSE;
}
