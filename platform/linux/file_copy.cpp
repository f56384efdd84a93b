// file_copy.cpp - CopyFileA.
//
// The copy is written completely under a temporary name in the target's
// folder, flushed, and only then put in place, so the target is either
// absent, as it was, or the whole copy; a failure at any step removes the
// temporary file. With fail-if-exists the copy is put in place with link(),
// which refuses an existing target atomically, so a file that appears while
// copying is not overwritten either.
#include "windows_api.h"

#include "posix_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

namespace {

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

using tarvek::layer::writeAll;

// Copies every byte from `from` to `to`.
bool copyBytes(int from, int to) {
    std::array<char, 65536> chunk{};
    for (;;) {
        ssize_t got = ::read(from, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeAll(to, std::string_view(chunk.data(), static_cast<std::size_t>(got))))
            return false;
    }
}

// The folder part of a '/' path, "." when it has none.
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file of a copy; removed unless it was put in place.
class TemporaryCopy {
public:
    explicit TemporaryCopy(const std::string& target) {
        std::string pattern = folderOf(target) + "/.tarvek-copy.XXXXXX";
        fd_ = ::mkstemp(pattern.data());
        if (fd_ >= 0) path_ = pattern;
    }
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;
    ~TemporaryCopy() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    // Fills the file from `source`, gives it the source's permission bits,
    // flushes and closes it.
    bool fillFrom(int source, mode_t mode) {
        bool ok = fd_ >= 0 && copyBytes(source, fd_) && ::fchmod(fd_, mode & 07777) == 0 &&
                  ::fsync(fd_) == 0;
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 && ok;
    }

    // Puts the copy in place; with `replace` false an existing target stays
    // and the call fails. The temporary name is gone afterwards either way.
    bool placeAt(const std::string& target, bool replace) {
        if (replace) {
            if (::rename(path_.c_str(), target.c_str()) != 0) return false;
            path_.clear();
            return true;
        }
        bool placed = ::link(path_.c_str(), target.c_str()) == 0 ||
                      (linksUnsupported(errno) && renameWithoutReplacing(target));
        return placed;  // the destructor unlinks the temporary name
    }

private:
    // Some file systems (FAT, some network mounts) have no hard links; they
    // can still rename without replacing.
    static bool linksUnsupported(int error) {
        return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
    }
    bool renameWithoutReplacing(const std::string& target) {
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
            return false;
        path_.clear();
        return true;
    }

    int fd_ = -1;
    std::string path_;
};

}  // namespace

BOOL CopyFileA(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists) {
    if (!existingFile || !newFile) return FALSE;
    const std::string source = hostFilePath(existingFile);
    const std::string target = hostFilePath(newFile);

    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!input.valid() || ::fstat(input.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FALSE;
    // Refused early so no temporary file is even made; link() below still
    // guards against a target that appears meanwhile.
    if (failIfExists && ::access(target.c_str(), F_OK) == 0) return FALSE;

    TemporaryCopy copy(target);
    if (!copy.fillFrom(input.get(), info.st_mode)) return FALSE;
    return copy.placeAt(target, !failIfExists) ? TRUE : FALSE;
}
