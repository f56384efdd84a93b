// What the editor tells at start-up and asks before a Save, so nothing of
// the handling file is lost without a word: the real dialog procedure on
// the real template, message boxes answered through the layer's test hook.
#include "editor_dialog.h"
#include "file_warnings.h"
#include "game_directory.h"
#include "message_loop.h"
#include "resource.h"
#include "startup.h"
#include "test_hook.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tarvek::layer;

namespace {

// A standard line the reader accepts.
std::string vehicleLine(const std::string& identifier) {
    return identifier +
           " 1500.0 2.0 4.5 1.4 0.0 0.1 -0.2 75 1.1 0.8 0.5 5 160.0 20.0 R P 8.0 0.5 1 32.0 1.2 0.1 0.25 0.5 "
           "20000 0.3 -0.15 0.5 0.0 4000 1 2\r\n";
}

// The line with its mass token (1500.0) replaced.
std::string withMass(std::string line, const std::string& mass) {
    return line.replace(line.find(" 1500.0 "), 8, " " + mass + " ");
}

const std::string kClean = vehicleLine("CAR") + vehicleLine("VAN");
// A modder's comment, a refused line (lower-case flags) and a good vehicle.
const std::string kDamaged = "; my mod v3\r\n" + vehicleLine("CAR") +
                             "BAD 1500.0 2.0 4.5 1.4 0.0 0.1 -0.2 75 1.1 0.8 0.5 5 160.0 20.0 R P 8.0 0.5 1 32.0 "
                             "1.2 0.1 0.25 0.5 20000 0.3 -0.15 0.5 0.0 4a00 1 2\r\n";

constexpr UINT kWarningBox = MB_OK | MB_ICONWARNING;
constexpr UINT kQuestion = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;

class FileWarningsTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (dialog_ != nullptr) DestroyWindow(dialog_);
        discardPostedMessages();
    }

    fs::path data() const { return game_.path() / "data"; }
    fs::path handlingPath() const { return data() / "handling.cfg"; }

    // Remembers the game folder (made by `prepare`, or holding `fileText`
    // as its handling file) and opens the editor window on it; the
    // messages posted at creation are then delivered, as the modal loop
    // would once the window is shown.
    void open(const std::function<void()>& prepare) {
        char directory[kPathBufferSize] = {};
        std::strcpy(directory, (game_.path().string() + "/").c_str());
        ASSERT_TRUE(storeGameDirectory(kGameDirectoryValueName, directory, kPathBufferSize));
        fs::create_directories(data());
        prepare();
        dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_EDITOR), nullptr, editorDialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
        posted_ = deliverPostedMessages();
    }
    void open(const std::string& fileText) {
        open([&] { writeBytes(handlingPath(), fileText); });
    }

    void save() { SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDM_SAVE, 0), 0); }
    void type(int id, const char* text) { SetDlgItemTextA(dialog_, id, text); }
    std::string text(int id) const {
        char buffer[64] = {};
        GetWindowTextA(GetDlgItem(dialog_, id), buffer, sizeof buffer);
        return buffer;
    }

    const std::vector<ShownMessageBox>& boxes() const { return testHookRecord().messageBoxes; }
    // Yes to the one question Save asks: the file is saved, and a Save after
    // that asks nothing (the file is Tarvek's own now). Returns the bytes
    // the first Save wrote.
    std::string saveWithYesThenAgain() {
        resetTestHook();
        scriptMessageBoxAnswer(IDYES);
        save();
        const std::vector<std::string> first = captions();
        EXPECT_EQ(first.size(), 2u) << "the question, then the saved box";
        EXPECT_EQ(first.empty() ? "" : first.back(), "Info: Saved handling.cfg");
        const std::string written = readBytes(handlingPath());
        resetTestHook();
        save();
        EXPECT_EQ(captions(), std::vector<std::string>{"Info: Saved handling.cfg"}) << "asked once";
        return written;
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> shown;
        for (const ShownMessageBox& box : boxes()) shown.push_back(box.caption + ": " + box.text.substr(0, 30));
        return shown;
    }

    ScratchFolder home_;
    ScratchFolder game_;
    ScopedEnvironment xdg_{"XDG_CONFIG_HOME", home_.path().string()};
    ScopedTestHook hook_;
    HWND dialog_ = nullptr;
    std::size_t posted_ = 0;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------
// Start-up: one warning box once the window is shown, or nothing
// ---------------------------------------------------------------------------

struct StartCase {
    const char* name;
    std::function<void(const fs::path& data)> prepare;
    std::vector<std::string> said;  // parts of the box's text; empty: no box
};

std::vector<StartCase> startCases() {
    const auto file = [](std::string text) {
        return [text](const fs::path& data) { writeBytes(data / "handling.cfg", text); };
    };
    std::string manyRefused;
    for (int i = 0; i < 20000; ++i) manyRefused += "BAD" + std::to_string(i) + " 1.0\r\n";
    std::string manyPartial;
    for (int i = 0; i < 20000; ++i) manyPartial += withMass(vehicleLine("CAR"), std::to_string(i) + ",5");
    return {
        {"a clean file", file(kClean), {}},
        {"only comments Save writes itself", file(";\r\n;the end\r\n"), {}},
        {"a damaged file",
         file(kDamaged),
         {"Tarvek can't read or won't write back 2 lines of handling.cfg:\n",
          "line 1: comment line dropped: Save writes only its own comments ('; my mod v3')\n",
          "line 3: standard line dropped: nFlags '4a00' is not 1 to 7 upper-case hex digits\n",
          "Save will leave them out. data/handling.cfg.original holds the file as it was when Tarvek first opened "
          "it. tarvek-cfg check lists them all."}},
        {"NUL bytes and cp1252 text",
         file(vehicleLine("CAR").substr(0, 40) + std::string("\0tail", 5) + "\r\n;caf\xE9\r\n"),
         {"2 lines", "a NUL byte ends the line's text", "(';caf\xE9')"}},
        {"a conflict a merge left marked",
         file("; <<< tarvek-cfg merge conflict: CAR fMass: base 1200.0, ours 1350, theirs 1400 >>>\r\n" + kClean),
         {"line 1: unresolved merge conflict: CAR fMass: base 1200.0, ours 1350, theirs 1400\n"}},
        {"20,000 refused lines: the first 8 and the count",
         file(manyRefused),
         {"20000 lines", "line 8: standard line dropped", "(and 19992 more entries)"}},
        {"numbers read in part",
         file(withMass(vehicleLine("CAR"), "1,650.0") + withMass(vehicleLine("VAN"), "heavy")),
         {"Tarvek reads 2 values only in part or not at all of handling.cfg:\n",
          "line 1: fMass '1,650.0' is read only in part; Save writes 1.0\n",
          "line 2: fMass 'heavy' is not a number; Save writes 0.0\n", "Save will write them as Tarvek reads them."}},
        {"lines left out and numbers read in part, in file order",
         file(kDamaged + withMass(vehicleLine("VAN"), "14o0.0")),
         {"Tarvek can't read or won't write back 2 lines, and reads 1 value only in part or not at all of "
          "handling.cfg:\n",
          "line 3: standard line dropped: nFlags '4a00' is not 1 to 7 upper-case hex digits\n"
          "line 4: fMass '14o0.0' is read only in part; Save writes 14.0\n",
          "Save will leave the lines out and write the values as Tarvek reads them."}},
        {"20,000 numbers read in part: the first 8 and the count",
         file(manyPartial),
         {"20000 values", "line 8: fMass '7,5' is read only in part; Save writes 7.0\n",
          "(and 19992 more entries)"}},
        {"no handling file",
         [](const fs::path&) {},
         {"Tarvek could not read the handling file\n", "/data/handling.cfg\n(No such file or directory).\n",
          "The form is empty. Save would create a new handling file there."}},
        {"no data folder in the game's folder",
         [](const fs::path& data) { fs::remove(data); },
         {"There is no data folder in\n", "\nso it is not the game's folder. Choose the game's folder with Config > "
                                           "Set Corvale Directory."}},
        {"a folder where the file should be",
         [](const fs::path& data) { fs::create_directory(data / "handling.cfg"); },
         {"/data/handling.cfg\n(is a folder).\n",
          "Save asks before it replaces the file on disk with the empty form."}},
    };
}

TEST_F(FileWarningsTest, StartUpSaysOnceWhatApplies) {
    for (const StartCase& c : startCases()) {
        SCOPED_TRACE(c.name);
        resetTestHook();
        if (dialog_) DestroyWindow(dialog_);
        dialog_ = nullptr;
        fs::remove_all(data());
        open([&] { c.prepare(data()); });
        if (c.said.empty()) {
            EXPECT_EQ(posted_, 0u);
            EXPECT_TRUE(boxes().empty());
            continue;
        }
        EXPECT_EQ(posted_, 1u);
        ASSERT_EQ(boxes().size(), 1u);
        // The box is for the window on screen: shown first if it isn't yet.
        if (std::getenv("DISPLAY") != nullptr) {
            EXPECT_TRUE(IsWindowVisible(dialog_));
        }
        EXPECT_EQ(boxes()[0].owner, dialog_);
        EXPECT_EQ(boxes()[0].caption, "Warning");
        EXPECT_EQ(boxes()[0].type, kWarningBox);
        for (const std::string& part : c.said) EXPECT_TRUE(contains(boxes()[0].text, part)) << boxes()[0].text;
        EXPECT_EQ(deliverPostedMessages(), 0u) << "said once";
    }
}

// The copy is refused by a file size limit below the file's size: the write
// fails with EFBIG (SIGXFSZ ignored), as on a full disk.
TEST_F(FileWarningsTest, ABackupThatCanNotBeMadeIsSaid) {
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    open([&] {
        writeBytes(handlingPath(), kClean);
        rlimit small = before;
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    });
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &old, nullptr);

    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Warning");
    EXPECT_EQ(boxes()[0].text, "The backup copy of the handling file could not be made\n" + game_.path().string() +
                                   "/data/handling.cfg.original\n(writing failed).\nNo copy of the original "
                                   "handling file exists yet.");
    EXPECT_FALSE(fs::exists(data() / "handling.cfg.original"));
}

TEST_F(FileWarningsTest, AFilePathOf259CharactersIsShownAndSaved) {
    // Folders of 50 characters down to a handling file path of 259.
    fs::path game = game_.path();
    const std::size_t tail = std::string("/data/handling.cfg").size();
    while (game.string().size() + tail < 259) {
        const std::size_t room = 259 - tail - game.string().size() - 1;
        game /= std::string(room < 50 ? room : 50, 'g');
    }
    fs::create_directories(game / "data");
    const fs::path path = game / "data" / "handling.cfg";
    ASSERT_EQ(path.string().size(), 259u);
    writeBytes(path, kDamaged);
    char directory[kPathBufferSize] = {};
    std::strcpy(directory, (game.string() + "/").c_str());
    ASSERT_TRUE(storeGameDirectory(kGameDirectoryValueName, directory, kPathBufferSize));
    dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_EDITOR), nullptr, editorDialogProc, 0);
    ASSERT_NE(dialog_, nullptr);
    deliverPostedMessages();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(contains(boxes()[0].text, "2 lines"));

    scriptMessageBoxAnswer(IDYES);
    save();
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[2].text, "Saved handling.cfg");
    EXPECT_EQ(treeOf(game / "data"), (std::set<std::string>{"handling.cfg", "handling.cfg.original"}));
}

// ---------------------------------------------------------------------------
// Save: the questions, No writing nothing
// ---------------------------------------------------------------------------

TEST_F(FileWarningsTest, LeftOutLinesAreAskedAboutOnceAndNoWritesNothing) {
    open(kDamaged);
    resetTestHook();
    type(IDC_MASS, "1234");

    for (int no : {IDNO, IDCANCEL}) {  // the No button, or Escape (as Wine answers it)
        scriptMessageBoxAnswer(no);
        save();
        ASSERT_EQ(boxes().size(), 1u) << no;
        EXPECT_EQ(boxes()[0].text, leftOutQuestion(2, 1));
        EXPECT_EQ(boxes()[0].caption, "Warning");
        EXPECT_EQ(boxes()[0].type, kQuestion);
        EXPECT_EQ(readBytes(handlingPath()), kDamaged) << "byte for byte";
        EXPECT_EQ(text(IDC_MASS), "1234") << "the edit stays";
        resetTestHook();
    }

    EXPECT_TRUE(contains(saveWithYesThenAgain(), "CAR            1234.0\t"));
}

TEST_F(FileWarningsTest, NumbersReadInPartAreAskedAboutAndNoWritesNothing) {
    const std::string partial = withMass(vehicleLine("CAR"), "1,650.0") + vehicleLine("VAN");
    open(partial);
    resetTestHook();
    scriptMessageBoxAnswer(IDNO);
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text,
              "Save will write 1 value of handling.cfg differently from the file, as Tarvek reads it (the first: "
              "line 1, fMass '1,650.0' as 1.0). Save anyway?");
    EXPECT_EQ(boxes()[0].caption, "Warning");
    EXPECT_EQ(boxes()[0].type, kQuestion);
    EXPECT_EQ(readBytes(handlingPath()), partial) << "byte for byte";

    EXPECT_TRUE(contains(saveWithYesThenAgain(), "CAR            1.0\t"));
}

TEST_F(FileWarningsTest, TheAccountQuestionCountsLinesAndValues) {
    HandlingSet set;
    const LoadAccount both =
        readHandlingTextAccounted(kDamaged + withMass(vehicleLine("VAN"), "heavy") + withMass(vehicleLine("BUS"), "2x"), set);
    EXPECT_EQ(accountQuestion(both),
              "Save will leave out 2 lines of handling.cfg that Tarvek can't read or won't write back (the first: "
              "line 1), and write 2 values differently from the file, as Tarvek reads them (the first: line 4, "
              "fMass 'heavy' as 0.0). Save anyway?");
    const LoadAccount lines = readHandlingTextAccounted(kDamaged, set);
    EXPECT_EQ(accountQuestion(lines), leftOutQuestion(2, 1));
}

TEST_F(FileWarningsTest, TheLeftOutQuestionWordsItsCount) {
    EXPECT_EQ(leftOutQuestion(3, 82),
              "Save will leave out 3 lines of handling.cfg that Tarvek can't read or won't write back (the first: "
              "line 82). Save anyway?");
    EXPECT_EQ(unreadFileQuestion("Permission denied", 1),
              "Tarvek could not read handling.cfg when it started (Permission denied). Saving now replaces the "
              "file on disk with what the editor shows (1 vehicle). Save anyway?");
}

struct UnreadCase {
    const char* name;
    std::function<void(const fs::path& file)> makeUnreadable;
    std::function<void(const fs::path& file)> makeReadable;
    const char* reason;
};

// A file that exists but can't be read at start: made readable and writable
// before Save, which must not replace it without asking.
TEST_F(FileWarningsTest, AFileUnreadableAtStartIsNeverReplacedWithoutYes) {
    const std::string other = vehicleLine("KEEPME") + "; the other program's text\r\n";
    std::vector<UnreadCase> cases = {
        {"a folder at start",
         [](const fs::path& file) { fs::create_directory(file); },
         [&](const fs::path& file) {
             fs::remove(file);
             writeBytes(file, other);
         },
         "is a folder"},
    };
    if (geteuid() != 0)  // root reads any file
        cases.push_back({"no read permission at start",
                         [&](const fs::path& file) {
                             writeBytes(file, other);
                             fs::permissions(file, fs::perms::none);
                         },
                         [](const fs::path& file) { fs::permissions(file, fs::perms(0644)); },
                         "Permission denied"});
    for (const UnreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (dialog_) DestroyWindow(dialog_);
        fs::remove_all(data());
        open([&] { c.makeUnreadable(handlingPath()); });
        c.makeReadable(handlingPath());
        resetTestHook();

        scriptMessageBoxAnswer(IDNO);
        save();
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, unreadFileQuestion(c.reason, 0));
        EXPECT_EQ(boxes()[0].type, kQuestion);
        EXPECT_EQ(readBytes(handlingPath()), other) << "byte for byte";

        resetTestHook();
        save();  // Enter: No is the default
        EXPECT_EQ(readBytes(handlingPath()), other);

        EXPECT_FALSE(contains(saveWithYesThenAgain(), "KEEPME"));
    }
}

TEST_F(FileWarningsTest, AFileMissingAtStartIsCreatedWithoutAQuestion) {
    open([] {});
    resetTestHook();
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Saved handling.cfg");
    EXPECT_TRUE(contains(readBytes(handlingPath()), ";the end\r\n"));
}

TEST_F(FileWarningsTest, AFileThatAppearsAfterStartIsAskedAbout) {
    open([] {});
    writeBytes(handlingPath(), kClean);
    resetTestHook();
    save();  // No, the default
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, unreadFileQuestion("No such file or directory", 0));
    EXPECT_EQ(readBytes(handlingPath()), kClean);
}

TEST_F(FileWarningsTest, ChangesAnotherProgramMadeAreAskedAbout) {
    open(kClean);
    const std::string changed = kClean + vehicleLine("NEWCAR");
    writeBytes(handlingPath(), changed);
    resetTestHook();

    scriptMessageBoxAnswer(IDNO);
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, changedOnDiskQuestion());
    EXPECT_EQ(boxes()[0].type, kQuestion);
    EXPECT_EQ(readBytes(handlingPath()), changed);

    EXPECT_FALSE(contains(saveWithYesThenAgain(), "NEWCAR"));
}

// A save written in place and stopped part way left the old bytes beside
// the file: the start says what happened and where they are, makes no
// backup of the part-written file, touches neither file, and Save writes
// nothing while the copy is there.
TEST_F(FileWarningsTest, ACopyLeftByAnInterruptedSaveIsSaidAndBothFilesStay) {
    const fs::path side = data() / "handling.cfg.before-save";
    open([&] {
        writeBytes(handlingPath(), vehicleLine("CAR").substr(0, 50));
        writeBytes(side, kClean);
    });
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(contains(boxes()[0].text, "A save of handling.cfg did not finish")) << boxes()[0].text;
    EXPECT_TRUE(contains(boxes()[0].text, "is in\n" + side.string() + "\n")) << boxes()[0].text;
    EXPECT_FALSE(fs::exists(data() / "handling.cfg.original"));

    resetTestHook();
    scriptMessageBoxAnswer(IDYES);  // any question Save asks first
    save();
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back().caption, "Error");
    EXPECT_TRUE(contains(boxes().back().text, "An earlier save of this file did not finish: " + side.string()))
        << boxes().back().text;
    EXPECT_EQ(readBytes(handlingPath()), vehicleLine("CAR").substr(0, 50));
    EXPECT_EQ(readBytes(side), kClean);
}

// A file with a second name (a hard link, as a mod manager deploys it) is
// written in place, so both names hold the saved file; the "Saved" box says
// so and why.
TEST_F(FileWarningsTest, AHardLinkedFileIsSavedInPlaceAndTheBoxSaysWhy) {
    open(kClean);
    const fs::path other = game_.path() / "deployed.cfg";
    fs::create_hard_link(handlingPath(), other);
    type(IDC_MASS, "1234.5");
    resetTestHook();
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Saved handling.cfg\n\nIt was written in place: it has more than one name (hard "
                               "links), and each of them sees the new contents.");
    EXPECT_TRUE(contains(readBytes(handlingPath()), "1234.5"));
    EXPECT_EQ(readBytes(other), readBytes(handlingPath()));
    EXPECT_EQ(fs::hard_link_count(handlingPath()), 2u);
    EXPECT_FALSE(fs::exists(data() / "handling.cfg.before-save"));
}

// Config on a folder without a data folder says so plainly.
TEST_F(FileWarningsTest, ConfigOnAFolderWithoutDataSaysSo) {
    open(kClean);
    const fs::path elsewhere = game_.path() / "not-the-game";
    fs::create_directories(elsewhere);
    resetTestHook();
    scriptFolderAnswer(FolderAnswer::folder(elsewhere.string()));
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDM_SET_DIRECTORY, 0), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Warning");
    EXPECT_EQ(boxes()[0].text, "There is no data folder in\n" + elsewhere.string() +
                                   "/\nso it is not the game's folder. Choose the game's folder with Config > Set "
                                   "Corvale Directory.");

    resetTestHook();
    scriptFolderAnswer(FolderAnswer::folder(game_.path().string()));
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDM_SET_DIRECTORY, 0), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Restart Tarvek for new setting to take effect");
}

// Whether another program changed the file can't be checked (here a loop
// of links stands at its path, which stat() refuses even to the superuser):
// Save asks, with the system's reason, and No writes nothing.
TEST_F(FileWarningsTest, AFileThatCanNotBeCheckedIsAskedAbout) {
    open(kClean);
    fs::remove(handlingPath());
    fs::create_symlink(data() / "loop.cfg", handlingPath());
    fs::create_symlink(handlingPath(), data() / "loop.cfg");
    resetTestHook();
    save();  // No, the default
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Tarvek could not check whether another program changed handling.cfg (" +
                                   std::string(std::strerror(ELOOP)) + "). Save anyway?");
    EXPECT_EQ(boxes()[0].type, kQuestion);
    EXPECT_TRUE(fs::is_symlink(handlingPath()));
    EXPECT_TRUE(fs::is_symlink(data() / "loop.cfg"));
}

// Another program writes the file while the "Saved" box is up: the file on
// disk is no longer what was saved, and the next Save asks before it
// replaces it.
TEST_F(FileWarningsTest, AChangeMadeWhileTheSavedBoxIsUpIsAskedAbout) {
    open(kClean);
    resetTestHook();
    const std::string theirs = kClean + vehicleLine("THEIRCAR");
    scriptMessageBoxAnswer([&] {
        writeBytes(handlingPath(), theirs);
        return IDOK;
    });
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Saved handling.cfg");

    resetTestHook();
    scriptMessageBoxAnswer(IDNO);
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, changedOnDiskQuestion());
    EXPECT_EQ(readBytes(handlingPath()), theirs);
}

TEST_F(FileWarningsTest, ACleanFileSavesWithoutAQuestion) {
    open(kClean);
    resetTestHook();
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Saved handling.cfg");
    EXPECT_EQ(unusedMessageBoxAnswers(), 0u);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Values typed into the form that are not read whole
// ---------------------------------------------------------------------------

std::string typedQuestion(const std::vector<std::string>& lines) {
    std::string text = "Tarvek reads " + std::to_string(lines.size()) +
                       (lines.size() == 1 ? " value" : " values") + " typed into the form only in part or not at all:\n";
    for (const std::string& line : lines) text += line + "\n";
    return text + "Save anyway?";
}

// What choosing the vehicle in the list sends.
void choose(HWND dialog, const std::string& identifier) {
    LRESULT index = 0;
    const LRESULT count = SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_GETCOUNT, 0, 0);
    for (char entry[32] = {}; index < count; ++index) {
        SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_GETLBTEXT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(entry));
        if (identifier == entry) break;
    }
    ASSERT_LT(index, count) << identifier;
    SendDlgItemMessageA(dialog, IDC_VEHICLE_LIST, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_VEHICLE_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_VEHICLE_LIST)));
}

TEST_F(FileWarningsTest, TypedTextNotReadWholeIsAskedAboutAndNoKeepsTheForm) {
    open(kClean);
    resetTestHook();
    type(IDC_MASS, "1,5");
    type(IDC_TRACTION_LOSS, "abc");
    type(IDC_NUMBER_OF_GEARS, "4.5");
    type(IDC_MONETARY_VALUE, "3.00");  // an integer with zero decimals is read whole
    type(IDC_BRAKE_BIAS, "1650.044");  // rounding only

    for (int no : {IDNO, IDCANCEL}) {
        scriptMessageBoxAnswer(no);
        save();
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, typedQuestion({"CAR: Mass '1,5' is saved as 1.0",
                                                  "CAR: Traction Loss 'abc' is saved as 0.00",
                                                  "CAR: Number Of Gears '4.5' is saved as 4"}));
        EXPECT_EQ(boxes()[0].caption, "Warning");
        EXPECT_EQ(boxes()[0].type, kQuestion);
        EXPECT_EQ(readBytes(handlingPath()), kClean) << "nothing written";
        EXPECT_EQ(text(IDC_MASS), "1,5") << "the form stays";
        EXPECT_EQ(text(IDC_TRACTION_LOSS), "abc");
        resetTestHook();
    }

    const std::string written = saveWithYesThenAgain();
    EXPECT_TRUE(contains(written, "CAR            1.0\t")) << written;
    EXPECT_EQ(text(IDC_MASS), "1.00") << "the form shows what was saved";
}

TEST_F(FileWarningsTest, TypedTextIsAskedAboutPerFieldUntilItIsReadWholeOrSaved) {
    open(kClean + "! VAN 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\r\n");
    resetTestHook();
    type(IDC_MASS, "1,5");
    choose(dialog_, "VAN");  // commits CAR; the text is gone from the form
    type(IDC_MASS, "2,5");
    type(IDC_EXTRA_EDIT_1, "0.5.5");
    choose(dialog_, "CAR");
    choose(dialog_, "VAN");  // CAR's mass shows 1.00, as stored: still asked about
    type(IDC_MASS, "2x");    // the same field again: one entry, the last text
    type(IDC_TRACTION_LOSS, "bad");
    type(IDC_TRACTION_LOSS, "0.25");  // typed again, read whole: not asked
    scriptMessageBoxAnswer(IDNO);
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, typedQuestion({"CAR: Mass '1,5' is saved as 1.0", "VAN: Mass '2x' is saved as 2.0",
                                              "VAN: LeanFwdCOM '0.5.5' is saved as 0.500"}));
    resetTestHook();
    choose(dialog_, "CAR");
    type(IDC_MASS, "1700");  // a new value, read whole
    scriptMessageBoxAnswer(IDNO);
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, typedQuestion({"VAN: Mass '2x' is saved as 2.0",
                                              "VAN: LeanFwdCOM '0.5.5' is saved as 0.500"}));
}

TEST_F(FileWarningsTest, TypedTextNamesTheLabelShownAndListsEightAndTheCount) {
    const std::string boat = vehicleLine("BOAT").replace(vehicleLine("BOAT").find(" 4000 "), 6, " 84000 ") + kClean;
    open(boat);
    resetTestHook();
    const int edits[] = {IDC_MASS, IDC_DIMENSION_X, IDC_DIMENSION_Y, IDC_DIMENSION_Z, IDC_CENTRE_OF_MASS_X,
                         IDC_CENTRE_OF_MASS_Y, IDC_CENTRE_OF_MASS_Z, IDC_PERCENT_SUBMERGED, IDC_TRACTION_MULTIPLIER,
                         IDC_TRACTION_LOSS};
    for (int edit : edits) type(edit, "x");
    // Longer than the 31 characters the form reads back: not read whole.
    type(IDC_TRACTION_BIAS, "0.12345678901234567890123456789012345");
    scriptMessageBoxAnswer(IDNO);
    save();
    ASSERT_EQ(boxes().size(), 1u);
    const std::string& asked = boxes()[0].text;
    EXPECT_TRUE(contains(asked, "Tarvek reads 11 values typed into the form")) << asked;
    EXPECT_TRUE(contains(asked, "BOAT: Center Of Mass Z 'x' is saved as 0.00\nBOAT: Percent Submerged 'x' is saved as 0\n"
                                "(and 3 more)\nSave anyway?"))
        << asked;
    EXPECT_EQ(readBytes(handlingPath()), boat) << "nothing written";

    resetTestHook();
    for (int edit : edits) type(edit, "1");
    scriptMessageBoxAnswer(IDNO);
    save();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text,
              typedQuestion({"BOAT: Speed Steer Falloff '0.12345678901234567890123456789...' is saved as 0.12"}));
}

}  // namespace
