// save_faults_test.cpp - the handling file survives every fault of a save.
//
// One table of faults. Each case sets up a game folder whose
// data/handling.cfg was loaded and makes one fault happen: a disk that
// fills up at a chosen byte, a read-only file or folder, the folder gone,
// links, a file replaced by another program, a file of another owner or
// group, or one system call of the save failing (fault_injector.c, loaded
// with LD_PRELOAD into the saving program, fails the Nth use of a call).
// Then it saves through the real save routine (save_probe, which prints the
// SaveResult), through the editor's Save (writeHandlingFile, with its
// message boxes answered by the layer's test hook; without injected calls,
// since it runs in a forked child) or through `tarvek-cfg normalize IN OUT`.
// Afterwards the whole scratch tree must be exactly as before, save for the
// one file a successful save writes: the old file byte for byte as it was
// or the whole new text (under every name of a hard-linked file), links
// still links, owner, group, extended attributes and access control lists
// kept, no temporary file left but the one a failure names, and a failure
// reported with the system's reason, never as success.
//
// A second test lists the calls a save makes and wants a row for each; a
// third kills saves of a large file at random moments.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "child_process.h"
#include "file_io.h"
#include "file_tree.h"
#include "reader.h"
#include "writer.h"

#ifdef TARVEK_EDITOR_SAVE
#include "handling_save.h"
#include "test_hook.h"
#endif

namespace {

// An untidy file as a modder leaves it: LF line ends, odd spacing, a vehicle
// with a boat line. Saving it never gives these bytes back.
constexpr std::string_view kOldFile =
    "; handling tweaks, by hand\n"
    "DUSTRUNNER 1500.0 2.1 4.8 1.5 0.0 0.0 -0.1 70 1.1 0.8 0.5 5 160.0 9.0 R P 8.0 0.5 1 30.0 1.4 0.1 0.2 0.9 22000 0.3 -0.1 0.5 0.2 2001 1 1\n"
    "MARSH_SKIFF  2200.0\t3.0\t8.0\t2.0\t0.0\t0.0\t-0.5\t80\t0.7\t3.5\t0.6\t1\t90.0\t6.0\tR\tD\t0.4\t2.5\t0\t20.0\t3.0\t0.3\t0.0\t1.0\t30000\t0.1\t0.9\t1.0\t0.0\t80000\t0\t0\n"
    "%MARSH_SKIFF 0.6 2.0 -0.5 0.7 0.3 0.4 1.0 3.0 8.0 1.5 0.2 0.4 0.1 5.0\n";

constexpr unsigned kKeepMode = 0;  // a saved file keeps the mode of the file it replaces
constexpr unsigned kNewMode = 1;   // a saved file that is new gets the umask's mode

struct Layout {
    fs::path root;      // the scratch folder; everything below it is compared
    fs::path source;    // the file tarvek-cfg normalizes (outside the game folder)
    fs::path data;      // game/data
    fs::path handling;  // game/data/handling.cfg, the path that is saved
    fs::path mods;      // game/mods, where links point
};

enum class Driver { SaveRoutine, EditorSave, TarvekCfg };

constexpr Driver kDrivers[] = {
    Driver::SaveRoutine,
#ifdef TARVEK_EDITOR_SAVE
    Driver::EditorSave,
#endif
    Driver::TarvekCfg,
};

const char* driverName(Driver driver) {
    switch (driver) {
    case Driver::SaveRoutine: return "SaveRoutine";
    case Driver::EditorSave: return "EditorSave";
    case Driver::TarvekCfg: break;
    }
    return "TarvekCfg";
}

// Groups of the case's files: the saving user is in the first, not in the
// second (only set up when the tests run as the superuser).
constexpr gid_t kSaversGroup = 4242;
constexpr gid_t kForeignGroup = 4243;

struct SaveFault {
    const char* name;
    void (*arrange)(const Layout&);  // the fault, made after the file was loaded
    // Made after the scratch tree was handed to the saving user: owners and
    // groups, which only the superuser can set up.
    void (*own)(const Layout&) = nullptr;
    // System calls that fail in the saving program, as "call:N:ERRNO,..."
    // (the Nth use of the call below the game folder fails).
    const char* inject = nullptr;
    // The file-size limit of the saving process, from the size of the text
    // it writes; none when the function is null.
    rlim_t (*fileSizeLimit)(std::size_t size) = nullptr;
    bool saved = false;         // the save succeeds
    const char* written = "";   // for a save: the file, below root, that takes the new bytes
    const char* alsoWritten = nullptr;  // for a save: another name of that file (a hard link)
    unsigned writtenMode = kKeepMode;
    bool inPlace = false;  // the file was written (or put back) in place
    bool warned = false;   // saved, with a warning
    bool leftover = false;  // a temporary file stays, named in the message
    SaveStatus status = SaveStatus::Saved;  // for a failure: its status
    int error = 0;                           // for a failure: the errno its reason words
    Refuser refuser = Refuser::None;         // for a refusal: what refused
};

// ---------------------------------------------------------------------------
// The faults
// ---------------------------------------------------------------------------

void nothing(const Layout&) {}

void makeFileReadOnly(const Layout& at) { fs::permissions(at.handling, fs::perms(0444)); }

void makeFolderReadOnly(const Layout& at) { fs::permissions(at.data, fs::perms(0555)); }

void removeFolder(const Layout& at) { fs::remove_all(at.data); }

// The handling file lives in mods/ with its own mode; data/ holds a link.
void moveBehindLink(const Layout& at, const fs::path& linkText) {
    fs::rename(at.handling, at.mods / "handling.cfg");
    fs::permissions(at.mods / "handling.cfg", fs::perms(0640));
    fs::create_symlink(linkText, at.handling);
}

void linkRelative(const Layout& at) { moveBehindLink(at, "../mods/handling.cfg"); }

void linkAbsolute(const Layout& at) { moveBehindLink(at, at.mods / "handling.cfg"); }

// Two links in a row: data/handling.cfg -> handling.link -> ../mods/handling.cfg.
void linkChain(const Layout& at) {
    moveBehindLink(at, "handling.link");
    fs::create_symlink("../mods/handling.cfg", at.data / "handling.link");
}

void danglingLink(const Layout& at) {
    fs::remove(at.handling);
    fs::create_symlink("../mods/handling.cfg", at.handling);
}

void danglingLinkIntoMissingFolder(const Layout& at) {
    fs::remove(at.handling);
    fs::create_symlink("../gone/handling.cfg", at.handling);
}

void linkToItself(const Layout& at) {
    fs::remove(at.handling);
    fs::create_symlink("handling.cfg", at.handling);
}

void folderInPlaceOfFile(const Layout& at) {
    fs::remove(at.handling);
    fs::create_directory(at.handling);
}

// Another program saved its own version (a new file, renamed into place,
// with other permission bits) after ours was loaded.
void replaceByAnotherProgram(const Layout& at) {
    writeBytes(at.data / "other-program.tmp", "; saved by another program\r\n", 0600);
    fs::rename(at.data / "other-program.tmp", at.handling);
}

// mods/handling.cfg is a second name of the file (a hard link), as a mod
// manager deploys it.
void hardLinkInMods(const Layout& at) { fs::create_hard_link(at.handling, at.mods / "handling.cfg"); }

// The same, in a folder the saver may not write.
void hardLinkInReadOnlyMods(const Layout& at) {
    hardLinkInMods(at);
    fs::permissions(at.mods, fs::perms(0555));
}

// Extended attributes a new file must carry over: a user attribute, and an
// access control list that lets one more user write the file. Made before
// the tree is handed to the saving user; chown keeps them.
std::string accessList(std::initializer_list<std::tuple<unsigned short, unsigned short, unsigned>> entries) {
    std::string list;
    auto put = [&list](unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i) list += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);  // the version of the kernel's format
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return list;
}

constexpr unsigned kAnyId = 0xFFFFFFFFu;
const std::string kOneMoreWriter = accessList(
    {{0x01, 6, kAnyId}, {0x02, 6, 1234}, {0x04, 6, kAnyId}, {0x10, 6, kAnyId}, {0x20, 4, kAnyId}});

void withAttributes(const Layout& at) {
    const std::string origin = "mod manager";
    ASSERT_EQ(setxattr(at.handling.c_str(), "user.tarvek.origin", origin.data(), origin.size(), 0), 0)
        << std::strerror(errno);
    ASSERT_EQ(setxattr(at.handling.c_str(), "system.posix_acl_access", kOneMoreWriter.data(), kOneMoreWriter.size(), 0),
              0)
        << std::strerror(errno);
}

// The folder gives new files an access list the handling file lacks.
void folderWithDefaultAccessList(const Layout& at) {
    ASSERT_EQ(setxattr(at.data.c_str(), "system.posix_acl_default", kOneMoreWriter.data(), kOneMoreWriter.size(), 0),
              0)
        << std::strerror(errno);
}

rlim_t noRoom(std::size_t) { return 0; }
rlim_t oneByte(std::size_t) { return 1; }
rlim_t pageLessOne(std::size_t) { return 4095; }
rlim_t onePage(std::size_t) { return 4096; }
rlim_t pageAndOne(std::size_t) { return 4097; }
rlim_t halfTheText(std::size_t size) { return size / 2; }
rlim_t textLessOne(std::size_t size) { return size - 1; }
rlim_t exactlyTheText(std::size_t size) { return size; }

void ownedByTheSuperuser(const Layout& at) {
    ASSERT_EQ(chown(at.handling.c_str(), 0, 0), 0);
    fs::permissions(at.handling, fs::perms(0666));
}

void inTheSaversGroup(const Layout& at) {
    ASSERT_EQ(chown(at.handling.c_str(), kUnprivilegedUser, kSaversGroup), 0);
    fs::permissions(at.handling, fs::perms(0664));
}

void inAForeignGroup(const Layout& at) {
    ASSERT_EQ(chown(at.handling.c_str(), kUnprivilegedUser, kForeignGroup), 0);
    fs::permissions(at.handling, fs::perms(0664));
}

constexpr const char* kHandling = "game/data/handling.cfg";

const SaveFault kFaults[] = {
    // The disk fills up at different points of the new file.
    {.name = "DiskFullBeforeTheFirstByte", .arrange = nothing, .fileSizeLimit = noRoom,
     .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "DiskFullAfterOneByte", .arrange = nothing, .fileSizeLimit = oneByte,
     .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "DiskFullOneByteBeforeAPage", .arrange = nothing, .fileSizeLimit = pageLessOne,
     .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "DiskFullAtAPage", .arrange = nothing, .fileSizeLimit = onePage,
     .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "DiskFullOneByteAfterAPage", .arrange = nothing, .fileSizeLimit = pageAndOne,
     .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "DiskFullHalfWay", .arrange = nothing, .fileSizeLimit = halfTheText,
     .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "DiskFullAtTheLastByte", .arrange = nothing, .fileSizeLimit = textLessOne,
     .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "DiskExactlyLargeEnough", .arrange = nothing, .fileSizeLimit = exactlyTheText,
     .saved = true, .written = kHandling},
    // Permissions and a folder that went away.
    {.name = "ReadOnlyFile", .arrange = makeFileReadOnly,
     .status = SaveStatus::CannotOpen, .error = EACCES, .refuser = Refuser::ReadOnlyFile},
    // A folder that refuses new files, holding a file that may be written:
    // the file is written in place, and put back when the disk fills up.
    {.name = "ReadOnlyFolder", .arrange = makeFolderReadOnly, .saved = true, .written = kHandling, .inPlace = true},
    {.name = "ReadOnlyFolderDiskFull", .arrange = makeFolderReadOnly, .fileSizeLimit = halfTheText,
     .inPlace = true, .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "FolderRemovedAfterLoading", .arrange = removeFolder,
     .status = SaveStatus::CannotOpen, .error = ENOENT, .refuser = Refuser::File},
    {.name = "FolderWhereTheFileWas", .arrange = folderInPlaceOfFile,
     .status = SaveStatus::CannotOpen, .error = EISDIR, .refuser = Refuser::File},
    // A file with two names (hard links) is written in place, so both see
    // the new bytes, also when the other name's folder can't be written;
    // and put back when the disk fills up.
    {.name = "HardLinkInAnotherFolder", .arrange = hardLinkInMods, .saved = true, .written = kHandling,
     .alsoWritten = "game/mods/handling.cfg", .inPlace = true},
    {.name = "HardLinkInAFolderTheSaverCantWrite", .arrange = hardLinkInReadOnlyMods, .saved = true,
     .written = kHandling, .alsoWritten = "game/mods/handling.cfg", .inPlace = true},
    {.name = "HardLinkDiskFull", .arrange = hardLinkInMods, .fileSizeLimit = halfTheText, .inPlace = true,
     .status = SaveStatus::WriteFailed, .error = EFBIG},
    {.name = "HardLinkSideFileCannotBeWritten", .arrange = hardLinkInMods, .inject = "write:1:ENOSPC",
     .saved = true, .written = kHandling, .alsoWritten = "game/mods/handling.cfg", .inPlace = true},
    // Extended attributes and access control lists go over to the new file;
    // where they can't, the file is written in place and keeps them.
    {.name = "ExtendedAttributesAndAccessList", .arrange = withAttributes, .saved = true, .written = kHandling},
    {.name = "AccessListOfTheFolderNotTaken", .arrange = folderWithDefaultAccessList, .saved = true,
     .written = kHandling},
    {.name = "AttributesCannotBeListed", .arrange = withAttributes, .inject = "listxattr:1:EIO", .saved = true,
     .written = kHandling, .inPlace = true},
    {.name = "AttributeCannotBeRead", .arrange = withAttributes, .inject = "getxattr:1:EIO", .saved = true,
     .written = kHandling, .inPlace = true},
    {.name = "AttributeCannotBeGiven", .arrange = withAttributes, .inject = "fsetxattr:1:ENOTSUP", .saved = true,
     .written = kHandling, .inPlace = true},
    {.name = "InheritedAccessListCannotBeChecked", .arrange = nothing, .inject = "fgetxattr:1:EIO", .saved = true,
     .written = kHandling, .inPlace = true},
    {.name = "InheritedAccessListCannotBeRemoved", .arrange = folderWithDefaultAccessList,
     .inject = "fremovexattr:1:EPERM", .saved = true, .written = kHandling, .inPlace = true},
    // Links: the target takes the new text and keeps its mode; the link stays.
    {.name = "RelativeLinkToAnotherFolder", .arrange = linkRelative,
     .saved = true, .written = "game/mods/handling.cfg"},
    {.name = "AbsoluteLink", .arrange = linkAbsolute, .saved = true, .written = "game/mods/handling.cfg"},
    {.name = "ChainOfTwoLinks", .arrange = linkChain, .saved = true, .written = "game/mods/handling.cfg"},
    {.name = "DanglingLinkCreatesItsTarget", .arrange = danglingLink,
     .saved = true, .written = "game/mods/handling.cfg", .writtenMode = kNewMode},
    {.name = "DanglingLinkIntoAMissingFolder", .arrange = danglingLinkIntoMissingFolder,
     .status = SaveStatus::CannotOpen, .error = ENOENT, .refuser = Refuser::File},
    {.name = "LinkToItself", .arrange = linkToItself,
     .status = SaveStatus::CannotOpen, .error = ELOOP, .refuser = Refuser::File},
    // The last save wins: the other program's file is replaced as a whole,
    // and its permission bits stay.
    {.name = "FileReplacedBetweenLoadAndSave", .arrange = replaceByAnotherProgram,
     .saved = true, .written = kHandling},
    // Owner and group stay: a new file takes them where the saver may give
    // them, otherwise the file is written in place.
    {.name = "FileOfAnotherOwner", .arrange = nothing, .own = ownedByTheSuperuser,
     .saved = true, .written = kHandling, .inPlace = true},
    {.name = "GroupTheSaverIsIn", .arrange = nothing, .own = inTheSaversGroup, .saved = true, .written = kHandling},
    {.name = "GroupTheSaverIsNotIn", .arrange = nothing, .own = inAForeignGroup,
     .saved = true, .written = kHandling, .inPlace = true},
    {.name = "GroupCannotBeGiven", .arrange = nothing, .own = inTheSaversGroup, .inject = "fchown:1:EPERM",
     .saved = true, .written = kHandling, .inPlace = true},
    // Each call of the save failing, in the order the save makes them.
    {.name = "InterruptedSaveCheckFails", .arrange = nothing, .inject = "lstat:1:EIO",
     .status = SaveStatus::CannotOpen, .error = EIO, .refuser = Refuser::File},
    {.name = "LinkCheckFails", .arrange = nothing, .inject = "lstat:2:EIO", .saved = true, .written = kHandling},
    {.name = "StatFails", .arrange = nothing, .inject = "stat:1:EIO",
     .status = SaveStatus::CannotOpen, .error = EIO, .refuser = Refuser::File},
    {.name = "OpeningTheFileFails", .arrange = nothing, .inject = "open:1:EACCES",
     .status = SaveStatus::CannotOpen, .error = EACCES, .refuser = Refuser::File},
    {.name = "ClosingTheProbeFails", .arrange = nothing, .inject = "close:1:EIO", .saved = true, .written = kHandling},
    {.name = "FolderRefusesTheNewFile", .arrange = nothing, .inject = "open:2:EACCES",
     .saved = true, .written = kHandling, .inPlace = true},
    {.name = "NewFileNameTaken", .arrange = nothing, .inject = "open:2:EEXIST", .saved = true, .written = kHandling},
    {.name = "NoRoomForANewFile", .arrange = nothing, .inject = "open:2:ENOSPC",
     .status = SaveStatus::CannotOpen, .error = ENOSPC, .refuser = Refuser::Folder},
    {.name = "NewFilesOwnerUnknown", .arrange = nothing, .inject = "fstat:1:EIO",
     .saved = true, .written = kHandling, .inPlace = true},
    {.name = "WriteFails", .arrange = nothing, .inject = "write:1:EIO", .status = SaveStatus::WriteFailed, .error = EIO},
    {.name = "WriteInterrupted", .arrange = nothing, .inject = "write:1:EINTR", .saved = true, .written = kHandling},
    {.name = "QuotaExceeded", .arrange = nothing, .inject = "write:1:EDQUOT",
     .status = SaveStatus::WriteFailed, .error = EDQUOT},
    {.name = "ModeCannotBeSet", .arrange = nothing, .inject = "fchmod:1:EPERM",
     .status = SaveStatus::WriteFailed, .error = EPERM},
    {.name = "FlushFails", .arrange = nothing, .inject = "fsync:1:EIO", .status = SaveStatus::WriteFailed, .error = EIO},
    {.name = "ClosingTheNewFileFails", .arrange = nothing, .inject = "close:2:EIO",
     .status = SaveStatus::WriteFailed, .error = EIO},
    {.name = "ReplaceFails", .arrange = nothing, .inject = "rename:1:EBUSY",
     .status = SaveStatus::ReplaceFailed, .error = EBUSY},
    {.name = "ReplaceAndCleanUpFail", .arrange = nothing, .inject = "rename:1:EXDEV,unlink:1:EACCES",
     .leftover = true, .status = SaveStatus::ReplaceFailed, .error = EXDEV},
    {.name = "WriteAndCleanUpFail", .arrange = nothing, .inject = "write:1:ENOSPC,unlink:1:EPERM",
     .leftover = true, .status = SaveStatus::WriteFailed, .error = ENOSPC},
    {.name = "FolderCannotBeOpenedToFlush", .arrange = nothing, .inject = "open:3:EACCES",
     .saved = true, .written = kHandling, .warned = true},
    {.name = "FolderFlushFails", .arrange = nothing, .inject = "fsync:2:EIO",
     .saved = true, .written = kHandling, .warned = true},
    {.name = "ClosingTheFolderFails", .arrange = nothing, .inject = "close:3:EIO", .saved = true, .written = kHandling},
    // The same for writing in place (a read-only folder): the old bytes go
    // back whenever the new ones can't be made sure of.
    {.name = "InPlaceOpenFails", .arrange = makeFolderReadOnly, .inject = "open:3:EACCES", .inPlace = true,
     .status = SaveStatus::CannotOpen, .error = EACCES, .refuser = Refuser::Folder},
    {.name = "InPlaceReadingTheOldBytesFails", .arrange = makeFolderReadOnly, .inject = "read:1:EIO", .inPlace = true,
     .status = SaveStatus::CannotOpen, .error = EIO, .refuser = Refuser::File},
    {.name = "InPlaceSeekFails", .arrange = makeFolderReadOnly, .inject = "lseek:2:EIO", .inPlace = true,
     .status = SaveStatus::WriteFailed, .error = EIO},
    {.name = "InPlaceWriteFails", .arrange = makeFolderReadOnly, .inject = "write:1:ENOSPC", .inPlace = true,
     .status = SaveStatus::WriteFailed, .error = ENOSPC},
    {.name = "InPlaceCutFails", .arrange = makeFolderReadOnly, .inject = "ftruncate:1:EIO", .inPlace = true,
     .status = SaveStatus::WriteFailed, .error = EIO},
    {.name = "InPlaceFlushFails", .arrange = makeFolderReadOnly, .inject = "fsync:1:EIO", .inPlace = true,
     .status = SaveStatus::WriteFailed, .error = EIO},
    {.name = "InPlaceReadBackFails", .arrange = makeFolderReadOnly, .inject = "read:3:EIO", .inPlace = true,
     .status = SaveStatus::WriteFailed, .error = EIO},
    {.name = "InPlaceWriteAndPutBackFail", .arrange = makeFolderReadOnly, .inject = "write:1:ENOSPC,write:2:EIO",
     .inPlace = true, .status = SaveStatus::RestoreFailed, .error = ENOSPC},
    {.name = "InPlaceCloseFails", .arrange = makeFolderReadOnly, .inject = "close:2:EIO",
     .saved = true, .written = kHandling, .inPlace = true},
};

// The reason a failure gives: the system's words, but "is a folder" said as
// the reader says it.
std::string reasonFor(int error) { return error == EISDIR ? "is a folder" : std::strerror(error); }

// Names in gtest's messages instead of the bytes of the case.
void PrintTo(const SaveFault& fault, std::ostream* out) { *out << fault.name; }
void PrintTo(Driver driver, std::ostream* out) { *out << driverName(driver); }

// ---------------------------------------------------------------------------
// Running a save
// ---------------------------------------------------------------------------

struct Owner {
    uid_t user = 0;
    gid_t group = 0;
    bool operator==(const Owner&) const = default;
};

// The extended attributes of a file, name and value, but for the security
// module's labels, which the system gives every new file itself.
using Attributes = std::map<std::string, std::string>;

Attributes attributesOf(const fs::path& path) {
    Attributes found;
    char names[4096];
    const ssize_t size = listxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size;) {
        const std::string name(names + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        if (name.rfind("security.", 0) == 0) continue;
        char value[4096];
        const ssize_t length = getxattr(path.c_str(), name.c_str(), value, sizeof value);
        found[name] = length < 0 ? "(unreadable)" : std::string(value, static_cast<std::size_t>(length));
    }
    return found;
}

std::optional<Owner> ownerOf(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return Owner{info.st_uid, info.st_gid};
}

// The environment that loads the fault injector into a program started
// for `layout` and fails the calls `inject` names.
std::vector<std::string> injection(const Layout& layout, const char* inject) {
    std::vector<std::string> environment{"LD_PRELOAD=" FAULT_INJECTOR,
                                         "TARVEK_FAULT_WITHIN=" + (layout.root / "game").string() + "/",
                                         std::string("TARVEK_FAULTS=") + (inject != nullptr ? inject : "")};
    // A sanitized build wants its runtime first; the injector only passes
    // calls on.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                          "verify_asan_link_order=0");
    return environment;
}

// The "key=value" lines save_probe prints.
std::map<std::string, std::string> probeAnswer(const std::string& out) {
    std::map<std::string, std::string> answer;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t equals = line.find('=');
        if (equals != std::string::npos) answer[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return answer;
}

// The layout of a loaded game folder, edited and ready to save.
class SaveFixture : public testing::Test {
protected:
    void SetUp() override {
        if (!canRunUnprivileged()) {
            GTEST_SKIP() << "running as the superuser, who writes through permission bits, and this "
                            "system does not let the tests switch to an ordinary user";
        }
        at_.root = scratch_.path();
        at_.source = at_.root / "source.cfg";
        at_.data = at_.root / "game/data";
        at_.handling = at_.data / "handling.cfg";
        at_.mods = at_.root / "game/mods";
        fs::create_directories(at_.data);
        fs::create_directories(at_.mods);
        writeBytes(at_.handling, std::string(kOldFile));

        // Load, then the user's edit: a new mass for the first vehicle.
        ASSERT_TRUE(readHandlingFile(at_.handling, set_));
        ASSERT_NE(set_.records.head(), nullptr);
        set_.records.head()->fMass = 1234.5f;
        newBytes_ = toCrLf(handlingFileText(set_));
        ASSERT_NE(newBytes_, kOldFile);
        writeBytes(at_.source, newBytes_);
    }

    // The saving user's rights: an ordinary user in kSaversGroup.
    ChildLimits limitsFor(const SaveFault& fault) const {
        ChildLimits limits;
        limits.groups = {kSaversGroup};
        if (fault.fileSizeLimit != nullptr) limits.fileSizeLimit = fault.fileSizeLimit(newBytes_.size());
        if (fault.inject != nullptr) limits.environment = injection(at_, fault.inject);
        return limits;
    }

    ScratchFolder scratch_{"tarvek-save-faults"};
    Layout at_;
    HandlingSet set_;
    std::string newBytes_;
};

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

class SaveFaults : public SaveFixture, public testing::WithParamInterface<std::tuple<SaveFault, Driver>> {
protected:
    // Saves the way the case's driver does, in a child process under the
    // case's limits, checks how the driver reports the outcome, and returns
    // what it said.
    std::string save(const SaveFault& fault, Driver driver) {
        switch (driver) {
        case Driver::SaveRoutine: return saveWithRoutine(fault);
        case Driver::EditorSave: return saveWithEditor(fault);
        case Driver::TarvekCfg: break;
        }
        return saveWithTool(fault);
    }

    std::string saveWithRoutine(const SaveFault& fault) {
        ChildRun run = runProgram(limitsFor(fault), {SAVE_PROBE, "handling", at_.source.string(), at_.handling.string()});
        EXPECT_EQ(run.exitCode, 0) << run.describe();
        auto answer = probeAnswer(run.out);
        EXPECT_EQ(answer["inPlace"], fault.inPlace ? "1" : "0") << run.out;
        EXPECT_EQ(answer["leftover"].empty(), !fault.leftover) << run.out;
        if (fault.saved) {
            EXPECT_EQ(answer["status"], std::to_string(static_cast<int>(SaveStatus::Saved))) << run.out;
            EXPECT_EQ(answer["reason"], "");
            EXPECT_EQ(answer["error"], "0");
            EXPECT_EQ(answer["warning"].empty(), !fault.warned) << run.out;
        } else {
            EXPECT_EQ(answer["status"], std::to_string(static_cast<int>(fault.status))) << run.out;
            EXPECT_EQ(answer["reason"], reasonFor(fault.error));
            EXPECT_EQ(answer["error"], std::to_string(fault.error));
            if (fault.status == SaveStatus::CannotOpen) {
                EXPECT_EQ(answer["refuser"], std::to_string(static_cast<int>(fault.refuser))) << run.out;
            }
        }
        return answer["leftover"];
    }

    // The editor's Save tells the user with one message box: the fixed text
    // of a file that can't be opened for writing, or of another failure,
    // with the path and the reason below it.
    std::string saveWithEditor([[maybe_unused]] const SaveFault& fault) {
#ifdef TARVEK_EDITOR_SAVE
        using namespace tarvek::layer;
        ChildRun run = runStep(limitsFor(fault), [&] {
            installTestHook();
            FileStamp written;
            writeHandlingFile(set_, at_.handling.c_str(), nullptr, written);
            std::string shown;
            for (const ShownMessageBox& box : testHookRecord().messageBoxes) {
                shown += box.caption + '\x1F' + box.text + '\x1E';
            }
            return shown;
        });
        EXPECT_EQ(run.exitCode, 0) << run.describe();
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\x1E'), 1) << "one message box: " << run.out;
        if (run.out.find('\x1F') == std::string::npos) return run.out;
        std::string caption = run.out.substr(0, run.out.find('\x1F'));
        std::string text = run.out.substr(caption.size() + 1, run.out.size() - caption.size() - 2);
        if (fault.saved) {
            // A caveat of the save follows the fixed text after a blank line.
            EXPECT_EQ(caption, "Info");
            EXPECT_EQ(text.substr(0, text.find('\n')), "Saved handling.cfg");
            EXPECT_EQ(text == "Saved handling.cfg", !fault.warned && !fault.inPlace) << text;
            // A save in place says so, and why.
            EXPECT_EQ(text.find("\n\nIt was written in place: ") != std::string::npos, fault.inPlace) << text;
        } else if (fault.status == SaveStatus::CannotOpen) {
            // The fixed first line, a blank line, the path, then why.
            EXPECT_EQ(caption, "Error");
            const std::string head = "Unable to open handling file for writing\n\n" + at_.handling.string() + "\n";
            EXPECT_EQ(text.substr(0, head.size()), head);
            EXPECT_GT(text.size(), head.size()) << "the reason is missing";
            // A file marked read-only is called so, with what clears it.
            if (fault.refuser == Refuser::ReadOnlyFile) {
                EXPECT_NE(text.find("The file is marked read-only (Permission denied). Let its owner write it "
                                    "(chmod u+w on the file)"),
                          std::string::npos)
                    << text;
            }
        } else {
            EXPECT_EQ(caption, "Error");
            EXPECT_NE(text.find(reasonFor(fault.error)), std::string::npos) << text;
        }
        return text;
#else
        return "";
#endif
    }

    std::string saveWithTool(const SaveFault& fault) {
        ChildRun run = runProgram(limitsFor(fault),
                                  {TARVEK_CFG, "normalize", at_.source.string(), at_.handling.string()});
        EXPECT_EQ(run.signal, 0) << run.describe();
        if (fault.saved) {
            EXPECT_EQ(run.exitCode, 0) << run.describe();
            if (fault.warned) {
                // One line naming the file, with the warning.
                EXPECT_NE(run.err.find(at_.handling.string()), std::string::npos) << run.err;
                EXPECT_NE(run.err.find("power loss"), std::string::npos) << run.err;
            }
            // A save in place says so, and why, on a line naming the file.
            if (fault.inPlace) {
                EXPECT_NE(run.err.find("'" + at_.handling.string() + "': It was written in place: "),
                          std::string::npos)
                    << run.err;
            }
            if (!fault.warned && !fault.inPlace) {
                EXPECT_EQ(run.err, "");
            }
            return run.err;
        }
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        // One line that names the file and gives the system's reason.
        EXPECT_EQ(run.err.rfind("tarvek-cfg: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(at_.handling.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(reasonFor(fault.error)), std::string::npos) << run.err;
        return run.err;
    }

    // The tree as it must be after the save: as before it, but for the file
    // a successful save writes.
    TreeSnapshot expectedAfter(const SaveFault& fault, const TreeSnapshot& before) const {
        TreeSnapshot expected = before;
        if (!fault.saved) return expected;
        auto old = before.find(fault.written);
        unsigned mode = fault.writtenMode == kNewMode || old == before.end() ? newFileMode() : old->second.mode;
        expected[fault.written] = TreeEntry{'f', mode, newBytes_};
        if (fault.alsoWritten != nullptr) expected[fault.alsoWritten] = TreeEntry{'f', mode, newBytes_};
        return expected;
    }

    // Takes the temporary file a failed save left behind out of `after`: one
    // file beside the handling file, named in what the save said.
    void takeLeftover(TreeSnapshot& after, const TreeSnapshot& expected, const std::string& said) const {
        std::vector<std::string> extra;
        for (const auto& [path, entry] : after) {
            if (!expected.contains(path)) extra.push_back(path);
        }
        ASSERT_EQ(extra.size(), 1u) << differences(expected, after);
        EXPECT_EQ(fs::path(extra[0]).parent_path(), "game/data");
        EXPECT_LE(fs::path(extra[0]).filename().string().size(), std::string("handling.cfg").size());
        EXPECT_NE(said.find((at_.root / extra[0]).string()), std::string::npos) << said;
        after.erase(extra[0]);
    }
};

TEST_P(SaveFaults, LeavesTheOldFileOrWritesTheWholeNewOne) {
    const auto& [fault, driver] = GetParam();
    if (fault.own != nullptr && geteuid() != 0) GTEST_SKIP() << "only the superuser can set up other owners";
    fault.arrange(at_);
    handToChildUser(scratch_.path());
    if (fault.own != nullptr) fault.own(at_);
    const fs::path kept = at_.root / (fault.saved ? fault.written : kHandling);
    const std::optional<Owner> ownerBefore = ownerOf(kept);
    const Attributes attributesBefore = attributesOf(kept);
    TreeSnapshot before = snapshotOf(at_.root);

    std::string said = save(fault, driver);

    TreeSnapshot expected = expectedAfter(fault, before);
    TreeSnapshot after = snapshotOf(at_.root);
    if (fault.leftover) takeLeftover(after, expected, said);
    EXPECT_EQ(differences(expected, after), "");
    if (ownerBefore) {
        EXPECT_EQ(ownerOf(kept), ownerBefore) << "owner and group of " << kept;
    }
    EXPECT_EQ(attributesOf(kept), attributesBefore) << "extended attributes of " << kept;
}

// Every case through every driver, but injected calls only where a program
// is started (the editor's Save runs in a forked test process).
std::vector<std::tuple<SaveFault, Driver>> allCases() {
    std::vector<std::tuple<SaveFault, Driver>> cases;
    for (const SaveFault& fault : kFaults) {
        for (Driver driver : kDrivers) {
            if (fault.inject == nullptr || driver != Driver::EditorSave) cases.emplace_back(fault, driver);
        }
    }
    return cases;
}

std::string caseName(const testing::TestParamInfo<std::tuple<SaveFault, Driver>>& info) {
    const auto& [fault, driver] = info.param;
    return std::string(fault.name) + "_" + driverName(driver);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFaults, testing::ValuesIn(allCases()), caseName);

// ---------------------------------------------------------------------------
// The calls a save makes, each with a row
// ---------------------------------------------------------------------------

// The calls one save through save_probe makes below the game folder.
std::set<std::string> callsOfASave(const Layout& at, const ChildLimits& base) {
    const fs::path log = at.root / "calls.log";
    ChildLimits limits = base;
    limits.environment = injection(at, nullptr);
    limits.environment.push_back("TARVEK_FAULT_LOG=" + log.string());
    ChildRun run = runProgram(limits, {SAVE_PROBE, "handling", at.source.string(), at.handling.string()});
    EXPECT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_NE(run.out.find("status=0\n"), std::string::npos) << run.out;
    std::set<std::string> calls;
    std::istringstream lines(readBytes(log));
    for (std::string line; std::getline(lines, line);) calls.insert(line.substr(0, line.find(' ')));
    fs::remove(log);
    return calls;
}

// The calls the table's injected rows make fail.
std::set<std::string> callsOfTheTable() {
    std::set<std::string> calls;
    for (const SaveFault& fault : kFaults) {
        std::istringstream faults(fault.inject != nullptr ? fault.inject : "");
        for (std::string one; std::getline(faults, one, ',');) calls.insert(one.substr(0, one.find(':')));
    }
    return calls;
}

// A save that replaces the file, one that gives the new file the old one's
// group, and one that writes in place: every call they make fails in some
// row of the table. A call added to the save makes this fail until the
// table has a row for it.
TEST_F(SaveFixture, EveryCallOfTheSaveFailsInSomeRowOfTheTable) {
    handToChildUser(scratch_.path());
    ChildLimits limits;
    limits.groups = {kSaversGroup};
    std::set<std::string> made = callsOfASave(at_, limits);
    EXPECT_TRUE(made.contains("rename")) << "the file was not replaced";
    if (geteuid() == 0) {
        inTheSaversGroup(at_);
        std::set<std::string> owned = callsOfASave(at_, limits);
        EXPECT_TRUE(owned.contains("fchown")) << "the group was not given";
        made.insert(owned.begin(), owned.end());
    }
    makeFolderReadOnly(at_);
    std::set<std::string> inPlace = callsOfASave(at_, limits);
    EXPECT_TRUE(inPlace.contains("ftruncate")) << "the file was not written in place";
    made.insert(inPlace.begin(), inPlace.end());

    const std::set<std::string> table = callsOfTheTable();
    for (const std::string& call : made) EXPECT_TRUE(table.contains(call)) << call << " has no row in the table";
}

// ---------------------------------------------------------------------------
// Killed while saving
// ---------------------------------------------------------------------------

// Text of about `size` bytes, line after line, each line telling its version.
std::string largeText(std::size_t size, char version) {
    std::string text;
    text.reserve(size + 64);
    for (unsigned line = 0; text.size() < size; ++line) {
        text += "VEHICLE_" + std::to_string(line) + " version " + version + "\r\n";
    }
    return text;
}

// A save of a large file killed at random moments leaves the file exactly
// old or exactly new every time; a temporary file a kill leaves behind sits
// beside it under a name no longer than its own.
TEST(SaveCrash, AFileKilledWhileSavingIsOldOrNewEveryTime) {
    if (!canRunUnprivileged()) GTEST_SKIP() << "the saving program can't run as an ordinary user here";
    constexpr int kKills = 30;
    ScratchFolder scratch{"tarvek-save-crash"};
    const fs::path game = scratch.path() / "game";
    const fs::path target = game / "handling.cfg";
    fs::create_directories(game);
    const std::string versions[2] = {largeText(8u << 20, 'A'), largeText(6u << 20, 'B')};
    const fs::path sources[2] = {scratch.path() / "a.src", scratch.path() / "b.src"};
    for (int i = 0; i < 2; ++i) writeBytes(sources[i], versions[i]);
    writeBytes(target, versions[0]);
    handToChildUser(scratch.path());

    // One whole save first: it must work, and it tells how long one takes.
    auto started = std::chrono::steady_clock::now();
    ChildRun whole = runProgram(ChildLimits{}, {SAVE_PROBE, "bytes", sources[1].string(), target.string()});
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(whole.exitCode, 0) << whole.describe();
    ASSERT_EQ(readBytes(target), versions[1]);
    int current = 1;

    std::mt19937 random(std::random_device{}());
    auto longest = std::chrono::duration_cast<std::chrono::microseconds>(took) * 3 / 2;
    std::uniform_int_distribution<long long> moment(0, longest.count());
    int killedMidway = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const int next = 1 - current;
        pid_t saver = startProgram(ChildLimits{}, {SAVE_PROBE, "bytes", sources[next].string(), target.string()});
        ASSERT_GT(saver, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(saver, SIGKILL);
        int status = 0;
        while (waitpid(saver, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status)) ++killedMidway;

        const std::string now = readBytes(target);
        ASSERT_TRUE(now == versions[0] || now == versions[1])
            << "after kill " << kill << ": " << now.size() << " bytes, neither version";
        current = now == versions[0] ? 0 : 1;
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path() == target) continue;
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.front(), '~') << name;
            EXPECT_LE(name.size(), target.filename().string().size()) << name;
            fs::remove(entry.path());
        }
    }
    EXPECT_GT(killedMidway, 0) << "no kill came before the save ended";
}

// A file with a second name (a hard link) is saved in place: killed at
// random moments, the file is exactly old or exactly new, or a kill came
// while the new bytes were going over the old ones, and then the side file
// holds exactly the old bytes, and the start-up finds it there. Under
// every name the file is the same.
TEST(SaveCrash, AFileSavedInPlaceAndKilledIsOldNewOrInItsSideFile) {
    if (!canRunUnprivileged()) GTEST_SKIP() << "the saving program can't run as an ordinary user here";
    constexpr int kKills = 30;
    ScratchFolder scratch{"tarvek-save-crash"};
    const fs::path game = scratch.path() / "game";
    const fs::path target = game / "handling.cfg";
    const fs::path otherName = scratch.path() / "mods-handling.cfg";
    const fs::path side = beforeSavePath(target.string());
    fs::create_directories(game);
    const std::string versions[2] = {largeText(8u << 20, 'A'), largeText(6u << 20, 'B')};
    const fs::path sources[2] = {scratch.path() / "a.src", scratch.path() / "b.src"};
    for (int i = 0; i < 2; ++i) writeBytes(sources[i], versions[i]);
    writeBytes(target, versions[0]);
    fs::create_hard_link(target, otherName);
    handToChildUser(scratch.path());

    auto started = std::chrono::steady_clock::now();
    ChildRun whole = runProgram(ChildLimits{}, {SAVE_PROBE, "bytes", sources[1].string(), target.string()});
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(whole.exitCode, 0) << whole.describe();
    ASSERT_NE(whole.out.find("inPlace=1\n"), std::string::npos) << whole.out;
    ASSERT_EQ(readBytes(otherName), versions[1]);
    ASSERT_FALSE(fs::exists(side));
    int current = 1;

    std::mt19937 random(std::random_device{}());
    auto longest = std::chrono::duration_cast<std::chrono::microseconds>(took) * 3 / 2;
    std::uniform_int_distribution<long long> moment(0, longest.count());
    int inTheSideFile = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const int next = 1 - current;
        pid_t saver = startProgram(ChildLimits{}, {SAVE_PROBE, "bytes", sources[next].string(), target.string()});
        ASSERT_GT(saver, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(saver, SIGKILL);
        int status = 0;
        while (waitpid(saver, &status, 0) < 0 && errno == EINTR) {
        }

        const std::string now = readBytes(target);
        ASSERT_EQ(readBytes(otherName) == now, true) << "after kill " << kill << ": the two names differ";
        if (fs::exists(side)) {
            // The copy is whole and is the file as it was before this save;
            // the start-up names it. A modder then keeps one and removes it.
            ASSERT_EQ(readBytes(side), versions[current]) << "after kill " << kill;
            EXPECT_EQ(interruptedSaveCopy(target.string()), side.string());
            if (now != versions[0] && now != versions[1]) ++inTheSideFile;
            writeBytes(target, versions[current]);
            fs::remove(side);
        } else {
            ASSERT_TRUE(now == versions[0] || now == versions[1])
                << "after kill " << kill << ": " << now.size() << " bytes, neither version, and no side file";
            EXPECT_EQ(interruptedSaveCopy(target.string()), "");
        }
        current = readBytes(target) == versions[0] ? 0 : 1;
        // A copy killed while it was being made is a temporary file.
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path() == target) continue;
            EXPECT_EQ(entry.path().filename().string().front(), '~') << entry.path();
            fs::remove(entry.path());
        }
    }
    std::cout << "kills that left the old bytes only in the side file: " << inTheSideFile << " of " << kKills
              << "\n";
}

}  // namespace
