#include "file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "file_status.h"
#include "reader.h"
#include "writer.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#endif

namespace {

struct CrLfCase {
    const char* text;
    const char* expected;
};

TEST(FileIo, toCrLfWritesEveryLineEndAsATextStreamDoes) {
    const CrLfCase cases[] = {
        {"", ""},
        {"a", "a"},
        {"\n", "\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\r\n", "a\r\r\n"},
        {"no end", "no end"},
    };
    for (const CrLfCase& c : cases) EXPECT_EQ(toCrLf(c.text), c.expected) << c.text;
}

struct DescribeCase {
    SaveStatus status;
    Refuser refuser;
    bool inPlace;
    const char* leftover;
    const char* warning;
    const char* expected;
};

TEST(FileIo, describeSaysWhatFailedWhyAndWhatBecameOfTheFile) {
    const DescribeCase cases[] = {
        {SaveStatus::Saved, Refuser::None, false, "", "", "The file was saved."},
        {SaveStatus::Saved, Refuser::None, false, "", "It may not survive a power loss.",
         "The file was saved. It may not survive a power loss."},
        {SaveStatus::CannotOpen, Refuser::File, false, "", "",
         "The file can't be opened for writing: REASON. Nothing was changed."},
        {SaveStatus::CannotOpen, Refuser::Folder, false, "", "",
         "The folder 'game/data' doesn't let Tarvek create files: REASON. Nothing was changed."},
        {SaveStatus::CannotOpen, Refuser::FileInUse, false, "", "",
         "Another program has the file open (REASON). Close it, then save again. Nothing was changed."},
        {SaveStatus::ReplaceFailed, Refuser::FileInUse, false, "", "",
         "Another program has the file open (REASON). Close it, then save again. The old file is unchanged."},
        {SaveStatus::WriteFailed, Refuser::None, false, "", "",
         "Writing the file failed: REASON. The old file is unchanged."},
        {SaveStatus::WriteFailed, Refuser::None, false, "game/data/~b3Xk9Qg.cfg", "",
         "Writing the file failed: REASON; a temporary file game/data/~b3Xk9Qg.cfg could not be removed. "
         "The old file is unchanged."},
        {SaveStatus::WriteFailed, Refuser::None, true, "", "",
         "Writing the file in place failed: REASON. Its old contents were put back."},
        {SaveStatus::RestoreFailed, Refuser::None, true, "", "",
         "Writing the file in place failed and its old contents could not be put back: REASON. "
         "The file on disk is damaged: save again, or put back a copy of it."},
        {SaveStatus::ReplaceFailed, Refuser::None, false, "", "",
         "The new file could not replace the old one: REASON. The old file is unchanged."},
        {SaveStatus::AlreadyExists, Refuser::None, false, "", "",
         "A file of that name already exists. It was left as it was."},
    };
    for (const DescribeCase& c : cases) {
        SaveResult result;
        result.status = c.status;
        result.refuser = c.refuser;
        result.reason = c.status == SaveStatus::Saved ? "" : "REASON";
        result.path = "game/data/handling.cfg";
        result.inPlace = c.inPlace;
        result.leftover = c.leftover;
        result.warning = c.warning;
        EXPECT_EQ(result.ok(), c.status == SaveStatus::Saved);
        EXPECT_EQ(result.describe(), c.expected);
    }
}

// The new file's name is never longer than the file's own, so a path that
// fits the system's limit also fits the save; it stays beside the file.
TEST(FileIo, temporaryNamesAreNoLongerThanTheFilesName) {
    const char* paths[] = {"game/data/handling.cfg", "handling.cfg", "d/a", "d/ab.c", "/x", "d/abcdefghijklmnop"};
    for (const char* path : paths) {
        const std::string folder = atomic_file_detail::folderOf(path);
        const std::string first = atomic_file_detail::temporaryNameFor(path, 12345);
        const std::string second = atomic_file_detail::temporaryNameFor(path, 67890);
        EXPECT_EQ(first.size(), std::string(path).size()) << path;
        EXPECT_EQ(first.substr(0, folder.size()), folder) << path;
        EXPECT_NE(first, path) << path;
        EXPECT_NE(first, second) << path;
        EXPECT_EQ(first.find_first_of("/\\", folder.size()), std::string::npos) << first;
    }
    EXPECT_EQ(atomic_file_detail::temporaryNameFor("game/data/handling.cfg", 0).substr(10, 1), "~");
}

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with all it
// holds at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device seed;
        std::mt19937 random(seed());
        do {
            path_ = fs::temp_directory_path() / ("tarvek-file-io-" + std::to_string(random()));
        } while (!fs::create_directory(path_));
        fs::permissions(path_, fs::perms(0755));
    }
    ~TempDir() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    fs::path path_;
};

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileIo, readFileBytesReadsEveryByte) {
    TempDir dir;
    const std::string bytes("a\r\nb\0c\x1A\rd", 10);
    writeFile(dir / "f.cfg", bytes);
    std::string read = "old";
    std::string reason;
    ASSERT_TRUE(readFileBytes(dir / "f.cfg", read, reason));
    EXPECT_EQ(read, bytes);
}

TEST(FileIo, readFileBytesGivesTheSystemsReason) {
    TempDir dir;
    std::string bytes;
    std::string reason;
    EXPECT_FALSE(readFileBytes(dir / "missing.cfg", bytes, reason));
    EXPECT_EQ(reason, "No such file or directory");
}

struct ReadCase {
    const char* name;
    std::string path;
    ReadStatus status;
    const char* described;
};

// Each way a read can go, with the words a person sees.
TEST(FileIo, readFileContentSaysHowTheReadWent) {
    TempDir dir;
    writeFile(dir / "f.cfg", "text");
    std::vector<ReadCase> cases = {
        {"read", dir / "f.cfg", ReadStatus::Read, ""},
        {"missing", dir / "missing.cfg", ReadStatus::Missing, "No such file or directory"},
        {"a folder", dir.path().string(), ReadStatus::IsFolder, "is a folder"},
#ifndef _WIN32
        // The kernel refuses to read this file's first page: a read error
        // after a successful open.
        {"read error", "/proc/self/mem", ReadStatus::StoppedEarly, "reading stopped part way: Input/output error"},
#endif
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "old";
        FileRead read = readFileContent(c.path, bytes);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.describe(), c.described);
        EXPECT_EQ(read.opened(), c.status == ReadStatus::Read || c.status == ReadStatus::StoppedEarly);
        if (c.status == ReadStatus::Read) {
            EXPECT_EQ(bytes, "text");
        }
    }
}

#ifndef _WIN32
TEST(FileIo, readFileContentSaysWhenReadingIsNotAllowed) {
    if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
    TempDir dir;
    writeFile(dir / "f.cfg", "text");
    fs::permissions(dir / "f.cfg", fs::perms::none);
    std::string bytes;
    FileRead read = readFileContent(dir / "f.cfg", bytes);
    EXPECT_EQ(read.status, ReadStatus::NoPermission);
    EXPECT_EQ(read.describe(), "Permission denied");
    EXPECT_FALSE(read.opened());
}

// A stamp tells the file as read from one another program wrote since.
TEST(FileIo, fileChangeSinceComparesSizeTimeAndBytes) {
    TempDir dir;
    const std::string path = dir / "h.cfg";
    writeFile(path, "first text");
    FileStamp stamp = stampOfFile(path, "first text");
    ASSERT_TRUE(stamp.exists);
    EXPECT_EQ(fileChangeSince(path, stamp).result, FileChange::Unchanged);

    // Same size, and the time put back: only the bytes tell.
    const auto time = fs::last_write_time(path);
    writeFile(path, "other text");
    fs::last_write_time(path, time);
    EXPECT_EQ(fileChangeSince(path, stamp).result, FileChange::Changed);

    writeFile(path, "first text");
    fs::last_write_time(path, time + std::chrono::seconds(5));
    EXPECT_EQ(fileChangeSince(path, stamp).result, FileChange::Changed);

    fs::remove(path);
    EXPECT_EQ(fileChangeSince(path, stamp).result, FileChange::Unchanged)
        << "a file that has gone has nothing to replace";

    FileStamp none = stampOfFile(dir / "never.cfg", "");
    EXPECT_FALSE(none.exists);
    EXPECT_EQ(fileChangeSince(dir / "never.cfg", none).result, FileChange::Unchanged);
    writeFile(dir / "never.cfg", "new");
    EXPECT_EQ(fileChangeSince(dir / "never.cfg", none).result, FileChange::Changed);
}

// A file the system can't be asked about, now or when it was stamped, is
// never taken for unchanged: the reason comes back for the question.
TEST(FileIo, fileChangeSinceThatCannotAskSaysWhy) {
    TempDir dir;
    const std::string path = dir / "h.cfg";
    writeFile(path, "text");
    const FileStamp stamp = stampOfFile(path, "text");
    ASSERT_TRUE(stamp.exists);

    // A loop of links stands at the path: stat() fails with ELOOP, also for
    // the superuser.
    fs::remove(path);
    fs::create_symlink(dir / "h2.cfg", path);
    fs::create_symlink(path, dir / "h2.cfg");
    FileChange change = fileChangeSince(path, stamp);
    EXPECT_EQ(change.result, FileChange::Unknown);
    EXPECT_EQ(change.reason, std::strerror(ELOOP));

    const FileStamp unknown = stampOfFile(path, "");
    EXPECT_FALSE(unknown.exists);
    EXPECT_EQ(unknown.unknown, std::strerror(ELOOP));
    // The loop broken, a file there again: the stamp never said what stood
    // there, so nothing can be said to be unchanged.
    fs::remove(dir / "h2.cfg");
    fs::remove(path);
    writeFile(path, "text");
    change = fileChangeSince(path, unknown);
    EXPECT_EQ(change.result, FileChange::Unknown);
    EXPECT_EQ(change.reason, std::strerror(ELOOP));
}

#endif

TEST(FileIo, saveCreatesAMissingFile) {
    TempDir dir;
    SaveResult result = saveFileSafely(dir / "new.cfg", "text\r\n");
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(readAll(dir / "new.cfg"), "text\r\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"new.cfg"});
}

TEST(FileIo, saveReplacesTheFile) {
    TempDir dir;
    writeFile(dir / "h.cfg", std::string(5000, 'o'));
    SaveResult result = saveFileSafely(dir / "h.cfg", "new");
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(readAll(dir / "h.cfg"), "new");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"h.cfg"});
}

struct RefusedCase {
    const char* name;
    const char* path;  // inside the test folder
    const char* reason;
};

// Paths no one can open for writing, the superuser included, and the
// system's words for each (POSIX's; Windows words them its own way).
TEST(FileIo, saveRefusesAPathThatCannotBeOpened) {
    TempDir dir;
    writeFile(dir / "plain", "keep");
    fs::create_directory(dir / "folder");
    const RefusedCase cases[] = {
        {"missing folder", "missing/h.cfg", "No such file or directory"},
        {"a folder", "folder", "is a folder"},
        {"a file as folder", "plain/h.cfg", "Not a directory"},
    };
    for (const RefusedCase& c : cases) {
        SaveResult result = saveFileSafely(dir / c.path, "text");
        EXPECT_EQ(result.status, SaveStatus::CannotOpen) << c.name;
        EXPECT_EQ(result.refuser, Refuser::File) << c.name;
#ifndef _WIN32
        EXPECT_EQ(result.reason, c.reason) << c.name;
#else
        if (c.path == std::string("folder")) {
            EXPECT_EQ(result.reason, c.reason) << c.name;
        }
        EXPECT_FALSE(result.reason.empty()) << c.name;
#endif
    }
    EXPECT_EQ(readAll(dir / "plain"), "keep");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"folder", "plain"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// The copy of its old bytes that an interrupted save left beside a file
// holds what may be its only whole version: a save writes nothing while it
// is there, and says where it is and what to do.
TEST(FileIo, saveWritesNothingWhileACopyFromAnInterruptedSaveIsThere) {
    TempDir dir;
    const std::string path = dir / "h.cfg";
    writeFile(path, "part of the new");
    writeFile(beforeSavePath(path), "the old text");
    EXPECT_EQ(interruptedSaveCopy(path), dir / "h.cfg.before-save");
    SaveResult result = saveFileSafely(path, "newer");
    EXPECT_EQ(result.status, SaveStatus::CannotOpen);
    EXPECT_EQ(result.refuser, Refuser::InterruptedSave);
    EXPECT_EQ(result.describe(), "An earlier save of this file did not finish: " + (dir / "h.cfg.before-save") +
                                     " holds the file as it was before it. Compare the two, keep the right one as "
                                     "the file and remove the other, then save again. Nothing was changed.");
    EXPECT_EQ(readAll(path), "part of the new");
    EXPECT_EQ(readAll(beforeSavePath(path)), "the old text");
    fs::remove(beforeSavePath(path));
    EXPECT_EQ(interruptedSaveCopy(path), "");
    EXPECT_TRUE(saveFileSafely(path, "newer").ok());
}

TEST(FileIo, saveHandlingFileWritesCrLfThatReadsBack) {
    TempDir dir;
    HandlingSet set;
    readHandlingText("CAR 1 2 3 4 5 6 7 8 9 10 11 12 13 14 R P 17 18 1 20 21 22 23 24 25 26 27 28 29 9A 31 32\n"
                     "%CAR 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n",
                     set);
    ASSERT_EQ(set.records.size(), 1u);
    ASSERT_TRUE(saveHandlingFile(dir / "h.cfg", set).ok());
    std::string bytes = readAll(dir / "h.cfg");
    EXPECT_EQ(bytes, toCrLf(handlingFileText(set)));
    HandlingSet back;
    ASSERT_TRUE(readHandlingFile(dir / "h.cfg", back));
    EXPECT_EQ(handlingFileText(back), handlingFileText(set));
}

// A handling file whose path is exactly 259 characters, the longest path a
// Windows program can name: it is created, then replaced, and no temporary
// file is left (the new file's name is never longer than the file's own).
TEST(FileIo, saveWorksAtTheLongestPathWindowsTakes) {
    constexpr std::size_t kLongestPath = 259;
    const std::string name = "handling.cfg";
    TempDir dir;
    fs::path folder = dir.path();
    const std::size_t folderLength = kLongestPath - 1 - name.size();
    while (folder.string().size() < folderLength) {
        // Parts of at most 100 characters; never leave room for a lone separator.
        std::size_t remaining = folderLength - folder.string().size();
        std::size_t part = remaining <= 101 ? remaining - 1 : (remaining == 102 ? 99 : 100);
        folder /= std::string(part, 'd');
    }
    fs::create_directories(folder);
    const std::string path = (folder / name).string();
    ASSERT_EQ(path.size(), kLongestPath);

    SaveResult created = saveFileSafely(path, "first");
    ASSERT_TRUE(created.ok()) << created.describe();
    SaveResult replaced = saveFileSafely(path, "second");
    ASSERT_TRUE(replaced.ok()) << replaced.describe();
    EXPECT_EQ(readAll(path), "second");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name});
}

// Not replacing: an existing file is left alone, a missing one is created.
TEST(FileIo, saveWithoutReplacingLeavesAnExistingFile) {
    TempDir dir;
    writeFile(dir / "h.cfg", "old");
    SaveOptions keep;
    keep.replace = false;
    EXPECT_EQ(saveFileSafely(dir / "h.cfg", "new", keep).status, SaveStatus::AlreadyExists);
    EXPECT_EQ(readAll(dir / "h.cfg"), "old");
    EXPECT_TRUE(saveFileSafely(dir / "n.cfg", "new", keep).ok());
    EXPECT_EQ(readAll(dir / "n.cfg"), "new");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"h.cfg", "n.cfg"}));
}

// The stamp's hash tells apart bytes that differ anywhere: in every lane,
// in the tail after the last whole block, and by a NUL added at the end.
TEST(FileIo, theStampsHashSeesEveryChangedByte) {
    TempDir dir;
    const std::string path = dir / "h.cfg";
    writeFile(path, "x");
    for (std::size_t size = 0; size <= 80; ++size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + i % 26);
        const std::uint64_t hash = stampOfFile(path, bytes).hash;
        for (std::size_t i = 0; i < size; ++i) {
            std::string changed = bytes;
            changed[i] = static_cast<char>(changed[i] ^ 0x01);
            ASSERT_NE(stampOfFile(path, changed).hash, hash) << "size " << size << ", byte " << i;
        }
        ASSERT_NE(stampOfFile(path, bytes + '\0').hash, hash) << "size " << size;
    }
}

#ifdef _WIN32

TEST(FileIo, saveRefusesAReadOnlyFile) {
    TempDir dir;
    writeFile(dir / "h.cfg", "old text");
    fs::permissions(dir / "h.cfg", fs::perms::owner_read);
    if (std::ofstream(dir / "h.cfg", std::ios::app)) {
        GTEST_SKIP() << "the read-only attribute is not enforced here (wine run by the superuser)";
    }
    SaveResult result = saveFileSafely(dir / "h.cfg", "new");
    EXPECT_EQ(result.status, SaveStatus::CannotOpen);
    EXPECT_EQ(result.refuser, Refuser::ReadOnlyFile);
    EXPECT_EQ(result.describe(), "The file is marked read-only (Permission denied). Clear its Read-only box in the "
                                 "file's Properties, then save again. Nothing was changed.");
    EXPECT_EQ(readAll(dir / "h.cfg"), "old text");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"h.cfg"});
}

// Hidden and system stay as they were; a file that had the archive
// attribute keeps it (a new file gets it anyway: it has changed).
TEST(FileIo, saveKeepsTheHiddenSystemAndArchiveAttributes) {
    const DWORD cases[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_ARCHIVE,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, 0};
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (DWORD attributes : cases) {
        TempDir dir;
        const std::string path = dir / "h.cfg";
        writeFile(path, "old");
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL));
        if ((GetFileAttributesA(path.c_str()) & kept) != (attributes & kept)) {
            GTEST_SKIP() << "this file system does not keep the hidden and system attributes";
        }
        SaveResult result = saveFileSafely(path, "new");
        ASSERT_TRUE(result.ok()) << result.describe();
        const DWORD now = GetFileAttributesA(path.c_str());
        EXPECT_EQ(now & kept, attributes & kept) << std::hex << attributes;
        if (attributes & FILE_ATTRIBUTE_ARCHIVE) {
            EXPECT_TRUE(now & FILE_ATTRIBUTE_ARCHIVE) << std::hex << attributes;
        }
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"h.cfg"});
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A file with a second name (a hard link, as mod managers deploy files) is
// written in place, so both names see the new bytes and stay one file.
TEST(FileIo, aHardLinkedFileIsWrittenInPlaceAndKeepsItsLink) {
    TempDir dir;
    const std::string path = dir / "h.cfg";
    const std::string other = dir / "deployed.cfg";
    writeFile(path, "old text");
    ASSERT_TRUE(CreateHardLinkA(other.c_str(), path.c_str(), nullptr)) << GetLastError();
    ASSERT_EQ(pathStatus(path).links, 2u);
    SaveResult result = saveFileSafely(path, "new text, longer than the old");
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_TRUE(result.inPlace);
    EXPECT_EQ(result.inPlaceReason, InPlaceReason::HardLinks);
    EXPECT_EQ(readAll(path), "new text, longer than the old");
    EXPECT_EQ(readAll(other), "new text, longer than the old");
    EXPECT_EQ(pathStatus(path).links, 2u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"deployed.cfg", "h.cfg"}));
}

// A folder whose name holds letters that the ANSI code page (1252) and
// Latin-1 put at different bytes (š, Œ, €): the file's status, its stamp,
// the change check and a save all name the file that fopen opens.
TEST(FileIo, aFolderNamedInTheAnsiCodePageIsTheFileThatIsOpened) {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    TempDir dir;
    const std::string folder = dir.path().string() + "\\Tom\xE1\x9A \x8Cuvre \x80";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string path = folder + "\\handling.cfg";
    ASSERT_TRUE(saveFileSafely(path, "first text").ok());
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);

    const PathStatus status = pathStatus(path);
    EXPECT_EQ(status.kind, PathKind::File);
    EXPECT_EQ(status.size, 10u);
    EXPECT_EQ(pathStatus(folder).kind, PathKind::Folder);
    std::string bytes;
    ASSERT_TRUE(readFileContent(path, bytes).whole());
    const FileStamp stamp = stampOfFile(path, bytes);
    ASSERT_TRUE(stamp.exists) << stamp.unknown;
    EXPECT_EQ(fileChangeSince(path, stamp).result, FileChange::Unchanged);
    ASSERT_TRUE(saveFileSafely(path, "other text, longer").ok());
    EXPECT_EQ(fileChangeSince(path, stamp).result, FileChange::Changed);
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(pathStatus(path).kind, PathKind::Missing);
}

// Another program holds the file open without sharing it: the message says
// so and what to do; nothing is written.
TEST(FileIo, saveOfAFileAnotherProgramHoldsSaysSo) {
    TempDir dir;
    const std::string path = dir / "h.cfg";
    writeFile(path, "old");
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SaveResult result = saveFileSafely(path, "new");
    CloseHandle(held);
    EXPECT_EQ(result.status, SaveStatus::CannotOpen);
    EXPECT_EQ(result.refuser, Refuser::FileInUse);
    EXPECT_NE(result.describe().find("Another program has the file open"), std::string::npos) << result.describe();
    EXPECT_NE(result.describe().find("Close it, then save again"), std::string::npos) << result.describe();
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"h.cfg"});
}

// Reading a file another program holds without sharing: the reason reads
// as one phrase, so the editor's "(reason)." has one pair of brackets.
TEST(FileIo, readOfAFileAnotherProgramHoldsSaysItMayBeOpen) {
    TempDir dir;
    const std::string path = dir / "h.cfg";
    writeFile(path, "old");
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string bytes;
    FileRead read = readFileContent(path, bytes);
    CloseHandle(held);
    EXPECT_EQ(read.status, ReadStatus::NoPermission);
    EXPECT_EQ(read.describe(), "Permission denied; another program may have it open");
}

#else

unsigned modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

SaveResult answer(SaveStatus status, std::string reason, bool inPlace, Refuser refuser = Refuser::None) {
    SaveResult result;
    result.status = status;
    result.reason = std::move(reason);
    result.inPlace = inPlace;
    result.refuser = refuser;
    return result;
}

// Runs `save` in a child process and returns its result. The child can be
// made an ordinary user, since the superuser writes through permissions,
// and can be limited before it saves.
SaveResult saveInChild(const std::function<void()>& prepare, const std::function<SaveResult()>& save,
                       bool unprivileged) {
    int channel[2];
    if (pipe(channel) != 0) return answer(SaveStatus::Saved, "pipe failed", false);
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (unprivileged && geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
        }
        prepare();
        SaveResult result = save();
        std::string message = std::to_string(static_cast<int>(result.status)) + " " +
                              std::to_string(static_cast<int>(result.refuser)) + (result.inPlace ? "i" : "") + "\n" +
                              result.reason;
        ssize_t written = write(channel[1], message.data(), message.size());
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 4);
    }
    close(channel[1]);
    std::string message;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with " << status;
    std::size_t newline = message.find('\n');
    if (newline == std::string::npos) return answer(SaveStatus::Saved, "no answer from the child", false);
    return answer(static_cast<SaveStatus>(std::atoi(message.c_str())), message.substr(newline + 1),
                  message.find('i') < newline, static_cast<Refuser>(std::atoi(message.c_str() + message.find(' ') + 1)));
}

TEST(FileIo, readFileBytesRefusesAFolder) {
    TempDir dir;
    std::string bytes;
    std::string reason;
    EXPECT_FALSE(readFileBytes(dir.path().string(), bytes, reason));
    EXPECT_EQ(reason, "is a folder");
}

TEST(FileIo, saveGivesANewFileTheUsualPermissions) {
    TempDir dir;
    mode_t mask = umask(027);
    SaveResult result = saveFileSafely(dir / "new.cfg", "text");
    umask(mask);
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(modeOf(dir / "new.cfg"), 0640u);
}

TEST(FileIo, saveKeepsThePermissionsOfTheFile) {
    TempDir dir;
    writeFile(dir / "h.cfg", "old");
    fs::permissions(dir / "h.cfg", fs::perms(0604));
    SaveResult result = saveFileSafely(dir / "h.cfg", "new");
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(modeOf(dir / "h.cfg"), 0604u);
}

TEST(FileIo, saveWritesThroughASymbolicLink) {
    TempDir dir;
    fs::create_directory(dir / "real");
    writeFile(dir / "real/h.cfg", "old");
    fs::create_symlink("real/h.cfg", dir / "link.cfg");
    fs::create_symlink("real/later.cfg", dir / "dangling.cfg");

    ASSERT_TRUE(saveFileSafely(dir / "link.cfg", "via link").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.cfg"));
    EXPECT_EQ(readAll(dir / "real/h.cfg"), "via link");

    ASSERT_TRUE(saveFileSafely(dir / "dangling.cfg", "made").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.cfg"));
    EXPECT_EQ(readAll(dir / "real/later.cfg"), "made");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling.cfg", "link.cfg", "real"}));
}

// A save to /dev/stdout, a FIFO or a device writes to it: a new file
// renamed over it would take the device's place (once, /dev/null).
TEST(FileIo, saveToAFifoWritesToItAndLeavesItAFifo) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", dir / "link.cfg");
    for (const char* name : {"pipe", "link.cfg"}) {
        // Opened first and without waiting, so the save finds a reader; a
        // save that replaced the FIFO leaves it with nothing to read.
        const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const SaveResult result = saveFileSafely(dir / name, "to the reader");
        char received[64] = {};
        const ssize_t length = ::read(reader, received, sizeof received);
        ::close(reader);
        EXPECT_TRUE(result.ok()) << name << ": " << result.describe();
        EXPECT_EQ(std::string(received, length > 0 ? static_cast<std::size_t>(length) : 0), "to the reader") << name;
        EXPECT_TRUE(fs::is_fifo(dir / "pipe")) << name;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.cfg", "pipe"})) << name;
    }
}

TEST(FileIo, saveRefusesAReadOnlyFile) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0777));
    writeFile(dir / "h.cfg", "old text");
    fs::permissions(dir / "h.cfg", fs::perms(0444));
    SaveResult result = saveInChild([] {}, [&dir] { return saveFileSafely(dir / "h.cfg", "new"); }, true);
    EXPECT_EQ(result.status, SaveStatus::CannotOpen);
    EXPECT_EQ(result.reason, "Permission denied");
    EXPECT_EQ(result.refuser, Refuser::ReadOnlyFile);
    EXPECT_EQ(readAll(dir / "h.cfg"), "old text");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"h.cfg"});
}

// A folder the modder can't create files in, holding a file they may write:
// the file is written in place.
TEST(FileIo, saveInAReadOnlyFolderWritesTheFileInPlace) {
    TempDir dir;
    writeFile(dir / "h.cfg", "old text");
    fs::permissions(dir / "h.cfg", fs::perms(0666));
    fs::permissions(dir.path(), fs::perms(0555));
    SaveResult result = saveInChild([] {}, [&dir] { return saveFileSafely(dir / "h.cfg", "new"); }, true);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(result.status, SaveStatus::Saved) << result.reason;
    EXPECT_TRUE(result.inPlace);
    EXPECT_EQ(readAll(dir / "h.cfg"), "new");
    EXPECT_EQ(modeOf(dir / "h.cfg"), 0666u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"h.cfg"});
}

// A new file in a folder that refuses new files: the folder is named as
// what refused.
TEST(FileIo, saveOfANewFileInAReadOnlyFolderSaysTheFolderRefused) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0555));
    SaveResult result = saveInChild([] {}, [&dir] { return saveFileSafely(dir / "h.cfg", "new"); }, true);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(result.status, SaveStatus::CannotOpen);
    EXPECT_EQ(result.refuser, Refuser::Folder);
    EXPECT_EQ(result.reason, "Permission denied");
    EXPECT_TRUE(dir.names().empty());
}

// Neither a new file nor the file itself: the folder's refusal is reported.
TEST(FileIo, saveInAReadOnlyFolderOfAReadOnlyFileSaysTheFileRefused) {
    TempDir dir;
    writeFile(dir / "h.cfg", "old text");
    fs::permissions(dir / "h.cfg", fs::perms(0444));
    fs::permissions(dir.path(), fs::perms(0555));
    SaveResult result = saveInChild([] {}, [&dir] { return saveFileSafely(dir / "h.cfg", "new"); }, true);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(result.status, SaveStatus::CannotOpen);
    EXPECT_EQ(result.refuser, Refuser::ReadOnlyFile);
    EXPECT_EQ(result.describe(), "The file is marked read-only (Permission denied). Let its owner write it (chmod "
                                 "u+w on the file), then save again. Nothing was changed.");
    EXPECT_EQ(readAll(dir / "h.cfg"), "old text");
}

// A full disk while writing in place: the old bytes go back.
TEST(FileIo, aFullDiskWhileWritingInPlacePutsTheOldBytesBack) {
    TempDir dir;
    const std::string old(3000, 'o');
    writeFile(dir / "h.cfg", old);
    fs::permissions(dir / "h.cfg", fs::perms(0666));
    fs::permissions(dir.path(), fs::perms(0555));
    auto limitFileSize = [] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{8 * 1024, 8 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::string large(1 << 16, 'n');
    SaveResult result = saveInChild(limitFileSize, [&] { return saveFileSafely(dir / "h.cfg", large); }, true);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(result.status, SaveStatus::WriteFailed);
    EXPECT_TRUE(result.inPlace);
    EXPECT_EQ(result.reason, "File too large");
    EXPECT_EQ(readAll(dir / "h.cfg"), old);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"h.cfg"});
}

TEST(FileIo, aFullDiskLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string old = "old handling text\r\n";
    writeFile(dir / "h.cfg", old);
    auto limitFileSize = [] {
        // Writes beyond the limit then fail with EFBIG instead of the
        // signal ending the process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::string large(1 << 20, 'x');
    SaveResult result = saveInChild(limitFileSize, [&] { return saveFileSafely(dir / "h.cfg", large); }, false);
    EXPECT_EQ(result.status, SaveStatus::WriteFailed);
    EXPECT_EQ(result.reason, "File too large");
    EXPECT_EQ(readAll(dir / "h.cfg"), old);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"h.cfg"});
}

#endif  // _WIN32

}  // namespace
