// The dialog manager: creating the editor's dialog, its messages, the
// modal loop, focus and the keys the dialog owns, without a display.
#include "dialog_fixture.h"
#include "layer.h"

#include "resource.h"

#include <FL/Fl_Image.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <string>

using namespace layer_test;
using tarvek::layer::horizontalPixels;
using tarvek::layer::verticalPixels;

namespace {

using DialogTest = EditorDialogTest;

TEST(DialogUnits, MapToPixelsWithBaseUnitsSixByThirteenRounded) {
    tarvek::layer::setScreenScale(1.0);
    const struct {
        int units, x, y;
    } cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {8, 12, 13}, {9, 14, 15}, {12, 18, 20}, {147, 221, 239}, {556, 834, 904}, {350, 525, 569}};
    for (const auto& c : cases) {
        EXPECT_EQ(horizontalPixels(c.units), c.x) << c.units;
        EXPECT_EQ(verticalPixels(c.units), c.y) << c.units;
    }
}

TEST_F(DialogTest, WindowHasTheTemplatesSizeBelowAMenuBar) {
    open();
    Fl_Window* window = tarvek::layer::flWindowOf(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->w(), 834);
    EXPECT_EQ(window->h(), 569 + tarvek::layer::kMenuBarHeight);
    EXPECT_STREQ(window->label(), "Tarvek 1.2");
    EXPECT_EQ(tarvek::layer::flWindowOf(item(1000)), window);  // a control's window is its dialog's
    EXPECT_EQ(tarvek::layer::flWindowOf(nullptr), nullptr);
    EXPECT_FALSE(window->shown());  // the template has no WS_VISIBLE
    // The vehicle list at 9, 9 units lies 14, 15 pixels into the client area.
    Fl_Widget& list = widget(1000);
    EXPECT_EQ(list.x(), 14);
    EXPECT_EQ(list.y(), tarvek::layer::kMenuBarHeight + 15);
    EXPECT_EQ(list.w(), 221);
}

// The whole dialog follows the screen's scale: its size, the menu bar, the
// controls' rectangles and the font; at 2 it is exactly twice the size.
TEST_F(DialogTest, ScaleSizesTheWindowControlsAndFont) {
    const struct {
        double scale;
        int width, height, menuBar, listX, listY, listW, font;
    } cases[] = {{1.0, 834, 569, 20, 14, 15, 221, 11}, {2.0, 1668, 1138, 40, 27, 29, 441, 22},
                 {1.5, 1251, 853, 30, 20, 22, 331, 17}};
    for (const auto& c : cases) {
        tarvek::layer::setScreenScale(c.scale);
        open();
        const Fl_Window& window = *tarvek::layer::flWindowOf(dialog);
        EXPECT_EQ(window.w(), c.width) << c.scale;
        EXPECT_EQ(window.h(), c.height + c.menuBar) << c.scale;
        const Fl_Widget& list = widget(1000);
        EXPECT_EQ(list.x(), c.listX) << c.scale;
        EXPECT_EQ(list.y(), c.menuBar + c.listY) << c.scale;
        EXPECT_EQ(list.w(), c.listW) << c.scale;
        EXPECT_EQ(widget(1002).labelsize(), c.font) << c.scale;  // a check box: its box follows the font
        DestroyWindow(dialog);
        dialog = nullptr;
    }
    tarvek::layer::setScreenScale(1.0);
}

TEST_F(DialogTest, InitDialogNamesTheFirstTabStopAndTheInitParameter) {
    open(true);
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen()[0].message, static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(reinterpret_cast<HWND>(seen()[0].wParam), item(1000));
    EXPECT_EQ(seen()[0].lParam, 0x1234);
}

TEST_F(DialogTest, InitDialogReturningTrueGivesTheFirstTabStopTheFocus) {
    for (const INT_PTR initResult : {TRUE, FALSE}) {
        SetFocus(nullptr);
        reaction() = [initResult](HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? initResult : FALSE; };
        open();
        EXPECT_EQ(GetFocus() == item(1000), initResult == TRUE) << initResult;
        DestroyWindow(dialog);
        dialog = nullptr;
    }
}

TEST_F(DialogTest, EndDialogDuringInitDialogEndsItBeforeItIsShown) {
    // Without a display: showing the window would fail and give -1.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    reaction() = [](HWND window, UINT message, WPARAM, LPARAM) {
        if (message == WM_INITDIALOG) EndDialog(window, 7);
        return FALSE;
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, recordingProc, 0), 7);
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].message, static_cast<UINT>(WM_INITDIALOG));
}

TEST_F(DialogTest, UnknownTemplateFailsWithMinusOne) {
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, recordingProc, 0), -1);
    EXPECT_EQ(CreateDialogParamA(nullptr, "NOSUCH", nullptr, recordingProc, 0), nullptr);
    EXPECT_TRUE(seen().empty());
}

// The loop that runs while a message box is up works before the dialog is
// shown: it delivers posted messages whatever window is (not) on screen.
TEST_F(DialogTest, ModalLoopRunsWhileTheDialogIsNotYetShown) {
    bool delivered = false;
    reaction() = [&](HWND window, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_INITDIALOG) {
            PostMessageA(window, WM_COMMAND, 42, 0);
            EXPECT_TRUE(tarvek::layer::runModalLoop([&] { return delivered; }));
        }
        if (message == WM_COMMAND && LOWORD(wParam) == 42) delivered = true;
        return FALSE;
    };
    open();
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(tarvek::layer::flWindowOf(dialog)->shown());
}

// As a message loop on Windows: what ends the dialog stops the loop before
// the next posted message, which is then dropped with the dialog.
TEST_F(DialogTest, ModalLoopStopsAtTheMessageThatEndsTheWait) {
    open();
    bool ended = false;
    reaction() = [&](HWND, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND && LOWORD(wParam) == 1) ended = true;
        return FALSE;
    };
    PostMessageA(dialog, WM_COMMAND, 1, 0);
    PostMessageA(dialog, WM_COMMAND, 2, 0);
    EXPECT_TRUE(tarvek::layer::runModalLoop([&] { return ended; }));
    EXPECT_EQ(commands(), (std::vector<Command>{{1, 0, nullptr}}));
}

TEST_F(DialogTest, PostedMessagesWaitForTheLoopAndArriveInOrder) {
    open();
    EXPECT_TRUE(PostMessageA(dialog, WM_COMMAND, 1, 0));
    EXPECT_TRUE(PostMessageA(item(1001), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("posted")));
    EXPECT_TRUE(PostMessageA(dialog, WM_COMMAND, 2, 0));
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x4), WM_COMMAND, 3, 0));
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(text(1001), "");
    EXPECT_EQ(tarvek::layer::deliverPostedMessages(), 3u);
    const HWND mass = item(1001);
    EXPECT_EQ(commands(), (std::vector<Command>{{1, 0, nullptr}, {1001, EN_UPDATE, mass}, {1001, EN_CHANGE, mass}, {2, 0, nullptr}}));
    EXPECT_EQ(text(1001), "posted");
}

TEST_F(DialogTest, MessagesForADestroyedDialogAreDropped) {
    open();
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    const HWND gone = dialog;
    DestroyWindow(dialog);
    dialog = nullptr;
    EXPECT_EQ(tarvek::layer::deliverPostedMessages(), 0u);
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(GetDlgItem(gone, 1000), nullptr);
    EXPECT_EQ(SendMessageA(gone, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(gone));
}

TEST_F(DialogTest, ADialogCanDestroyItselfFromItsProcedure) {
    reaction() = [](HWND window, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND && LOWORD(wParam) == 99) {
            EXPECT_TRUE(DestroyWindow(window));
        }
        return FALSE;
    };
    open();
    const HWND list = item(1000);
    SendMessageA(dialog, WM_COMMAND, 99, 0);
    EXPECT_EQ(GetDlgItem(dialog, 1000), nullptr);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 0);
    dialog = nullptr;
}

// A widget put last into the dialog's window: when the window deletes it,
// it asks whether the controls are still there.
class TeardownProbe final : public Fl_Widget {
public:
    TeardownProbe(std::vector<HWND> controls, std::vector<bool>& alive)
        : Fl_Widget(0, 0, 1, 1), controls_(std::move(controls)), alive_(alive) {}
    ~TeardownProbe() override {
        for (HWND control : controls_) alive_.push_back(tarvek::layer::findWindow(control) != nullptr);
    }
    void draw() override {}

private:
    std::vector<HWND> controls_;
    std::vector<bool>& alive_;
};

// The widgets of a dialog can reach their controls until they are deleted:
// the window and its widgets go before the controls.
TEST_F(DialogTest, DestroyingADialogDeletesTheWidgetsBeforeTheControls) {
    open();
    std::vector<bool> alive;
    tarvek::layer::flWindowOf(dialog)->add(new TeardownProbe({item(1000), item(1001), item(1002)}, alive));
    EXPECT_TRUE(DestroyWindow(dialog));
    dialog = nullptr;
    EXPECT_EQ(alive, (std::vector<bool>{true, true, true}));
}

TEST_F(DialogTest, CloseUnhandledBecomesIdCancelAndEndDialogEndsIt) {
    open();
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    tarvek::layer::deliverPostedMessages();
    EXPECT_EQ(commands(), (std::vector<Command>{{IDCANCEL, BN_CLICKED, nullptr}}));
    EXPECT_TRUE(EndDialog(dialog, 3));
    EXPECT_FALSE(EndDialog(nullptr, 3));
}

TEST_F(DialogTest, CloseBoxMenuAndKeysReachTheProcedure) {
    open();
    Fl_Window& window = *tarvek::layer::flWindowOf(dialog);
    struct Case {
        const char* what;
        std::function<void()> act;
        UINT message;
        WPARAM wParam;
    };
    auto menuItem = [&](const char* label) {
        auto* bar = dynamic_cast<Fl_Menu_Bar*>(window.child(0));
        const Fl_Menu_Item* found = bar ? bar->find_item(label) : nullptr;
        EXPECT_NE(found, nullptr) << label;
        if (found) found->do_callback(bar);
    };
    const std::vector<Case> cases = {
        {"close box", [&] { Fl::e_number = FL_CLOSE; window.do_callback(); }, WM_CLOSE, 0},
        {"Alt+F4", [&] { pressKey(window, FL_F + 4, "", FL_ALT); }, WM_CLOSE, 0},
        {"Enter", [&] { pressKey(window, FL_Enter); }, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)},
        {"keypad Enter", [&] { pressKey(window, FL_KP_Enter); }, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)},
        {"Escape", [&] { pressKey(window, FL_Escape); }, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
        {"File > Save", [&] { menuItem("&File/&Save"); }, WM_COMMAND, 40009},
        {"File > Exit", [&] { menuItem("&File/E&xit"); }, WM_COMMAND, 40006},
        {"Config > Set Corvale Directory", [&] { menuItem("C&onfig/Set Corvale Directory"); }, WM_COMMAND, 40007},
    };
    for (const Case& c : cases) {
        seen().clear();
        c.act();
        ASSERT_FALSE(seen().empty()) << c.what;
        EXPECT_EQ(seen()[0].message, c.message) << c.what;
        EXPECT_EQ(seen()[0].wParam, c.wParam) << c.what;
        EXPECT_EQ(seen()[0].lParam, 0) << c.what;
        tarvek::layer::discardPostedMessages();  // the IDCANCEL that follows an unhandled WM_CLOSE
    }
}

TEST_F(DialogTest, TabFollowsTheTemplateOrderOfTabStopsAndSkipsDisabledOnes) {
    open();
    Fl_Widget& window = windowWidget();
    EnableWindow(item(1051), FALSE);
    struct Case {
        int state;  // 0 for Tab, FL_SHIFT for Shift+Tab
        int focused;
    };
    ASSERT_EQ(SetFocus(item(1000)) != nullptr || GetFocus() == item(1000), true);
    const Case cases[] = {{0, 1001}, {0, 1035}, {0, 1029}, {FL_SHIFT, 1035}, {FL_SHIFT, 1001}, {FL_SHIFT, 1000},
                          {FL_SHIFT, 1026}, {0, 1000}};
    for (const Case& c : cases) {
        EXPECT_TRUE(pressKey(window, FL_Tab, "\t", c.state));
        EXPECT_EQ(GetFocus(), item(c.focused)) << c.focused;
    }
}

TEST_F(DialogTest, ArrowsOnACheckBoxMoveAlongTheTemplateOrder) {
    open();
    Fl_Widget& window = windowWidget();
    SetFocus(item(1002));
    pressKey(window, FL_Down);
    EXPECT_EQ(GetFocus(), item(1006));
    pressKey(window, FL_Right);
    EXPECT_EQ(GetFocus(), item(1010));
    pressKey(window, FL_Up);
    EXPECT_EQ(GetFocus(), item(1006));
    SetFocus(item(1001));
    pressKey(window, FL_Down);  // an edit keeps its arrows
    EXPECT_EQ(GetFocus(), item(1001));
}

TEST_F(DialogTest, SetFocusReturnsThePreviousFocus) {
    open();
    SetFocus(item(1000));
    EXPECT_EQ(SetFocus(item(1001)), item(1000));
    EXPECT_EQ(GetFocus(), item(1001));
    EXPECT_EQ(SetFocus(item(1062)), nullptr);  // the layer's labels take no focus
    EXPECT_EQ(GetFocus(), item(1001));
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x4)), nullptr);
}

TEST_F(DialogTest, CaptionIsTheWindowsText) {
    open();
    char buffer[32];
    EXPECT_EQ(GetWindowTextA(dialog, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "Tarvek 1.2");
    EXPECT_TRUE(SetWindowTextA(dialog, "Tarvek \xE9"));
    EXPECT_STREQ(tarvek::layer::flWindowOf(dialog)->label(), "Tarvek \xC3\xA9");
    EXPECT_EQ(GetWindowTextA(dialog, buffer, 4), 3);
    EXPECT_STREQ(buffer, "Tar");
}

// The program's icon: LoadImageA knows IDI_TARVEK only, at any square size
// (one it lacks is scaled from the next larger), one shared picture per
// size; WM_SETICON answers with the icon it replaces.
TEST_F(DialogTest, ProgramIconLoadsPerSizeAndSetIconReturnsThePreviousOne) {
    const HINSTANCE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    const LPCSTR icon = MAKEINTRESOURCEA(IDI_TARVEK);
    const HANDLE small = LoadImageA(program, icon, IMAGE_ICON, 16, 16, LR_SHARED);
    const HANDLE odd = LoadImageA(program, icon, IMAGE_ICON, 40, 40, LR_SHARED);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(small, odd);
    EXPECT_EQ(LoadImageA(program, icon, IMAGE_ICON, 16, 16, LR_SHARED), small);
    for (const HANDLE image : {small, odd}) {
        const auto* rgb = static_cast<const Fl_RGB_Image*>(image);
        EXPECT_EQ(rgb->w(), rgb == small ? 16 : 40);
        EXPECT_EQ(rgb->h(), rgb->w());
        EXPECT_EQ(rgb->d(), 4);  // with its transparency
    }
    const struct {
        LPCSTR name;
        UINT type;
        int width, height;
    } refused[] = {{MAKEINTRESOURCEA(IDD_EDITOR), IMAGE_ICON, 16, 16},
                   {icon, 0 /* IMAGE_BITMAP */, 16, 16},
                   {icon, IMAGE_ICON, 0, 0},
                   {icon, IMAGE_ICON, 16, 32}};
    for (const auto& r : refused)
        EXPECT_EQ(LoadImageA(program, r.name, r.type, r.width, r.height, LR_SHARED), nullptr) << r.width;

    open();
    const auto set = [&](WPARAM which, HANDLE image) {
        return SendMessageA(dialog, WM_SETICON, which, reinterpret_cast<LPARAM>(image));
    };
    EXPECT_EQ(set(ICON_SMALL, small), 0);
    EXPECT_EQ(set(ICON_BIG, odd), 0);
    EXPECT_EQ(set(ICON_SMALL, odd), reinterpret_cast<LRESULT>(small));
    EXPECT_EQ(set(ICON_BIG, nullptr), reinterpret_cast<LRESULT>(odd));
    EXPECT_EQ(set(7, small), 0);  // neither small nor big: nothing changes
    EXPECT_EQ(set(ICON_SMALL, small), reinterpret_cast<LRESULT>(odd));
}

TEST_F(DialogTest, UnknownHandlesAndIdentifiersFindNothing) {
    open();
    EXPECT_EQ(GetDlgItem(dialog, 1120), nullptr);  // the one gap among the panel edits
    EXPECT_EQ(SendDlgItemMessageA(dialog, 1120, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetDlgItem(item(1000), 1000), nullptr);  // a control is no dialog
    EXPECT_FALSE(IsWindowEnabled(nullptr));
    EXPECT_FALSE(EnableWindow(nullptr, TRUE));
    EXPECT_EQ(SendMessageA(nullptr, WM_CLOSE, 0, 0), 0);
}

}  // namespace
