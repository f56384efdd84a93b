// Start-up on the Linux layer: the settings store under a scratch
// XDG_CONFIG_HOME, a scratch game folder, and the test hook answering the
// folder browser and the message box.
#include "game_directory.h"
#include "scratch_folder.h"
#include "startup.h"
#include "test_hook.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace tarvek::layer;

constexpr const char* kEditorKey = "Software\\Tarvek";

const std::string kOneVehicle =
    "; demo handling file\r\n"
    "TESTCAR 1500.0 2.0 4.5 1.4 0.0 0.0 -0.2 75 0.8 0.8 0.5 5 160.0 20.0 R P 8.0 0.5 0 "
    "30.0 1.0 0.1 0.3 0.6 10000 0.3 -0.1 0.5 0.3 2000 0 1\r\n";
const std::string kTwoVehicles =
    kOneVehicle +
    "OTHERCAR 900.0 1.8 4.0 1.3 0.0 0.0 -0.1 80 0.7 0.9 0.5 4 140.0 15.0 F P 7.0 0.6 1 "
    "32.0 1.1 0.2 0.2 0.5 8000 0.2 -0.1 0.5 0.2 0 1 1\r\n";

// A host path in the Windows form the editor holds its paths in.
std::string windowsForm(const std::string& hostPath) {
    std::string path = hostPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct RememberedValue {
    DWORD type = REG_NONE;
    std::string bytes;
};

// Writes a value under the editor's key as something other than the editor
// would: any type, any bytes.
void remember(DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, kGameDirectoryValueName, 0, type,
                             reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The value as stored, read with room to spare so a too-long value shows.
std::optional<RememberedValue> rememberedValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kEditorKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    RememberedValue value;
    std::string buffer(4096, '\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    const LONG result = RegQueryValueExA(key, kGameDirectoryValueName, nullptr, &value.type,
                                         reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    value.bytes = buffer.substr(0, size);
    return value;
}

// The 512 bytes the editor stores for `directory`: its text, a NUL, zeros.
std::string storedForm(const std::string& directory) {
    std::string bytes = directory;
    bytes.resize(kPathBufferSize, '\0');
    return bytes;
}

// What one start-up did.
struct StartUpRun {
    bool prepared = false;
    INT_PTR dialogResult = 0;  // 1 when start-up ended the dialog, else 0
    HWND window = nullptr;
};

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = scratch_.path();
        game_ = root_ / "game";
        fs::create_directories(game_ / "data");
        writeBytes(handlingFile(), kOneVehicle);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
        useConfigHome(root_ / "config");
    }

    void TearDown() override {
        if (oldConfigHome_)
            ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    void useConfigHome(const fs::path& folder) {
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }

    fs::path handlingFile() const { return game_ / "data" / "handling.cfg"; }
    fs::path backupFile() const { return game_ / "data" / "handling.cfg.original"; }

    // The game folder as the folder browser answers it, and as the editor
    // then holds it: Windows form, one trailing backslash.
    std::string chosenDirectory() const { return windowsForm(game_.string()) + "\\"; }
    std::string expectedHandlingPath() const { return chosenDirectory() + "data\\handling.cfg"; }
    std::string expectedBackupPath() const {
        return chosenDirectory() + "data\\handling.cfg.original";
    }

    // Runs start-up as the editor does: from WM_INITDIALOG of its dialog.
    // A start-up that goes on ends the dialog with 0 right there, so no
    // window is ever shown.
    static StartUpRun startUp() {
        static StartUpRun run;
        run = {};
        const DLGPROC proc = [](HWND window, UINT message, WPARAM, LPARAM) -> INT_PTR {
            if (message != WM_INITDIALOG) return FALSE;
            run.window = window;
            run.prepared = prepareHandlingFiles(window);
            if (run.prepared) EndDialog(window, 0);
            return TRUE;
        };
        run.dialogResult = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, proc, 0);
        return run;
    }

    void expectNoMessage() const { EXPECT_TRUE(testHookRecord().messageBoxes.empty()); }
    void expectNoBrowser() const { EXPECT_TRUE(testHookRecord().folderBrowsers.empty()); }

    ScratchFolder scratch_{"tarvek-setup"};
    fs::path root_;
    fs::path game_;
    std::optional<std::string> oldConfigHome_;
    ScopedTestHook hook_;
};

// [SECTION] First start and cancel

TEST_F(StartUp, FirstStartAsksForTheFolderAndRemembersIt) {
    scriptFolderAnswer(FolderAnswer::folder(game_.string()));
    const StartUpRun run = startUp();

    ASSERT_TRUE(run.prepared);
    EXPECT_EQ(run.dialogResult, 0);
    ASSERT_EQ(testHookRecord().folderBrowsers.size(), 1u);
    const ShownFolderBrowser& browser = testHookRecord().folderBrowsers[0];
    EXPECT_EQ(browser.title, "Locate Corvale Directory");
    EXPECT_EQ(browser.owner, nullptr);
    EXPECT_EQ(browser.flags, 0u);
    EXPECT_EQ(unreleasedFolderItems(), 0);
    expectNoMessage();

    const auto value = rememberedValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_BINARY);
    EXPECT_EQ(value->bytes.size(), kPathBufferSize);
    EXPECT_EQ(value->bytes, storedForm(chosenDirectory()));  // zeros after the NUL

    EXPECT_STREQ(session().GameDirectory, chosenDirectory().c_str());
    EXPECT_STREQ(session().HandlingPath, expectedHandlingPath().c_str());
    EXPECT_EQ(readBytes(backupFile()), kOneVehicle);
    ASSERT_EQ(session().handlingSet.records.size(), 1u);
    EXPECT_EQ(identifierOf(*session().handlingSet.records.head()), "TESTCAR");
}

TEST_F(StartUp, NoFolderChosenEndsTheDialogWithResult1AndTouchesNothing) {
    const struct {
        const char* name;
        FolderAnswer answer;
    } cases[] = {
        {"browser cancelled", FolderAnswer::cancel()},
        {"item outside the file system", FolderAnswer::virtualFolder()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetTestHook();
        scriptFolderAnswer(c.answer);
        const StartUpRun run = startUp();

        EXPECT_FALSE(run.prepared);
        EXPECT_EQ(run.dialogResult, 1);
        EXPECT_EQ(testHookRecord().folderBrowsers.size(), 1u);
        EXPECT_EQ(unreleasedFolderItems(), 0);
        ASSERT_EQ(testHookRecord().messageBoxes.size(), 1u);
        const ShownMessageBox& box = testHookRecord().messageBoxes[0];
        EXPECT_EQ(box.text, "Can't run without Corvale directory");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(box.owner, run.window);
        EXPECT_NE(box.owner, nullptr);

        EXPECT_FALSE(rememberedValue());
        EXPECT_FALSE(fs::exists(backupFile()));
        EXPECT_TRUE(session().handlingSet.records.empty());
    }
}

// A choice that cannot be remembered still serves this run, silently.
TEST_F(StartUp, ChoiceThatCannotBeRememberedIsUsedForThisRun) {
    const fs::path notAFolder = root_ / "config-is-a-file";
    writeBytes(notAFolder, "x");
    useConfigHome(notAFolder);
    scriptFolderAnswer(FolderAnswer::folder(game_.string()));
    const StartUpRun run = startUp();

    EXPECT_TRUE(run.prepared);
    expectNoMessage();
    EXPECT_FALSE(rememberedValue());
    EXPECT_STREQ(session().HandlingPath, expectedHandlingPath().c_str());
    EXPECT_EQ(session().handlingSet.records.size(), 1u);
}

// [SECTION] Later starts

TEST_F(StartUp, LaterStartsAskNothingAndNeverOverwriteTheBackup) {
    scriptFolderAnswer(FolderAnswer::folder(game_.string()));
    ASSERT_TRUE(startUp().prepared);
    ASSERT_EQ(readBytes(backupFile()), kOneVehicle);

    writeBytes(handlingFile(), kTwoVehicles);  // as after a save
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE(start);
        resetTestHook();
        const StartUpRun run = startUp();
        EXPECT_TRUE(run.prepared);
        EXPECT_EQ(run.dialogResult, 0);
        expectNoBrowser();
        expectNoMessage();
        EXPECT_EQ(readBytes(backupFile()), kOneVehicle);
        EXPECT_EQ(session().handlingSet.records.size(), 2u);
    }
}

TEST_F(StartUp, BackupIsMadeAgainOnlyAfterItWasDeleted) {
    remember(REG_BINARY, storedForm(chosenDirectory()));
    ASSERT_TRUE(startUp().prepared);
    writeBytes(handlingFile(), kTwoVehicles);
    fs::remove(backupFile());
    ASSERT_TRUE(startUp().prepared);
    EXPECT_EQ(readBytes(backupFile()), kTwoVehicles);
}

TEST_F(StartUp, MissingHandlingFileGivesAnEmptySetAndNoBackup) {
    fs::remove(handlingFile());
    remember(REG_BINARY, storedForm(chosenDirectory()));
    const StartUpRun run = startUp();

    EXPECT_TRUE(run.prepared);
    EXPECT_EQ(run.dialogResult, 0);
    expectNoBrowser();
    expectNoMessage();
    EXPECT_FALSE(fs::exists(backupFile()));
    EXPECT_TRUE(session().handlingSet.records.empty());
    EXPECT_STREQ(session().HandlingPath, expectedHandlingPath().c_str());
}

// [SECTION] The remembered value

// Each case stores a value by hand; an accepted one is used without asking,
// a refused one makes start-up ask with the browser, whose choice replaces it.
TEST_F(StartUp, RememberedValueIsUsedOnlyWhenItIsATextThatFits) {
    const std::string dir = chosenDirectory();
    const std::string noTrailingNul = dir;
    // 490 characters leave room for the handling file's path, not the backup's.
    const std::string tooLongForBackup(490, 'd');
    const std::string tooLongForBoth(500, 'd');
    const struct {
        const char* name;
        DWORD type;
        std::string bytes;
        bool accepted;
        bool tooLong = false;  // remembered, but too long to use
    } cases[] = {
        {"as the editor stores it", REG_BINARY, storedForm(dir), true},
        {"string value with its NUL", REG_SZ, dir + '\0', true},
        {"binary text and NUL, no filler", REG_BINARY, dir + '\0', true},
        {"text without NUL, shorter than the buffer", REG_BINARY, noTrailingNul, true},
        {"NUL at the last of 512 bytes", REG_BINARY,
         std::string(dir + std::string(511 - dir.size(), '/')) + '\0', true},
        {"513 bytes", REG_BINARY, storedForm(dir) + '\0', false},
        {"512 bytes without a NUL", REG_BINARY, dir + std::string(512 - dir.size(), '/'), false},
        {"directory too long for the backup's path", REG_SZ, tooLongForBackup + '\0', false, true},
        {"directory too long for both paths", REG_SZ, tooLongForBoth + '\0', false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(backupFile());
        resetTestHook();
        remember(c.type, c.bytes);
        scriptFolderAnswer(FolderAnswer::folder(game_.string()));
        // A directory too long to use is said before the browser opens.
        std::size_t browsersBeforeTheBox = 99;
        if (c.tooLong) {
            scriptMessageBoxAnswer([&] {
                browsersBeforeTheBox = testHookRecord().folderBrowsers.size();
                return IDOK;
            });
        }
        const StartUpRun run = startUp();

        ASSERT_TRUE(run.prepared);
        if (c.tooLong) {
            ASSERT_EQ(testHookRecord().messageBoxes.size(), 1u);
            EXPECT_EQ(testHookRecord().messageBoxes[0].caption, "Warning");
            EXPECT_EQ(testHookRecord().messageBoxes[0].text,
                      "The remembered Corvale directory is too long to use:\n" + c.bytes.substr(0, c.bytes.size() - 1) +
                          "\nThe path of its handling file would be longer than 511 characters. Choose the game's "
                          "folder in the next window.");
            EXPECT_EQ(browsersBeforeTheBox, 0u);
        } else {
            expectNoMessage();
        }
        EXPECT_EQ(testHookRecord().folderBrowsers.size(), c.accepted ? 0u : 1u);
        const auto value = rememberedValue();
        ASSERT_TRUE(value);
        EXPECT_EQ(value->bytes, c.accepted ? c.bytes : storedForm(dir));
        EXPECT_STREQ(session().HandlingPath, expectedHandlingPath().c_str());
        EXPECT_EQ(readBytes(backupFile()), kOneVehicle);
        EXPECT_EQ(session().handlingSet.records.size(), 1u);
    }
}

// However the remembered directory separates its parts, the two paths are
// those of its clean form: the backup lands beside the handling file.
TEST_F(StartUp, RememberedDirectorySpellingsGiveTheSamePaths) {
    const std::string host = game_.string();  // "/tmp/tarvek-setup-xxxxxx/game"
    const std::string parent = root_.string();
    const std::string spellings[] = {
        host + "/",
        host,
        host + "//",
        parent + "//game/",
        "/" + host,
        windowsForm(host) + "\\\\",
        windowsForm(parent) + "/game",
    };
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        fs::remove(backupFile());
        resetTestHook();
        remember(REG_BINARY, storedForm(spelling));
        const StartUpRun run = startUp();

        ASSERT_TRUE(run.prepared);
        expectNoBrowser();
        EXPECT_STREQ(session().GameDirectory, spelling.c_str());
        EXPECT_STREQ(session().HandlingPath, expectedHandlingPath().c_str());
        EXPECT_STREQ(session().BackupPath, expectedBackupPath().c_str());
        EXPECT_EQ(readBytes(backupFile()), kOneVehicle);
    }
}

// [SECTION] The store's own contract

TEST_F(StartUp, LoadReportsTheBytesReadAndRefusesAValueLongerThanTheBuffer) {
    const std::string bytes("abc\0def", 7);
    ASSERT_TRUE(storeGameDirectory("CorvaleDir", bytes.data(), static_cast<DWORD>(bytes.size())));
    const auto value = rememberedValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_BINARY);
    EXPECT_EQ(value->bytes, bytes);

    char buffer[16] = {};
    DWORD count = sizeof buffer;
    ASSERT_TRUE(loadGameDirectory("CorvaleDir", buffer, count));
    EXPECT_EQ(count, bytes.size());
    EXPECT_EQ(std::string(buffer, count), bytes);

    count = static_cast<DWORD>(bytes.size()) - 1;
    EXPECT_FALSE(loadGameDirectory("CorvaleDir", buffer, count));
    count = sizeof buffer;
    EXPECT_FALSE(loadGameDirectory("NoSuchValue", buffer, count));
}

// Only the bytes read count as text, and the text needs room for its NUL.
TEST_F(StartUp, RememberedValueReadsAsTextUpToItsNulOrItsLastByte) {
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> text;  // nullopt: refused
    } cases[] = {
        {"as the editor stores it", storedForm("C:\\Games\\"), "C:\\Games\\"},
        {"no NUL, shorter than the buffer", "C:\\Games", "C:\\Games"},
        {"no NUL, 511 bytes", std::string(511, 'a'), std::string(511, 'a')},
        {"no NUL, 512 bytes", std::string(512, 'a'), std::nullopt},
        {"513 bytes with a NUL", storedForm("C:\\") + '\0', std::nullopt},
        {"empty value", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remember(REG_BINARY, c.bytes);
        char directory[kPathBufferSize];
        std::memset(directory, '#', sizeof directory);
        const bool accepted = loadRememberedGameDirectory(directory);
        EXPECT_EQ(accepted, c.text.has_value());
        if (accepted && c.text) {
            EXPECT_EQ(std::string(directory), *c.text);
        }
    }
}

TEST_F(StartUp, BrowserLeavesTheBufferAsItWasWhenNothingIsChosen) {
    char directory[kPathBufferSize];
    std::memset(directory, '#', sizeof directory);
    EXPECT_FALSE(chooseGameDirectory(directory));
    EXPECT_EQ(std::string(directory, sizeof directory), std::string(kPathBufferSize, '#'));
    EXPECT_FALSE(rememberedValue());

    scriptFolderAnswer(FolderAnswer::folder("/"));  // the root of the file system
    ASSERT_TRUE(chooseGameDirectory(directory));
    EXPECT_EQ(std::string(directory, sizeof directory), storedForm("\\"));
}

}  // namespace
