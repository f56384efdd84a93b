// save_faults_test.cpp - the handling file survives every fault of a save.
//
// Each case sets up a game folder whose data/handling.cfg was loaded, makes
// one fault happen before the save (a disk that fills up at a chosen byte,
// a read-only file or folder, the folder gone, links, a file replaced by
// another program) and then saves through the real save routine
// (saveHandlingFile), through the editor's Save (writeHandlingFile, with its
// message boxes answered by the layer's test hook) or through
// `tarvek-cfg normalize IN OUT`. Afterwards the whole scratch tree must be
// exactly as before, save for the one file a successful save writes: the old
// file byte for byte as it was, links still links, no temporary file left,
// and a failure reported with the system's reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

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

struct SaveFault {
    const char* name;
    void (*arrange)(const Layout&);  // the fault, made after the file was loaded
    // The file-size limit of the saving process, from the size of the text
    // it writes; none when the function is null.
    rlim_t (*fileSizeLimit)(std::size_t size) = nullptr;
    bool saved = false;         // the save succeeds
    const char* written = "";   // for a save: the file, below root, that takes the new bytes
    unsigned writtenMode = kKeepMode;
    SaveStatus status = SaveStatus::Saved;  // for a failure: its status
    int error = 0;                           // for a failure: the errno its reason words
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

rlim_t noRoom(std::size_t) { return 0; }
rlim_t oneByte(std::size_t) { return 1; }
rlim_t pageLessOne(std::size_t) { return 4095; }
rlim_t onePage(std::size_t) { return 4096; }
rlim_t pageAndOne(std::size_t) { return 4097; }
rlim_t halfTheText(std::size_t size) { return size / 2; }
rlim_t textLessOne(std::size_t size) { return size - 1; }
rlim_t exactlyTheText(std::size_t size) { return size; }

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
     .saved = true, .written = "game/data/handling.cfg"},
    // Permissions and a folder that went away.
    {.name = "ReadOnlyFile", .arrange = makeFileReadOnly,
     .status = SaveStatus::CannotOpen, .error = EACCES},
    // A folder that refuses new files, holding a file that may be written:
    // the file is written in place.
    {.name = "ReadOnlyFolder", .arrange = makeFolderReadOnly,
     .saved = true, .written = "game/data/handling.cfg"},
    {.name = "FolderRemovedAfterLoading", .arrange = removeFolder,
     .status = SaveStatus::CannotOpen, .error = ENOENT},
    {.name = "FolderWhereTheFileWas", .arrange = folderInPlaceOfFile,
     .status = SaveStatus::CannotOpen, .error = EISDIR},
    // Links: the target takes the new text and keeps its mode; the link stays.
    {.name = "RelativeLinkToAnotherFolder", .arrange = linkRelative,
     .saved = true, .written = "game/mods/handling.cfg"},
    {.name = "AbsoluteLink", .arrange = linkAbsolute, .saved = true, .written = "game/mods/handling.cfg"},
    {.name = "ChainOfTwoLinks", .arrange = linkChain, .saved = true, .written = "game/mods/handling.cfg"},
    {.name = "DanglingLinkCreatesItsTarget", .arrange = danglingLink,
     .saved = true, .written = "game/mods/handling.cfg", .writtenMode = kNewMode},
    {.name = "DanglingLinkIntoAMissingFolder", .arrange = danglingLinkIntoMissingFolder,
     .status = SaveStatus::CannotOpen, .error = ENOENT},
    {.name = "LinkToItself", .arrange = linkToItself, .status = SaveStatus::CannotOpen, .error = ELOOP},
    // The last save wins: the other program's file is replaced as a whole,
    // and its permission bits stay.
    {.name = "FileReplacedBetweenLoadAndSave", .arrange = replaceByAnotherProgram,
     .saved = true, .written = "game/data/handling.cfg"},
};

// Names in gtest's messages instead of the bytes of the case.
void PrintTo(const SaveFault& fault, std::ostream* out) { *out << fault.name; }
void PrintTo(Driver driver, std::ostream* out) { *out << driverName(driver); }

// ---------------------------------------------------------------------------
// The test
// ---------------------------------------------------------------------------

class SaveFaults : public testing::TestWithParam<std::tuple<SaveFault, Driver>> {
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

    // Saves the way the case's driver does, in a child process under the
    // case's limit, and checks how the driver reports the outcome.
    void save(const SaveFault& fault, Driver driver) {
        ChildLimits limits;
        if (fault.fileSizeLimit != nullptr) limits.fileSizeLimit = fault.fileSizeLimit(newBytes_.size());
        switch (driver) {
        case Driver::SaveRoutine: saveWithRoutine(fault, limits); break;
        case Driver::EditorSave: saveWithEditor(fault, limits); break;
        case Driver::TarvekCfg: saveWithTool(fault, limits); break;
        }
    }

    void saveWithRoutine(const SaveFault& fault, const ChildLimits& limits) {
        ChildRun run = runStep(limits, [&] {
            SaveResult result = saveHandlingFile(at_.handling.string(), set_);
            return std::to_string(static_cast<int>(result.status)) + "\n" + result.reason;
        });
        ASSERT_EQ(run.exitCode, 0) << run.describe();
        std::size_t newline = run.out.find('\n');
        ASSERT_NE(newline, std::string::npos) << run.out;
        auto status = static_cast<SaveStatus>(std::stoi(run.out.substr(0, newline)));
        std::string reason = run.out.substr(newline + 1);
        if (fault.saved) {
            EXPECT_EQ(status, SaveStatus::Saved) << reason;
            EXPECT_EQ(reason, "");
        } else {
            EXPECT_EQ(status, fault.status) << reason;
            EXPECT_EQ(reason, std::strerror(fault.error));
        }
    }

    // The editor's Save tells the user with one message box: the fixed text
    // of a file that can't be opened for writing, otherwise the reason.
    void saveWithEditor([[maybe_unused]] const SaveFault& fault, [[maybe_unused]] const ChildLimits& limits) {
#ifdef TARVEK_EDITOR_SAVE
        using namespace tarvek::layer;
        ChildRun run = runStep(limits, [&] {
            installTestHook();
            writeHandlingFile(set_, at_.handling.c_str(), nullptr);
            std::string shown;
            for (const ShownMessageBox& box : testHookRecord().messageBoxes) {
                shown += box.caption + '\x1F' + box.text + '\x1E';
            }
            return shown;
        });
        ASSERT_EQ(run.exitCode, 0) << run.describe();
        ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\x1E'), 1) << "one message box: " << run.out;
        std::string caption = run.out.substr(0, run.out.find('\x1F'));
        std::string text = run.out.substr(caption.size() + 1, run.out.size() - caption.size() - 2);
        if (fault.saved) {
            EXPECT_EQ(caption, "Info");
            EXPECT_EQ(text, "Saved handling.cfg");
        } else if (fault.status == SaveStatus::CannotOpen) {
            EXPECT_EQ(caption, "Error");
            EXPECT_EQ(text, "Unable to open handling file for writing");
        } else {
            EXPECT_EQ(caption, "Error");
            EXPECT_NE(text.find(std::strerror(fault.error)), std::string::npos) << text;
        }
#endif
    }

    void saveWithTool(const SaveFault& fault, const ChildLimits& limits) {
        ChildRun run = runProgram(limits, {TARVEK_CFG, "normalize", at_.source.string(), at_.handling.string()});
        ASSERT_EQ(run.signal, 0) << run.describe();
        if (fault.saved) {
            EXPECT_EQ(run.exitCode, 0) << run.describe();
            EXPECT_EQ(run.err, "");
            return;
        }
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        // One line that names the file and gives the system's reason.
        EXPECT_EQ(run.err.rfind("tarvek-cfg: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(at_.handling.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::strerror(fault.error)), std::string::npos) << run.err;
    }

    // The tree as it must be after the save: as before it, but for the file
    // a successful save writes.
    TreeSnapshot expectedAfter(const SaveFault& fault, const TreeSnapshot& before) const {
        TreeSnapshot expected = before;
        if (!fault.saved) return expected;
        auto old = before.find(fault.written);
        unsigned mode = fault.writtenMode == kNewMode || old == before.end() ? newFileMode() : old->second.mode;
        expected[fault.written] = TreeEntry{'f', mode, newBytes_};
        return expected;
    }

    ScratchFolder scratch_{"tarvek-save-faults"};
    Layout at_;
    HandlingSet set_;
    std::string newBytes_;
};

TEST_P(SaveFaults, LeavesTheOldFileOrWritesTheWholeNewOne) {
    const auto& [fault, driver] = GetParam();
    fault.arrange(at_);
    scratch_.handToChildUser();
    TreeSnapshot before = snapshotOf(at_.root);

    save(fault, driver);

    TreeSnapshot expected = expectedAfter(fault, before);
    EXPECT_EQ(differences(expected, snapshotOf(at_.root)), "");
}

std::string caseName(const testing::TestParamInfo<std::tuple<SaveFault, Driver>>& info) {
    const auto& [fault, driver] = info.param;
    return std::string(fault.name) + "_" + driverName(driver);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFaults,
                         testing::Combine(testing::ValuesIn(kFaults),
                                          testing::ValuesIn(kDrivers)),
                         caseName);

}  // namespace
