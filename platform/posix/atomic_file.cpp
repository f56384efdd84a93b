// atomic_file.cpp (POSIX) - the atomic file on Linux and other POSIX systems.
//
// [SECTION] Small helpers
// [SECTION] The file and its new twin
// [SECTION] Writing in place
// [SECTION] The save
#include "atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace {

using atomic_file_detail::folderOf;

// ---------------------------------------------------------------------------
// [SECTION] Small helpers
// ---------------------------------------------------------------------------

std::string words(int error) {
    return std::strerror(error);
}

SaveResult failure(SaveResult result, SaveStatus status, Refuser refuser, int error) {
    result.status = status;
    result.refuser = refuser;
    result.reason = words(error);
    result.systemError = error;
    return result;
}

// A descriptor closed when it goes out of scope; close() says whether the
// last step of writing succeeded.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // 0, or the error of closing.
    int close() {
        if (fd_ < 0) return 0;
        int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Writes all of `bytes`, going on after a short write or an interrupted
// call; false on the first real failure (errno says why).
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t chunk = bytes.size() < (std::size_t{1} << 30) ? bytes.size() : (std::size_t{1} << 30);
        ssize_t written = ::write(fd, bytes.data(), chunk);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The whole content of `fd`, read from its start; false with errno set.
bool readAll(int fd, std::string& bytes) {
    bytes.clear();
    if (::lseek(fd, 0, SEEK_SET) < 0) return false;
    char chunk[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

unsigned long long randomNumber() {
    static std::mt19937_64 generator([] {
        std::random_device device;
        auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<unsigned long long>(device()) << 32) ^ device() ^ now ^
               static_cast<unsigned long long>(::getpid());
    }());
    return generator();
}

// The permission bits a newly created file gets: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// ---------------------------------------------------------------------------
// [SECTION] The file and its new twin
// ---------------------------------------------------------------------------

constexpr int kMaxLinkDepth = 40;

// `path` with every symbolic link at its end followed, also a link whose
// target does not exist yet, so the new file replaces the target and the
// link stays a link. A loop of links is left to the later steps to report.
std::string followLinks(std::string path) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : folderOf(path) + target;
    }
    return path;
}

// The file to be replaced, as it was found before the save.
struct Existing {
    bool exists = false;
    struct stat info {};
};

// 0 when the existing `target` opens for writing (it is not truncated) or
// does not exist yet; otherwise the system's error.
int examine(const std::string& target, Existing& found) {
    found.exists = ::stat(target.c_str(), &found.info) == 0;
    if (!found.exists) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(found.info.st_mode)) return EISDIR;
    // O_NONBLOCK: a FIFO without a reader is refused instead of waiting.
    Descriptor probe(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return probe.valid() ? 0 : errno;
}

// A new file beside `target` under a name no longer than its own; -1 with
// errno when none can be made.
int createTemporary(const std::string& target, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = atomic_file_detail::temporaryNameFor(target, randomNumber());
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporary file; one that stays is named in the result.
void removeTemporary(const std::string& temporary, SaveResult& result) {
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) result.leftover = temporary;
}

// Gives the new file the old one's owner and group, changing only what
// differs: a saver in the file's group may set the group, only a privileged
// one may set another owner. 0 or the error that stood in the way.
int takeOwnerAndGroup(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return errno;
    uid_t owner = now.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
    gid_t group = now.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
    if (owner == static_cast<uid_t>(-1) && group == static_cast<gid_t>(-1)) return 0;
    return ::fchown(fd, owner, group) == 0 ? 0 : errno;
}

// Writes the bytes and the mode, flushes them to the disk and closes the
// file; 0 or the first error. The mode comes after the owner, whose change
// may clear set-id bits.
int fillAndClose(Descriptor& file, std::string_view bytes, mode_t mode) {
    int error = 0;
    if (!writeAll(file.get(), bytes) || ::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0) error = errno;
    int closed = file.close();
    return error != 0 ? error : closed;
}

// Puts the new file at `target`: with `replace` by rename(); without, by
// link(), which refuses an existing target atomically (renameat2's
// RENAME_NOREPLACE where the file system has no hard links). 0 or the error.
int place(const std::string& temporary, const std::string& target, bool replace, bool& linked) {
    linked = false;
    if (replace) return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        linked = true;
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    return ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// Flushes the folder, so the new entry survives a power loss; "" or a
// warning for a person. A file system that can't flush folders has nothing
// to flush.
std::string syncFolder(const std::string& target) {
    std::string folder = folderOf(target);
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int error = !fd.valid() || ::fsync(fd.get()) != 0 ? errno : 0;
    if (error == 0 || error == EINVAL || error == EROFS || error == ENOTSUP) return "";
    return "The new file is in place, but its folder could not be flushed to the disk (" + words(error) +
           "): the change may not survive a power loss.";
}

// ---------------------------------------------------------------------------
// [SECTION] Writing in place
// ---------------------------------------------------------------------------

// Writes `bytes` over the whole file from its start, cuts it to their
// length, flushes it and reads it back; 0 or the first error (EIO when what
// is read back differs).
int overwrite(int fd, std::string_view bytes) {
    if (::lseek(fd, 0, SEEK_SET) < 0 || !writeAll(fd, bytes) ||
        ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0) {
        return errno;
    }
    std::string back;
    if (!readAll(fd, back)) return errno;
    return back == bytes ? 0 : EIO;
}

// The save when no new file can take the old one's place: the old bytes
// stay in memory until the new ones are on the disk and read back, and go
// back if anything fails. `folderRefusal`, when not 0, is the folder's
// refusal of new files: the reason given when the file can't be opened to
// be written in place either.
SaveResult writeInPlace(const std::string& target, std::string_view bytes, SaveResult result, int folderRefusal) {
    result.inPlace = true;
    Descriptor file(::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    std::string old;
    if (!file.valid() && folderRefusal != 0) {
        return failure(result, SaveStatus::CannotOpen, Refuser::Folder, folderRefusal);
    }
    if (!file.valid()) return failure(result, SaveStatus::CannotOpen, Refuser::File, errno);
    if (!readAll(file.get(), old)) return failure(result, SaveStatus::CannotOpen, Refuser::File, errno);

    int error = overwrite(file.get(), bytes);
    if (error == 0) {
        file.close();  // all is on the disk and was read back
        if (!result.leftover.empty()) {
            result.warning = "A temporary file " + result.leftover + " could not be removed.";
        }
        return result;
    }
    SaveStatus status = overwrite(file.get(), old) == 0 ? SaveStatus::WriteFailed : SaveStatus::RestoreFailed;
    return failure(result, status, Refuser::None, error);
}

// The folder refuses new files to this user, though the file itself may
// still be written.
bool folderRefuses(int error) {
    return error == EACCES || error == EPERM;
}

// Whether `path`, every link followed by the system itself (also the
// /proc/self/fd links behind /dev/stdout, which name no real file), is a
// device, a FIFO or a socket: something to write to, never to replace. 0,
// or the system's error when `path` can't be looked at (a missing file is
// no error: it is no stream).
int examineStream(const std::string& path, bool& stream) {
    struct stat info {};
    stream = false;
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    stream = !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
    return 0;
}

// The bytes written to a stream as they are: there is no old content to
// keep and no file to put in its place.
SaveResult writeToStream(const std::string& path, std::string_view bytes, SaveResult result) {
    Descriptor stream(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!stream.valid()) return failure(result, SaveStatus::CannotOpen, Refuser::File, errno);
    int error = writeAll(stream.get(), bytes) ? 0 : errno;
    int closed = stream.close();
    if (error == 0) error = closed;
    return error == 0 ? result : failure(result, SaveStatus::WriteFailed, Refuser::None, error);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The save
// ---------------------------------------------------------------------------

SaveResult saveFileSafely(const std::string& path, std::string_view bytes, const SaveOptions& options) {
    SaveResult result;
    result.path = path;
    // Not replacing, any entry of that name counts, a dangling link too.
    struct stat entry {};
    if (!options.replace && ::lstat(path.c_str(), &entry) == 0) {
        result.status = SaveStatus::AlreadyExists;
        return result;
    }
    // A save to /dev/stdout or a FIFO writes to it; renaming a new file over
    // a device would take the device's place.
    if (options.replace) {
        bool stream = false;
        if (int error = examineStream(path, stream); error != 0) {
            return failure(result, SaveStatus::CannotOpen, Refuser::File, error);
        }
        if (stream) return writeToStream(path, bytes, result);
    }
    const std::string target = options.replace ? followLinks(path) : path;
    Existing old;
    if (int error = examine(target, old); error != 0) {
        return failure(result, SaveStatus::CannotOpen, Refuser::File, error);
    }
    if (old.exists && !options.replace) {
        result.status = SaveStatus::AlreadyExists;
        return result;
    }
    const mode_t mode = options.mode >= 0 ? static_cast<mode_t>(options.mode)
                        : old.exists      ? old.info.st_mode & 07777
                                          : newFileMode();

    std::string temporary;
    Descriptor file(createTemporary(target, temporary));
    if (!file.valid()) {
        int error = errno;
        if (old.exists && folderRefuses(error)) return writeInPlace(target, bytes, result, error);
        // A folder that isn't there refuses nothing: the path can't be opened.
        bool noFolder = error == ENOENT || error == ENOTDIR;
        return failure(result, SaveStatus::CannotOpen, noFolder ? Refuser::File : Refuser::Folder, error);
    }
    if (old.exists) {
        // Owner and group that can't be given to a new file are kept by
        // writing the file itself.
        if (takeOwnerAndGroup(file.get(), old.info) != 0) {
            file.close();
            removeTemporary(temporary, result);
            return writeInPlace(target, bytes, result, 0);
        }
    }
    if (int error = fillAndClose(file, bytes, mode); error != 0) {
        removeTemporary(temporary, result);
        return failure(result, SaveStatus::WriteFailed, Refuser::None, error);
    }
    bool linked = false;
    if (int error = place(temporary, target, options.replace, linked); error != 0) {
        removeTemporary(temporary, result);
        if (error == EEXIST && !options.replace) {
            result.status = SaveStatus::AlreadyExists;
            return result;
        }
        return failure(result, SaveStatus::ReplaceFailed, Refuser::None, error);
    }
    result.warning = syncFolder(target);
    if (linked) {
        // The file is in place under both names; the temporary one goes.
        removeTemporary(temporary, result);
        if (!result.leftover.empty()) {
            result.warning += (result.warning.empty() ? "" : " ") + std::string("A temporary file ") +
                              result.leftover + " could not be removed.";
        }
    }
    return result;
}
