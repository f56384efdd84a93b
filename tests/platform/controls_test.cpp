// The controls of the editor's dialog driven through their messages, and
// by the user's keys and clicks delivered as FLTK events, without a display.
#include "dialog_fixture.h"

#include <FL/Fl_Input.H>

#include <string>
#include <vector>

using namespace layer_test;

namespace {

constexpr int kVehicleList = 1000;  // sorted drop-down list
constexpr int kDriveType = 1043;    // drop-down list
constexpr int kMass = 1001;         // edit
constexpr int kAbs = 1047;          // check box
constexpr int kLabel = 1062;        // label
constexpr int kPanel = 1102;        // group box

using ControlsTest = EditorDialogTest;

TEST_F(ControlsTest, SortedListPutsEachEntryWhereWindowsWouldAndSaysWhere) {
    open();
    struct Case {
        const char* entry;
        LRESULT index;
    };
    const Case cases[] = {{"beta", 0}, {"Zed", 1}, {"alpha2", 0}, {"a-b", 0}, {"zed", 3},
                          {"1a", 0},   {"Alpha", 2}, {"ab", 1},   {"_x", 0}};
    for (const Case& c : cases) EXPECT_EQ(add(kVehicleList, c.entry), c.index) << c.entry;
    const std::vector<std::string> expected = {"_x", "1a", "ab", "a-b", "Alpha", "alpha2", "beta", "zed", "Zed"};
    ASSERT_EQ(send(kVehicleList, CB_GETCOUNT), 9);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        char buffer[32] = "";
        EXPECT_EQ(send(kVehicleList, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer)),
                  static_cast<LRESULT>(expected[i].size()));
        EXPECT_EQ(buffer, expected[i]);
    }
}

TEST_F(ControlsTest, UnsortedListKeepsTheOrderOfAdding) {
    open();
    const char* entries[] = {"FWD", "RWD", "4WD", "4WD"};
    for (LRESULT i = 0; i < 4; ++i) EXPECT_EQ(add(kDriveType, entries[i]), i);
    EXPECT_EQ(send(kDriveType, CB_ADDSTRING, 0, 0), CB_ERR);
    EXPECT_EQ(send(kDriveType, CB_RESETCONTENT), 0);
    EXPECT_EQ(send(kDriveType, CB_GETCOUNT), 0);
    EXPECT_EQ(send(kDriveType, CB_GETCURSEL), CB_ERR);
}

TEST_F(ControlsTest, SelectionStaysOnItsEntryWhenOneIsAddedBeforeIt) {
    open();
    add(kVehicleList, "beta");
    send(kVehicleList, CB_SETCURSEL, 0);
    add(kVehicleList, "alpha");
    EXPECT_EQ(send(kVehicleList, CB_GETCURSEL), 1);
    EXPECT_EQ(text(kVehicleList), "beta");
}

TEST_F(ControlsTest, SetCurSelOutsideTheListClearsTheSelection) {
    open();
    for (const char* e : {"FWD", "RWD", "4WD"}) add(kDriveType, e);
    struct Case {
        WPARAM index;
        LRESULT result;
        LRESULT selectionAfter;
    };
    const Case cases[] = {
        {1, 1, 1},
        {3, CB_ERR, CB_ERR},             // one past the end
        {2, 2, 2},
        {static_cast<WPARAM>(-1), CB_ERR, CB_ERR},  // -1: no selection
        {0, 0, 0},
        {0x7FFFFFFF, CB_ERR, CB_ERR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(kDriveType, CB_SETCURSEL, c.index), c.result) << c.index;
        EXPECT_EQ(send(kDriveType, CB_GETCURSEL), c.selectionAfter) << c.index;
    }
    send(kDriveType, CB_SETCURSEL, 5);
    EXPECT_EQ(text(kDriveType), "");  // nothing selected shows nothing
}

TEST_F(ControlsTest, GetLbTextCopiesTheEntryOrFailsOutsideTheList) {
    open();
    add(kDriveType, "Electric");
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(send(kDriveType, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 8);
    EXPECT_STREQ(buffer, "Electric");
    EXPECT_EQ(send(kDriveType, CB_GETLBTEXTLEN, 0), 8);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(send(kDriveType, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(send(kDriveType, CB_GETLBTEXTLEN, 1), CB_ERR);
}

TEST_F(ControlsTest, GetTextCopiesAtMostSizeMinusOneAndTerminates) {
    open();
    SetDlgItemTextA(dialog, kMass, "12345");
    struct Case {
        int size;
        int count;
        const char* copied;  // null: the buffer is not written
    };
    const Case cases[] = {{0, 0, nullptr}, {1, 0, ""}, {3, 2, "12"}, {5, 4, "1234"}, {6, 5, "12345"}, {64, 5, "12345"}};
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(SendMessageA(item(kMass), WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer)), c.count) << c.size;
        if (c.copied)
            EXPECT_STREQ(buffer, c.copied) << c.size;
        else
            EXPECT_EQ(buffer[0], 'x');
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(GetWindowTextA(item(kMass), buffer, c.size), c.count) << c.size;
    }
    EXPECT_EQ(SendMessageA(item(kMass), WM_GETTEXTLENGTH, 0, 0), 5);
}

TEST_F(ControlsTest, EveryKindShowsTheTextItWasGiven) {
    open();
    add(kDriveType, "RWD");
    send(kDriveType, CB_SETCURSEL, 0);
    EXPECT_EQ(text(kLabel), "Traction Multiplier");  // the template's text
    EXPECT_EQ(text(kPanel), "Static");
    EXPECT_EQ(text(kAbs), "Anti-lock Brakes");
    for (int id : {kMass, kLabel, kPanel, kAbs}) {
        EXPECT_TRUE(SetDlgItemTextA(dialog, id, "Bike Data")) << id;
        EXPECT_EQ(text(id), "Bike Data") << id;
    }
    EXPECT_EQ(text(kDriveType), "RWD");
    EXPECT_FALSE(SetDlgItemTextA(dialog, 4242, "no such control"));
}

TEST_F(ControlsTest, TextReachesTheWidgetAsUtf8AndComesBackAsWindows1252) {
    open();
    SetDlgItemTextA(dialog, kMass, "caf\xE9 \x80");
    EXPECT_STREQ(static_cast<Fl_Input&>(widget(kMass)).value(), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(text(kMass), "caf\xE9 \x80");
    static_cast<Fl_Input&>(widget(kMass)).value("\xC3\xBC");  // what the user typed, as FLTK holds it
    EXPECT_EQ(text(kMass), "\xFC");
}

TEST_F(ControlsTest, CheckBoxStateFollowsSetCheck) {
    open();
    struct Case {
        WPARAM set;
        LRESULT got;
    };
    const Case cases[] = {{BST_CHECKED, BST_CHECKED}, {BST_UNCHECKED, BST_UNCHECKED}, {2, BST_CHECKED}, {0, BST_UNCHECKED}};
    EXPECT_EQ(send(kAbs, BM_GETCHECK), BST_UNCHECKED);
    for (const Case& c : cases) {
        send(kAbs, BM_SETCHECK, c.set);
        EXPECT_EQ(send(kAbs, BM_GETCHECK), c.got) << c.set;
    }
}

// What setting a control by program sends to the dialog: only an edit's
// change notifications.
TEST_F(ControlsTest, SettingByProgramNotifiesOnlyAnEditsChange) {
    open();
    add(kDriveType, "FWD");
    add(kVehicleList, "one");
    seen().clear();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Command> expected;
    };
    const std::vector<Case> cases = {
        {"WM_SETTEXT on an edit", [&] { SendMessageA(item(kMass), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1.00")); },
         {{kMass, EN_UPDATE, item(kMass)}, {kMass, EN_CHANGE, item(kMass)}}},
        {"the same text again", [&] { SetDlgItemTextA(dialog, kMass, "1.00"); },
         {{kMass, EN_UPDATE, item(kMass)}, {kMass, EN_CHANGE, item(kMass)}}},
        {"BM_SETCHECK", [&] { send(kAbs, BM_SETCHECK, BST_CHECKED); }, {}},
        {"CB_SETCURSEL", [&] { send(kVehicleList, CB_SETCURSEL, 0); }, {}},
        {"CB_SETCURSEL outside", [&] { send(kDriveType, CB_SETCURSEL, 9); }, {}},
        {"CB_ADDSTRING", [&] { add(kDriveType, "RWD"); }, {}},
        {"CB_RESETCONTENT", [&] { send(kDriveType, CB_RESETCONTENT); }, {}},
        {"a label's text", [&] { SetDlgItemTextA(dialog, kLabel, "Bank Force Mult"); }, {}},
        {"a group box's caption", [&] { SetWindowTextA(item(kPanel), "Unused"); }, {}},
        {"EnableWindow", [&] { EnableWindow(item(kMass), FALSE); }, {}},
    };
    for (const Case& c : cases) {
        seen().clear();
        c.act();
        EXPECT_EQ(commands(), c.expected) << c.what;
    }
}

TEST_F(ControlsTest, TypingInAnEditNotifiesEachChange) {
    open();
    Fl_Widget& mass = widget(kMass);
    EXPECT_TRUE(pressKey(mass, '7', "7"));
    EXPECT_TRUE(pressKey(mass, '5', "5"));
    EXPECT_EQ(text(kMass), "75");
    const Command update{kMass, EN_UPDATE, item(kMass)}, change{kMass, EN_CHANGE, item(kMass)};
    EXPECT_EQ(commands(), (std::vector<Command>{update, change, update, change}));
}

// Up and Down in a one-line edit move the caret as Left and Right do, so
// a character typed after them goes in beside the text Tab selected
// instead of replacing it; with Shift they extend the selection.
TEST_F(ControlsTest, UpAndDownInAnEditMoveTheCaretAsLeftAndRight) {
    open();
    struct Case {
        const char* what;
        int key, state;
        const char* after;  // the text once "7" is typed
    };
    const Case cases[] = {
        {"Down", FL_Down, 0, "2600.007"},
        {"Up", FL_Up, 0, "2600.070"},
        {"Shift+Up", FL_Up, FL_SHIFT, "70"},  // the selection shrinks by one from the caret
        {"Right", FL_Right, 0, "2600.007"},
    };
    auto& mass = static_cast<Fl_Input&>(widget(kMass));
    for (const Case& c : cases) {
        SendMessageA(item(kMass), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2600.00"));
        mass.position(mass.size(), 0);  // all selected, the caret at the end, as Tab leaves it
        EXPECT_TRUE(pressKey(mass, c.key, "", c.state)) << c.what;
        pressKey(mass, '7', "7");
        EXPECT_EQ(text(kMass), c.after) << c.what;
    }
}

// Ctrl+Z takes back what the Windows edit takes back (each row was run on
// the Windows build under Wine): typing that goes on where the last typing
// began or ended, or Delete after Delete and BackSpace after BackSpace, is
// one step; the text put back is selected; a second Ctrl+Z undoes the
// undo; a text set by the program clears the step but keeps its place.
// Each row starts from "2600.00" all selected, as Tab leaves it.
TEST_F(ControlsTest, CtrlZInAnEditUndoesTheStepWindowsUndoes) {
    open();
    constexpr int kSetText = 0, kUndo = 1;  // not keys: the program sets "2600.00"; Ctrl+Z
    struct Key {
        int key, state;
        const char* text;
    };
    const Key end{FL_End, 0, ""}, home{FL_Home, 0, ""}, left{FL_Left, 0, ""}, backSpace{FL_BackSpace, 0, ""},
        del{FL_Delete, 0, ""}, undo{kUndo, 0, ""}, setText{kSetText, 0, ""}, shiftLeft{FL_Left, FL_SHIFT, ""},
        shiftEnd{FL_End, FL_SHIFT, ""}, k1{'1', 0, "1"}, k2{'2', 0, "2"}, k3{'3', 0, "3"}, k4{'4', 0, "4"},
        k5{'5', 0, "5"}, k7{'7', 0, "7"}, k8{'8', 0, "8"}, k9{'9', 0, "9"}, k0{'0', 0, "0"};
    struct Case {
        const char* what;
        std::vector<Key> keys;
        const char* after;
    };
    const Case cases[] = {
        {"typing over the selection, undone", {k5, undo, k9}, "9"},
        {"undo undone", {k5, undo, undo, k9}, "9"},
        {"BackSpace after BackSpace is one step", {end, k1, k2, backSpace, backSpace, backSpace, undo, k9}, "2600.09"},
        {"Delete after Delete is one step", {home, del, del, undo, k9}, "900.00"},
        {"typing elsewhere is a new step", {end, k1, home, k2, end, k3, undo, k9}, "22600.0019"},
        {"typing in front of the last typing goes on its step", {end, k1, k2, k3, home, k4, undo, k9}, "92600.00123"},
        {"BackSpace after typing is a new step", {end, k1, k2, left, backSpace, undo, k9}, "2600.0092"},
        {"BackSpace then Delete elsewhere", {end, backSpace, backSpace, home, del, undo, k9}, "9600."},
        {"a deleted selection", {end, shiftLeft, shiftLeft, backSpace, undo, k9}, "2600.9"},
        {"three undos", {home, shiftEnd, k7, k8, undo, undo, undo, k9}, "9"},
        {"a character typed where the same one follows", {end, left, k0, undo, k9}, "2600.090"},
        {"after the program set the text, at the old place", {end, k1, setText, undo, k9}, "2600.009"},
    };
    auto& mass = static_cast<Fl_Input&>(widget(kMass));
    for (const Case& c : cases) {
        SendMessageA(item(kMass), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2600.00"));
        mass.position(mass.size(), 0);
        for (const Key& k : c.keys) {
            if (k.key == kSetText) SendMessageA(item(kMass), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2600.00"));
            else if (k.key == kUndo) EXPECT_TRUE(pressKey(mass, 'z', "", FL_CTRL)) << c.what;
            else pressKey(mass, k.key, k.text, k.state);
        }
        EXPECT_EQ(text(kMass), c.after) << c.what;
    }
}

// Each key that moves notifies, also where the selection stays, as the
// Windows build does under Wine; a letter no entry starts with does not.
TEST_F(ControlsTest, KeysInAFocusedListMoveTheSelectionAndNotifyEvenAtAnEnd) {
    open();
    for (const char* e : {"FWD", "RWD", "4WD"}) add(kDriveType, e);
    seen().clear();
    struct Case {
        int key;
        const char* text;
        LRESULT selection;
        bool notifies;
    };
    const Case cases[] = {
        {FL_Down, "", 0, true},  // from no selection to the first entry
        {FL_Down, "", 1, true},  {FL_Right, "", 2, true},
        {FL_Down, "", 2, true},  // at the end: no change, but notified
        {FL_Up, "", 1, true},    {FL_Home, "", 0, true},
        {FL_Left, "", 0, true},  {FL_Up, "", 0, true},
        {FL_End, "", 2, true},   {FL_End, "", 2, true},
        {'r', "r", 1, true},     {'r', "r", 1, true},  // the only entry with R
        {'q', "q", 1, false},
        // Every entry fits in the open list: a page goes to an end.
        {FL_Page_Up, "", 0, true}, {FL_Page_Up, "", 0, true},
        {FL_Page_Down, "", 2, true}, {FL_Page_Down, "", 2, true},
    };
    Fl_Widget& list = widget(kDriveType);
    for (const Case& c : cases) {
        seen().clear();
        EXPECT_TRUE(pressKey(list, c.key, c.text));
        EXPECT_EQ(send(kDriveType, CB_GETCURSEL), c.selection) << c.key;
        const std::vector<Command> expected =
            c.notifies ? std::vector<Command>{{kDriveType, CBN_SELCHANGE, item(kDriveType)}} : std::vector<Command>{};
        EXPECT_EQ(commands(), expected) << c.key;
    }
}

TEST_F(ControlsTest, TypingALetterInAListPicksTheNextEntryStartingWithIt) {
    open();
    for (const char* e : {"Long", "Small", "Big", "Sleek"}) add(kDriveType, e);
    Fl_Widget& list = widget(kDriveType);
    const struct {
        const char* key;
        LRESULT selection;
    } cases[] = {{"s", 1}, {"s", 3}, {"S", 1}, {"b", 2}, {"q", 2}};
    for (const auto& c : cases) {
        pressKey(list, c.key[0], c.key);
        EXPECT_EQ(send(kDriveType, CB_GETCURSEL), c.selection) << c.key;
    }
}

// Keys a focused, closed list leaves to the dialog manager: Alt+F4 above
// all, which must close the dialog from the list that has the focus at
// start-up.
TEST_F(ControlsTest, AListLeavesTheDialogsKeysToTheDialog) {
    open();
    Fl_Widget& list = widget(kVehicleList);
    struct Case {
        const char* what;
        int key;
        int state;
    };
    const Case cases[] = {{"Alt+F4", FL_F + 4, FL_ALT}, {"Tab", FL_Tab, 0}, {"Enter", FL_Enter, 0},
                          {"Escape", FL_Escape, 0}, {"Ctrl+F4", FL_F + 4, FL_CTRL}};
    for (const Case& c : cases) EXPECT_EQ(pressKey(list, c.key, "", c.state), 0) << c.what;
    EXPECT_EQ(pressKey(windowWidget(), FL_F + 4, "", FL_ALT), 1);
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().message, static_cast<UINT>(WM_CLOSE));
}

TEST_F(ControlsTest, ClickingACheckBoxTogglesItAndNotifies) {
    open();
    click(widget(kAbs));
    EXPECT_EQ(send(kAbs, BM_GETCHECK), BST_CHECKED);
    click(widget(kAbs));
    EXPECT_EQ(send(kAbs, BM_GETCHECK), BST_UNCHECKED);
    const Command clicked{kAbs, BN_CLICKED, item(kAbs)};
    EXPECT_EQ(commands(), (std::vector<Command>{clicked, clicked}));
}

TEST_F(ControlsTest, ADisabledEditIsGreyedAndTakesNoFocus) {
    open();
    EXPECT_EQ(EnableWindow(item(kMass), FALSE), FALSE);  // it was enabled
    EXPECT_FALSE(IsWindowEnabled(item(kMass)));
    EXPECT_FALSE(widget(kMass).active_r());  // FLTK greys it and sends it no events
    EXPECT_EQ(SetFocus(item(kMass)), nullptr);
    EXPECT_NE(GetFocus(), item(kMass));
    EXPECT_EQ(EnableWindow(item(kMass), TRUE), TRUE);  // it was disabled
    EXPECT_TRUE(IsWindowEnabled(item(kMass)));
    EXPECT_TRUE(widget(kMass).active_r());
}

}  // namespace
