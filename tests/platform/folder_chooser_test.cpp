// The folder browser's window: what it lists, what OK would choose, and
// the keys. It measures its rows, so it needs a display; without one these
// tests are skipped (scripts/test-e2e-services.sh runs them under Xvfb).
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>

#include <cstdlib>
#include <string>
#include <vector>

#include "folder_chooser.h"
#include "layer.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using tarvek::layer::FolderChooserWindow;
using Outcome = FolderChooserWindow::Outcome;

// A DISPLAY that is set but empty counts as no display.
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && display[0];
}

// A game folder tree: games/{corvale/data, other}, and a file beside them.
class FolderChooser : public ::testing::Test {
protected:
    // A skip or a failed assertion here returns at once, and googletest then leaves out the test
    // body. The folders are therefore made only once the display is open.
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "needs an X display (xvfb-run)";
        ASSERT_TRUE(tarvek::layer::openDisplay());
        fs::create_directories(root.path() / "games" / "corvale" / "data");
        fs::create_directories(root.path() / "games" / "other");
        writeBytes(root.path() / "games" / "readme.txt", "not a folder");
    }

    // The path has no slash at its end, so the tests append "/corvale" and the like to it.
    std::string games() const { return (root.path() / "games").string(); }

    // FLTK numbers a browser's lines from 1 up to and including size(), unlike the children of a
    // group.
    static std::vector<std::string> entries(FolderChooserWindow& window) {
        std::vector<std::string> lines;
        for (int line = 1; line <= window.list().size(); ++line)
            lines.emplace_back(window.list().text(line));
        return lines;
    }

    // Entries carry a closing slash, so callers pass "corvale/" and not "corvale". The result 0 is
    // no line's number and stands for "not listed".
    static int lineOf(FolderChooserWindow& window, const std::string& entry) {
        for (int line = 1; line <= window.list().size(); ++line)
            if (entry == window.list().text(line)) return line;
        return 0;
    }

    // Selects an entry as a click or an arrow key does.
    static void select(FolderChooserWindow& window, const std::string& entry) {
        window.list().value(lineOf(window, entry));
        window.list().do_callback();
    }

    // FLTK keeps the key of the current event in this static, and handlers read it from there.
    // Calling handle() directly sends the key to the given widget whatever has the focus.
    static void pressKey(Fl_Widget& widget, int key) {
        Fl::e_keysym = key;
        widget.handle(FL_KEYBOARD);
    }

    ScratchFolder root;
};

// The caption is the system's whatever the caller asks; the caller's title
// is the shown text above the list, exactly as given ('@' and '&' too).
TEST_F(FolderChooser, CaptionIsFixedAndTheTitleStandsAboveTheList) {
    // In an FLTK label '@' can start a symbol and '&' can mark a shortcut, so the second title
    // shows whether the text survives both. The empty title checks that the prompt still takes up
    // room.
    for (const std::string title : {"Locate Corvale Directory", "Pick @b the & folder", ""}) {
        SCOPED_TRACE(title);
        FolderChooserWindow window(title, games());
        EXPECT_STREQ(window.label(), "Browse For Folder");
        EXPECT_EQ(std::string(window.prompt().label()), title);
        EXPECT_TRUE(window.prompt().visible());
        EXPECT_EQ(window.prompt().parent(), &window);
        // The prompt's bottom edge may touch the list but not overlap it: with the list at 30, a
        // bottom of 30 passes and 31 fails.
        EXPECT_LT(window.prompt().y() + window.prompt().h(), window.list().y() + 1);
        EXPECT_GT(window.prompt().h(), 0);
    }
}

TEST_F(FolderChooser, ListsTheSubfoldersOfTheStartFolderOnly) {
    FolderChooserWindow window("Locate Corvale Directory", games());
    // readme.txt lies in the same folder and must not appear.
    EXPECT_EQ(entries(window), (std::vector<std::string>{"../", "corvale/", "other/"}));
    EXPECT_EQ(window.listedFolder(), games());
    // With nothing selected, the choice is the listed folder itself.
    EXPECT_EQ(window.choice(), games());
    EXPECT_EQ(window.outcome(), Outcome::Pending);
}

TEST_F(FolderChooser, SelectingAnEntryMakesItTheChoice) {
    FolderChooserWindow window("t", games());
    select(window, "corvale/");
    EXPECT_EQ(window.choice(), games() + "/corvale");
    EXPECT_EQ(window.listedFolder(), games());
    select(window, "../");
    // The parent entry is resolved to a plain path, not left as the listed folder with "/.." after
    // it.
    EXPECT_EQ(window.choice(), root.path().string());
}

TEST_F(FolderChooser, EnterOpensTheSelectedFolder) {
    FolderChooserWindow window("t", games());
    select(window, "corvale/");
    pressKey(window.list(), FL_Enter);
    EXPECT_EQ(window.listedFolder(), games() + "/corvale");
    EXPECT_EQ(entries(window), (std::vector<std::string>{"../", "data/"}));

    // The list now shows corvale, so the same "../" leads back to games and not to the folder
    // above it.
    select(window, "../");
    pressKey(window.list(), FL_KP_Enter);
    EXPECT_EQ(window.listedFolder(), games());
}

TEST_F(FolderChooser, TypedPathIsOpenedWhenItIsAFolder) {
    FolderChooserWindow window("t", games());
    // The doubled slash, the "." and the closing slash must all go, leaving games/corvale/data.
    window.field().value((games() + "//corvale/./data/").c_str());
    window.field().do_callback();
    EXPECT_EQ(window.listedFolder(), games() + "/corvale/data");
    EXPECT_EQ(window.choice(), games() + "/corvale/data");

    // A path that names a file leaves the listing where the last good path put it.
    window.field().value((games() + "/readme.txt").c_str());
    window.field().do_callback();
    EXPECT_EQ(window.listedFolder(), games() + "/corvale/data");
}

TEST_F(FolderChooser, RootHasNoParentEntry) {
    FolderChooserWindow window("t", "/");
    EXPECT_EQ(window.listedFolder(), "/");
    EXPECT_EQ(lineOf(window, "../"), 0);
    // An empty list would also lack "../", so this shows that the root was really read.
    EXPECT_GT(window.list().size(), 0);
}

TEST_F(FolderChooser, MissingStartFolderStartsAtTheRoot) {
    // The parent games exists, yet the window goes to the root and not to the nearest existing
    // folder.
    FolderChooserWindow window("t", games() + "/missing");
    EXPECT_EQ(window.listedFolder(), "/");
}

TEST_F(FolderChooser, OkChoosesOnlyAnExistingFolder) {
    FolderChooserWindow window("t", games());
    // The field's callback is not run here, so choose() has to look at the typed text itself.
    // Otherwise the start folder would be accepted.
    window.field().value((games() + "/missing").c_str());
    window.choose();
    EXPECT_EQ(window.outcome(), Outcome::Pending);
    window.field().value((games() + "/readme.txt").c_str());
    window.choose();
    EXPECT_EQ(window.outcome(), Outcome::Pending);

    select(window, "other/");
    window.choose();
    EXPECT_EQ(window.outcome(), Outcome::Chosen);
    EXPECT_EQ(window.choice(), games() + "/other");
}

TEST_F(FolderChooser, EscapeAndTheCloseBoxCancel) {
    FolderChooserWindow byEscape("t", games());
    pressKey(byEscape, FL_Escape);
    EXPECT_EQ(byEscape.outcome(), Outcome::Cancelled);

    FolderChooserWindow byCloseBox("t", games());
    // FLTK runs a window's callback when its close box is clicked, so this stands in for the
    // click.
    byCloseBox.do_callback();
    EXPECT_EQ(byCloseBox.outcome(), Outcome::Cancelled);
}

INT_PTR CALLBACK quietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Shown by the layer's loop, the window is modal over an owner; without one,
// as the editor opens the browser, the dialog behind it stays usable.
TEST_F(FolderChooser, ModalOnlyOverAnOwner) {
    const HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, quietProc, 0);
    ASSERT_NE(dialog, nullptr);
    const struct {
        HWND owner;
        bool modal;
    } cases[] = {{nullptr, false}, {dialog, true}};
    for (const auto& c : cases) {
        FolderChooserWindow window("Pick the game", games());
        // Starts as the wrong answer, so the check below fails if the callback is not run.
        bool modal = !c.modal;
        // The state is read inside the callback because the window must be hidden again once
        // runModalWindow returns.
        EXPECT_TRUE(tarvek::layer::runModalWindow(window, c.owner, [&] {
            modal = window.shown() && window.modal();
            return true;
        }));
        EXPECT_EQ(modal, c.modal) << (c.owner ? "with an owner" : "without an owner");
        EXPECT_FALSE(window.shown());
    }
    DestroyWindow(dialog);
}

}  // namespace
