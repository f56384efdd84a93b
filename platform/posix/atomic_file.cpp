// atomic_file.cpp (POSIX) - the atomic file on Linux and other POSIX systems.
//
// [SECTION] Small helpers
// [SECTION] The file and its new twin
// [SECTION] Extended attributes
// [SECTION] Writing in place
// [SECTION] The save
#include "atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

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
    // Said as the reader says it, on every system.
    result.reason = error == EISDIR ? "is a folder" : words(error);
    result.systemError = error;
    return result;
}

std::string withWarning(const std::string& warning, const std::string& more) {
    return warning.empty() ? more : warning + " " + more;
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
// [SECTION] Extended attributes
// ---------------------------------------------------------------------------

#ifdef __linux__

// The names of the extended attributes of `target` (its access control
// lists among them); false with errno when they can't be listed. A file
// system without extended attributes has none.
bool attributeNames(const std::string& target, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        ssize_t size = ::listxattr(target.c_str(), nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        if (size == 0) return true;
        std::string list(static_cast<std::size_t>(size), '\0');
        ssize_t got = ::listxattr(target.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (got < 0) return false;
        for (std::size_t start = 0; start < static_cast<std::size_t>(got);) {
            std::size_t end = list.find('\0', start);
            if (end == std::string::npos) end = static_cast<std::size_t>(got);
            if (end > start) names.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return true;
    }
}

// The value of the attribute `name` of `target`; false with errno.
bool attributeValue(const std::string& target, const std::string& name, std::string& value) {
    for (;;) {
        ssize_t size = ::getxattr(target.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.assign(static_cast<std::size_t>(size), '\0');
        ssize_t got = size == 0 ? 0 : ::getxattr(target.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

constexpr const char* kAccessList = "system.posix_acl_access";

// Gives the new file `fd` the extended attributes and access control lists
// of `target`, and takes away an access list the new file got from its
// folder's default that the old file did not have. 0, or the error that
// stood in the way.
int copyAttributes(const std::string& target, int fd) {
    std::vector<std::string> names;
    if (!attributeNames(target, names)) return errno;
    std::string value;
    for (const std::string& name : names) {
        if (!attributeValue(target, name, value)) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return errno;
        }
        // A security module labels a new file itself; a label it won't let
        // us copy is its to give.
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && name.rfind("security.", 0) != 0)
            return errno;
    }
    if (std::find(names.begin(), names.end(), kAccessList) != names.end()) return 0;
    char probe = 0;
    if (::fgetxattr(fd, kAccessList, &probe, 0) < 0) return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
    return ::fremovexattr(fd, kAccessList) == 0 ? 0 : errno;
}

#else

int copyAttributes(const std::string&, int) { return 0; }

#endif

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

// Flushes the folder of `path`; 0 or the error (a file system that can't
// flush folders has nothing to flush).
int flushFolder(const std::string& path) {
    std::string folder = folderOf(path);
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int error = !fd.valid() || ::fsync(fd.get()) != 0 ? errno : 0;
    return error == EINVAL || error == EROFS || error == ENOTSUP ? 0 : error;
}

// Puts `old` in the side file `side`, whole and flushed, before the file is
// overwritten: written under a temporary name and then renamed, so the side
// file, once it is there, always holds all of the old bytes. 0 or the error.
int keepOldBytes(const std::string& side, std::string_view old) {
    std::string temporary;
    Descriptor file(createTemporary(side, temporary));
    if (!file.valid()) return errno;
    int error = writeAll(file.get(), old) && ::fsync(file.get()) == 0 ? 0 : errno;
    if (int closed = file.close(); error == 0) error = closed;
    if (error == 0 && ::rename(temporary.c_str(), side.c_str()) != 0) error = errno;
    if (error == 0) error = flushFolder(side);
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

// The save when no new file can take the old one's place: the old bytes
// are read into memory and, where the folder lets us, kept in the side file
// beside `path` (atomic_file.h); then the new ones are written over the
// file, flushed and read back, and the old ones go back if any of that
// fails. The side file goes once the file is whole, new or old.
// `folderRefusal`, when not 0, is the folder's refusal of new files: the
// reason given when the file can't be opened to be written in place either.
SaveResult writeInPlace(const std::string& path, const std::string& target, std::string_view bytes,
                        SaveResult result, int folderRefusal, InPlaceReason why) {
    result.inPlace = true;
    result.inPlaceReason = why;
    Descriptor file(::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    std::string old;
    if (!file.valid() && folderRefusal != 0) {
        return failure(result, SaveStatus::CannotOpen, Refuser::Folder, folderRefusal);
    }
    if (!file.valid()) return failure(result, SaveStatus::CannotOpen, Refuser::File, errno);
    if (!readAll(file.get(), old)) return failure(result, SaveStatus::CannotOpen, Refuser::File, errno);

    const std::string side = beforeSavePath(path);
    result.oldCopyKept = keepOldBytes(side, old) == 0;
    int error = overwrite(file.get(), bytes);
    SaveStatus status = SaveStatus::Saved;
    if (error != 0) {
        status = overwrite(file.get(), old) == 0 ? SaveStatus::WriteFailed : SaveStatus::RestoreFailed;
    } else {
        file.close();  // all is on the disk and was read back
    }
    // The file is whole, new or old: the copy goes. When the old bytes could
    // not be put back, it stays and is named.
    if (result.oldCopyKept && status == SaveStatus::RestoreFailed) {
        result.sideFile = side;
    } else if (result.oldCopyKept) {
        if (::unlink(side.c_str()) == 0 || errno == ENOENT) {
            flushFolder(side);
        } else {
            result.sideFile = side;
            result.warning = withWarning(result.warning, "The copy of its old contents " + side +
                                                             " could not be removed (" + words(errno) + ").");
        }
    }
    if (!result.leftover.empty()) {
        result.warning = withWarning(result.warning, "A temporary file " + result.leftover + " could not be removed.");
    }
    if (status != SaveStatus::Saved) return failure(result, status, Refuser::None, error);
    return result;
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
    // The copy an interrupted save left holds what may be the only whole
    // version of the file: nothing is written until a person has looked.
    if (options.replace) {
        if (::lstat(beforeSavePath(path).c_str(), &entry) == 0) {
            result.status = SaveStatus::CannotOpen;
            result.refuser = Refuser::InterruptedSave;
            result.sideFile = beforeSavePath(path);
            return result;
        }
        if (errno != ENOENT && errno != ENOTDIR) return failure(result, SaveStatus::CannotOpen, Refuser::File, errno);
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
        // A file nobody may write is marked read-only; the message says how
        // to clear that.
        const bool readOnly = old.exists && (error == EACCES || error == EPERM) &&
                              (old.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        return failure(result, SaveStatus::CannotOpen, readOnly ? Refuser::ReadOnlyFile : Refuser::File, error);
    }
    if (old.exists && !options.replace) {
        result.status = SaveStatus::AlreadyExists;
        return result;
    }
    // Every name of a file with several (hard links) must see the new bytes.
    if (old.exists && S_ISREG(old.info.st_mode) && old.info.st_nlink > 1) {
        return writeInPlace(path, target, bytes, result, 0, InPlaceReason::HardLinks);
    }
    const mode_t mode = options.mode >= 0 ? static_cast<mode_t>(options.mode)
                        : old.exists      ? old.info.st_mode & 07777
                                          : newFileMode();

    std::string temporary;
    Descriptor file(createTemporary(target, temporary));
    if (!file.valid()) {
        int error = errno;
        if (old.exists && folderRefuses(error)) {
            return writeInPlace(path, target, bytes, result, error, InPlaceReason::FolderRefusesNewFiles);
        }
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
            return writeInPlace(path, target, bytes, result, 0, InPlaceReason::OwnerNotKept);
        }
        // So are extended attributes and access lists that can't be copied.
        if (copyAttributes(target, file.get()) != 0) {
            file.close();
            removeTemporary(temporary, result);
            return writeInPlace(path, target, bytes, result, 0, InPlaceReason::AttributesNotCopied);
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

bool isSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
