// The resource script reader, and the editor's own template read by it.
#include "rc_template.h"

#include "embedded_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tarvek::layer;

namespace {

// Reads a script held in memory. The callback stands in for the file system: it knows ids.h alone,
// and nullopt for any other name is what leads to the "cannot find included file" problem. The
// header's guard also puts #ifndef and #define to work in each test that includes it.
ScriptReading read(const std::string& text) {
    return readResourceScript(text, "case.rc", [](std::string_view name) -> std::optional<std::string> {
        if (name == "ids.h") return "#ifndef IDS_H\n#define IDS_H\n#define IDC_NAME 7\n#define MY_STYLE (WS_CHILD | 0x10)\n#endif\n";
        return std::nullopt;
    });
}

// The result points into the reading passed in, so callers keep that reading in a variable for as
// long as they use the control; a temporary would be gone after the call. If the reading is not
// usable, the failure is recorded without stopping the test, and an empty static control is
// returned so that the caller's checks have something to read.
const ControlTemplate& onlyControl(const ScriptReading& r) {
    static const ControlTemplate none;
    if (r.problem || r.script.dialogs.size() != 1 || r.script.dialogs[0].controls.size() != 1) {
        ADD_FAILURE() << (r.problem ? describe(*r.problem) : "not one dialog with one control");
        return none;
    }
    return r.script.dialogs[0].controls[0];
}

TEST(RcTemplate, ControlStatementsGiveTheirClassAndFullStyle) {
    struct Case {
        const char* statement;
        const char* className;
        DWORD style;
        DWORD exStyle;
        const char* text;
        // Rows that leave the id out get 5, the number written in most of the statements.
        int id = 5;
    };
    // A control gets WS_CHILD and WS_VISIBLE, 0x50000000, even when its statement gives the style
    // 0. Short forms add their own defaults: EDITTEXT adds WS_BORDER 0x00800000 and WS_TABSTOP
    // 0x00010000, which with ES_AUTOHSCROLL 0x80 makes 0x50810080. LTEXT adds WS_GROUP 0x00020000
    // instead. Class names come out in capitals whether quoted or not, and a doubled quote inside
    // a text stands for one.
    const Case cases[] = {
        {R"(CONTROL "t", 5, "Edit", 0x50810080, 1, 2, 3, 4, 0x200)", "EDIT", 0x50810080, 0x200, "t"},
        {R"(CONTROL "", 5, BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 1, 2, 3, 4)", "BUTTON", 0x50010003, 0, ""},
        {R"(CONTROL "x", 5, "STATIC", (SS_RIGHT | WS_GROUP), 1, 2, 3, 4)", "STATIC", 0x50020002, 0, "x"},
        {R"(LTEXT "Label", 5, 1, 2, 3, 4)", "STATIC", 0x50020000, 0, "Label"},
        {R"(RTEXT "R", 5, 1, 2, 3, 4)", "STATIC", 0x50020002, 0, "R"},
        {R"(CTEXT "C", 5, 1, 2, 3, 4, SS_NOPREFIX)", "STATIC", 0x50020081, 0, "C"},
        {R"(LTEXT "N", 5, 1, 2, 3, 4, SS_LEFTNOWORDWRAP, WS_EX_RIGHT)", "STATIC", 0x5002000C, 0x1000, "N"},
        {R"(EDITTEXT 5, 1, 2, 3, 4, ES_AUTOHSCROLL)", "EDIT", 0x50810080, 0, ""},
        {R"(COMBOBOX 5, 1, 2, 3, 4, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL)", "COMBOBOX", 0x50210103, 0, ""},
        {R"(AUTOCHECKBOX "Box", 5, 1, 2, 3, 4)", "BUTTON", 0x50010003, 0, "Box"},
        {R"(CHECKBOX "Box", 5, 1, 2, 3, 4, WS_DISABLED)", "BUTTON", 0x58010002, 0, "Box"},
        {R"(GROUPBOX "G", 5, 1, 2, 3, 4)", "BUTTON", 0x50000007, 0, "G"},
        {R"(CONTROL "q""uote", 5, "STATIC", 0, 1, 2, 3, 4)", "STATIC", 0x50000000, 0, "q\"uote"},
        {R"(CONTROL "", IDC_NAME, "STATIC", MY_STYLE, 1, 2, 3, 4)", "STATIC", 0x50000010, 0, "", 7},
        {R"(CONTROL "", -1, "STATIC", 0, 1, 2, 3, 4)", "STATIC", 0x50000000, 0, "", -1},
    };
    for (const Case& c : cases) {
        // Every statement is wrapped in the same small dialog, with ids.h included so that
        // IDC_NAME and MY_STYLE can be used.
        const auto reading = read(std::string("#include \"ids.h\"\n1 DIALOGEX 0, 0, 9, 9\nBEGIN\n") + c.statement + "\nEND\n");
        const ControlTemplate& control = onlyControl(reading);
        EXPECT_EQ(control.className, c.className) << c.statement;
        EXPECT_EQ(control.style, c.style) << c.statement;
        EXPECT_EQ(control.exStyle, c.exStyle) << c.statement;
        EXPECT_EQ(control.text, c.text) << c.statement;
        EXPECT_EQ(control.id, c.id) << c.statement;
        // Compared as one list, so a failure prints all four numbers and a swapped pair is easy to
        // see.
        EXPECT_EQ((std::vector<int>{control.x, control.y, control.width, control.height}), (std::vector<int>{1, 2, 3, 4}))
            << c.statement;
    }
}

TEST(RcTemplate, PreprocessorKeepsOnlyTheTakenLines) {
    // The script starts right after the opening bracket, so its first line is the comment. TWO is
    // defined, so the #ifdef part is taken, and the #error in the #ifndef part must be passed over
    // without becoming a problem.
    const auto reading = read(R"(// a comment line
#include "ids.h"
#define TWO 2
#ifdef TWO
#define PICKED 10 // taken
#endif
#ifndef TWO
#error not read
#endif
PICKED DIALOGEX TWO, 0, 9, 9
STYLE WS_POPUP | WS_CAPTION
CAPTION "C // not a comment"
FONT 8, "MS Sans Serif"
BEGIN
END
)");
    // The message is built only when the assertion fails, so the problem is not read when there is
    // none.
    ASSERT_FALSE(reading.problem) << describe(*reading.problem);
    ASSERT_EQ(reading.script.dialogs.size(), 1u);
    const DialogTemplate& d = reading.script.dialogs[0];
    // PICKED is replaced by its value before the name is read, so the dialog is numbered 10 and
    // not named "PICKED". The comment after the 10 must not become part of the value.
    EXPECT_EQ(d.id, ResourceId::of(10));
    EXPECT_EQ(d.x, 2);
    EXPECT_EQ(d.caption, "C // not a comment");
    // WS_POPUP 0x80000000, WS_CAPTION 0x00C00000 and DS_SETFONT 0x40 add up to this value.
    EXPECT_EQ(d.style, 0x80C00040u);  // FONT adds DS_SETFONT
    ASSERT_TRUE(d.font);
    EXPECT_EQ(d.font->face, "MS Sans Serif");
    // Definitions from an included file are kept too, as the text that was written and not as a
    // number.
    EXPECT_EQ(reading.script.defines.at("IDC_NAME"), "7");
}

TEST(RcTemplate, MenusNestAndKeepTheirOrder) {
    // The inner popup comes after a plain item, and a plain item follows the outer popup, so an
    // END that closed the wrong level would move an entry.
    const auto reading = read(R"(Main MENU
BEGIN
    POPUP "&One"
    BEGIN
        MENUITEM "&A", 1
        POPUP "&Inner"
        BEGIN
            MENUITEM "B", 2
        END
    END
    MENUITEM "&Two", 3
END
)");
    ASSERT_FALSE(reading.problem) << describe(*reading.problem);
    // The script writes "Main"; the lookup in small letters shows that names match without regard
    // to case.
    const MenuTemplate* menu = reading.script.findMenu(ResourceId::named("main"));
    ASSERT_NE(menu, nullptr);
    // Checked with ASSERT because the lines below index into the items.
    ASSERT_EQ(menu->items.size(), 2u);
    const MenuItemTemplate& one = menu->items[0];
    EXPECT_TRUE(one.popup);
    ASSERT_EQ(one.items.size(), 2u);
    EXPECT_EQ(one.items[0].text, "&A");
    EXPECT_EQ(one.items[0].id, 1);
    // at() throws if the inner popup came out empty, where [] would read past the end.
    EXPECT_EQ(one.items[1].items.at(0).id, 2);
    EXPECT_FALSE(menu->items[1].popup);
    EXPECT_EQ(menu->items[1].id, 3);
}

TEST(RcTemplate, ProblemsNameTheLineAndTheReason) {
    struct Case {
        const char* script;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"1 DIALOGEX 0, 0, 9, 9\nSTYLE WS_FANCY\nBEGIN\nEND\n", 2, "unknown name WS_FANCY"},
        {"#include \"missing.h\"\n", 1, "cannot find included file missing.h"},
        {"1 DIALOGEX 0, 0, 9, 9\nCAPTION \"open\n", 2, "string not closed on its line"},
        {"1 STRINGTABLE\nBEGIN\nEND\n", 1, "unsupported resource type STRINGTABLE"},
        {"1 DIALOGEX 0, 0, 9, 9\nBEGIN\nLTEXT \"a\", 1, 2, 3, 4, 5\n", 3, "dialog not closed with END"},
        {"#endif\n", 1, "#endif without #ifdef"},
        {"#if 0\n#endif\n", 1, "unsupported directive #if"},
        {"#include <windows.h>\n", 1, "#include needs \"file\""},
        {"1 DIALOG 0, 0, 9, 9\nBEGIN\nEND\n", 1, "unsupported resource type DIALOG"},
        {"1 DIALOGEX 0, 0, 9, 9\nCLASS \"x\"\nBEGIN\nEND\n", 2, "unsupported dialog statement CLASS"},
        {"1 DIALOGEX 0, 0, 9, 9\nSTYLE NOT WS_VISIBLE\nBEGIN\nEND\n", 2, "unknown name NOT"},
        {"1 DIALOGEX 0, 0, 9, 9\nCAPTION \"a\\tb\"\n", 2, "escapes in strings are not supported"},
        {"1 MENU\nBEGIN\nMENUITEM SEPARATOR\nEND\n", 3, "expected a quoted text but found 'SEPARATOR'"},
        {"1 DIALOGEX 0, 0, 9, 9\nBEGIN\n  PUSHBUTTON \"OK\", 1, 2, 3, 4, 5\nEND\n", 3, "unsupported control statement PUSHBUTTON"},
        {"1 DIALOGEX 0, 0, 9\n", 1, "expected ',' but found the end of the script"},
        {"1 MENU\nBEGIN\nMENUITEM \"a\", 1, GRAYED\nEND\n", 3, "menu item options are not supported"},
        {"1 DIALOGEX 0, 0, 9, 9\nBEGIN\nLTEXT \"a\", 1, 2, 3, 4, 5 $\nEND\n", 3, "unexpected character '$'"},
        {"#define LOOP LOOP\n1 DIALOGEX LOOP\n", 2, "#define LOOP refers to itself"},
    };
    for (const Case& c : cases) {
        const auto reading = read(c.script);
        // Stops the test if the script was accepted, because the next two lines read the problem.
        ASSERT_TRUE(reading.problem) << c.script;
        EXPECT_EQ(reading.problem->line, c.line) << c.script;
        EXPECT_EQ(reading.problem->reason, c.reason) << c.script;
    }
    EXPECT_EQ(describe({"editor.rc", 12, "unknown name WS_FOO"}), "editor.rc line 12: unknown name WS_FOO");
}

TEST(RcTemplate, TemplateNamesAreNumbersOrNames) {
    // MAKEINTRESOURCEA stores the number in the pointer itself, so fromTemplateName has to
    // recognise it before it reads any characters. A text of '#' and digits means a number as
    // well; other text is a name, compared without case.
    EXPECT_EQ(ResourceId::fromTemplateName(MAKEINTRESOURCEA(101)), ResourceId::of(101));
    EXPECT_EQ(ResourceId::fromTemplateName("#103"), ResourceId::of(103));
    EXPECT_EQ(ResourceId::fromTemplateName("Editor"), ResourceId::named("EDITOR"));
}

// ---------------------------------------------------------------------------
// The editor's template against the window layout it must have.

enum Kind { Edit, List, SortedList, Check, Label, LabelR, LabelRNoWrap, Group };

// The class and style bits shared by all controls of one kind, so the table of expected controls
// need not repeat them.
struct KindStyle {
    const char* className;
    DWORD style;
    DWORD exStyle;
};

// List and SortedList differ by CBS_SORT, 0x100. The right-aligned labels get their alignment from
// the extended style WS_EX_RIGHT, 0x1000, and not from SS_RIGHT, so their normal style is that of
// a left-aligned label.
KindStyle styleOf(Kind kind) {
    switch (kind) {
    case Edit: return {"EDIT", 0x50810080, 0};
    case List: return {"COMBOBOX", 0x50210003, 0};
    case SortedList: return {"COMBOBOX", 0x50210103, 0};
    case Check: return {"BUTTON", 0x50010003, 0};
    case Label: return {"STATIC", 0x50020000, 0};
    case LabelR: return {"STATIC", 0x50020000, 0x1000};
    case LabelRNoWrap: return {"STATIC", 0x5002000C, 0x1000};
    case Group: return {"BUTTON", 0x50000007, 0};
    }
    // Reached only by a value that is none of the enumerators; the cases above cover all of those.
    return {};
}

// Positions and sizes are in dialog units, as the template writes them, not in pixels. For the
// drop-down lists the height includes the opened list, which is why the vehicle list is 280 high.
struct Expected {
    int id;
    Kind kind;
    std::string text;
    int x, y, w, h;
};

// Builds the expected controls in three steps: 73 written out here, 27 check boxes from the grid
// and 36 from the panel loop. They are grouped by place in the window and not by tab order, which
// has a test of its own.
std::vector<Expected> expectedControls() {
    std::vector<Expected> e = {
        // outside any group, and the group boxes
        {-1, Label, "Vehicle", 9, 0, 24, 8}, {1000, SortedList, "", 9, 9, 147, 280},
        {-1, Group, "Design", 9, 27, 147, 120}, {-1, Group, "Traction and Steering", 9, 165, 147, 72},
        {-1, Group, "Transmission", 9, 249, 147, 93}, {-1, Group, "Suspension", 162, 12, 192, 102},
        {-1, Group, "Brakes", 162, 129, 192, 54}, {-1, Group, "Misc", 162, 198, 192, 63},
        {-1, Group, "Flags", 162, 267, 387, 75}, {1102, Group, "Static", 361, 12, 185, 249},
        // Design
        {-1, LabelR, "Mass", 19, 39, 66, 8}, {1001, Edit, "", 87, 36, 60, 12},
        {-1, LabelRNoWrap, "Percent Submerged", 19, 51, 66, 8}, {1035, Edit, "", 87, 51, 60, 12},
        {-1, LabelR, "Seat Offset Distance", 19, 66, 66, 8}, {1051, Edit, "", 87, 66, 60, 12},
        {-1, Group, "Dimensions", 19, 81, 60, 60},
        {-1, Label, "X", 25, 90, 8, 8}, {1029, Edit, "", 33, 93, 40, 12},
        {-1, Label, "Y", 25, 105, 8, 8}, {1030, Edit, "", 33, 108, 40, 12},
        {-1, Label, "Z", 25, 120, 8, 8}, {1031, Edit, "", 33, 123, 40, 12},
        {-1, Group, "Center Of Mass", 87, 81, 60, 60},
        {-1, Label, "X", 93, 89, 8, 8}, {1032, Edit, "", 103, 93, 40, 12},
        {-1, Label, "Y", 93, 105, 8, 8}, {1033, Edit, "", 103, 108, 40, 12},
        {-1, Label, "Z", 93, 118, 8, 8}, {1034, Edit, "", 103, 123, 40, 12},
        // Traction and Steering
        {1062, LabelR, "Traction Multiplier", 12, 174, 62, 8}, {1037, Edit, "", 78, 174, 65, 12},
        {1063, LabelR, "Traction Loss", 12, 189, 62, 8}, {1038, Edit, "", 78, 189, 65, 12},
        {1064, LabelR, "Traction Bias", 12, 205, 62, 8}, {1039, Edit, "", 78, 205, 65, 12},
        {-1, LabelR, "Steering Lock", 12, 221, 62, 8}, {1048, Edit, "", 78, 221, 65, 12},
        // Transmission
        {-1, LabelR, "Number Of Gears", 15, 259, 66, 8}, {1040, Edit, "", 84, 258, 65, 12},
        {-1, LabelR, "Max Velocity", 15, 273, 66, 8}, {1041, Edit, "", 84, 273, 65, 12},
        {-1, LabelR, "Engine Acceleration", 15, 291, 66, 8}, {1042, Edit, "", 84, 291, 65, 12},
        {-1, LabelR, "Drive Type", 15, 306, 66, 8}, {1043, List, "", 84, 305, 65, 50},
        {-1, LabelR, "Engine Type", 15, 324, 66, 8}, {1044, List, "", 84, 324, 65, 57},
        // Suspension
        {1067, LabelR, "Suspension Force Level", 168, 22, 108, 8}, {1049, Edit, "", 279, 22, 65, 12},
        {1068, LabelR, "Suspension Damping Level", 168, 37, 108, 8}, {1050, Edit, "", 279, 37, 65, 12},
        {-1, LabelR, "Suspension Upper Limit", 168, 52, 108, 8}, {1054, Edit, "", 279, 52, 65, 12},
        {1069, LabelR, "Suspension Lower Limit", 168, 67, 108, 8}, {1055, Edit, "", 279, 67, 65, 12},
        {1070, LabelR, "Suspension Front/Rear Bias", 168, 82, 108, 8}, {1056, Edit, "", 279, 82, 65, 12},
        {-1, LabelR, "Suspension Anti-dive Multiplier", 168, 97, 108, 8}, {1057, Edit, "", 279, 97, 65, 12},
        // Brakes
        {1065, LabelR, "Brake Deceleration", 168, 142, 80, 8}, {1045, Edit, "", 252, 138, 65, 12},
        {1066, LabelR, "Brake Bias", 168, 153, 80, 8}, {1046, Edit, "", 252, 153, 65, 12},
        {1047, Check, "Anti-lock Brakes", 252, 168, 67, 10},
        // Misc
        {-1, LabelR, "Front Lights", 168, 210, 38, 8}, {1058, List, "", 208, 211, 39, 71},
        {-1, Label, "Rear Lights", 264, 211, 37, 8}, {1059, List, "", 304, 211, 39, 70},
        {-1, LabelR, "Collision Damage Multiplier", 180, 228, 93, 8}, {1052, Edit, "", 276, 228, 65, 12},
        {-1, LabelR, "Monetary Value", 180, 243, 93, 8}, {1053, Edit, "", 276, 243, 65, 12},
    };
    // Flags: a grid of four columns and seven rows, every box 10 high.
    struct Cell {
        int id;
        const char* text;
        int width;
    };
    const int lefts[] = {174, 264, 354, 441};
    // The last cell has a null text and is left out by the loop below, so 28 cells give 27 check
    // boxes. Rows are 9 units apart: HANDBRAKE_TYRE, in row 5 and column 2 counted from 0, lies at
    // 354, 276 + 45 = 321.
    const Cell grid[7][4] = {
        {{1002, "1G_BOOST", 54}, {1003, "2G_BOOST", 54}, {1004, "REV_BONNET", 65}, {1005, "HANGING_BOOT", 73}},
        {{1006, "NO_DOORS", 57}, {1007, "IS_VAN", 41}, {1008, "IS_BUS", 41}, {1009, "IS_LOW", 43}},
        {{1010, "DBL_EXHAUST", 68}, {1015, "TAILGATE_BOOT", 75}, {1016, "NOSWING_BOOT", 75}, {1017, "NONPLAYER_STABILISER", 105}},
        {{1011, "NEUTRALHANDLING", 84}, {1018, "HAS_NO_ROOF", 69}, {1019, "IS_BIG", 39}, {1020, "HALOGEN_LIGHTS", 81}},
        {{1012, "IS_BIKE", 43}, {1021, "IS_HELI", 43}, {1022, "IS_PLANE", 50}, {1023, "IS_BOAT", 46}},
        {{1013, "NO_EXHAUST", 65}, {1024, "REARWHEEL_1ST", 79}, {1025, "HANDBRAKE_TYRE", 84}, {1026, "SIT_IN_BOAT", 62}},
        {{1014, "FAT_REARW", 61}, {1027, "NARROW_FRONTW", 85}, {1028, "GOOD_INSAND", 69}, {0, nullptr, 0}},
    };
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 4; ++column)
            if (const Cell& c = grid[row][column]; c.text)
                e.push_back({c.id, Check, c.text, lefts[column], 276 + 9 * row, c.width, 10});
    // The extra panel: 18 slots of a label and an edit, 13 units apart.
    for (int n = 1; n <= 18; ++n) {
        // The first slot is at 22 and the eighteenth at 22 + 13 * 17 = 243.
        const int top = 22 + 13 * (n - 1);
        // The first label's number stands apart from the rest: 1122 for slot 1, then 1138 for slot
        // 2 up to 1154 for slot 18.
        e.push_back({n == 1 ? 1122 : 1136 + n, LabelR, "Static", 366, top, 100, 8});
        // Here the last slot is the exception: slots 1 to 17 have 1103 to 1119, and slot 18 has
        // 1121, so 1120 is not used.
        e.push_back({n == 18 ? 1121 : 1102 + n, Edit, "", 468, top, 65, 12});
    }
    return e;
}

// If the resources or the dialog cannot be found, this records a failure and returns an empty
// dialog, so callers can use the reference without a null check. They still check the number of
// controls before indexing them.
const DialogTemplate& editorDialog() {
    const ResourceScript* resources = editorResources();
    static const DialogTemplate none;
    if (!resources || !resources->findDialog(ResourceId::of(101))) {
        ADD_FAILURE() << "no dialog 101 in the embedded editor.rc";
        return none;
    }
    return *resources->findDialog(ResourceId::of(101));
}

TEST(EditorTemplate, WindowHasItsFrameCaptionFontAndMenu) {
    const DialogTemplate& d = editorDialog();
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}), (std::vector<int>{0, 0, 556, 350}));
    // WS_POPUP, WS_CAPTION and WS_SYSMENU make 0x80C80000; DS_MODALFRAME 0x80 and DS_SETFONT 0x40
    // make up the rest.
    EXPECT_EQ(d.style, 0x80C800C0u);
    EXPECT_EQ(d.exStyle, 0u);
    EXPECT_EQ(d.caption, "Tarvek 1.2");
    // The lines below read through the font, so a dialog without one has to stop here.
    ASSERT_TRUE(d.font);
    EXPECT_EQ(d.font->pointSize, 8);
    EXPECT_EQ(d.font->face, "MS Sans Serif");
    EXPECT_EQ(d.font->weight, 0);
    EXPECT_FALSE(d.font->italic);
    EXPECT_EQ(d.font->charset, 1);
    // The number ties the dialog to the menu that MenuHasFileAndConfig looks up.
    EXPECT_EQ(d.menu, ResourceId::of(103));
}

TEST(EditorTemplate, EveryControlHasItsIdClassStyleRectangleAndText) {
    const DialogTemplate& d = editorDialog();
    const std::vector<Expected> expected = expectedControls();
    // Checks the table itself: 73 + 27 + 36. The dialog's own count is only an EXPECT, so with a
    // control missing the loop still runs and names it.
    ASSERT_EQ(expected.size(), 136u);
    EXPECT_EQ(d.controls.size(), 136u);
    // Marks the dialog's controls that have been paired. With 136 on both sides and no control
    // paired twice, the dialog can hold none that the table lacks.
    std::vector<bool> matched(d.controls.size(), false);
    for (const Expected& e : expected) {
        const KindStyle k = styleOf(e.kind);
        // The number alone is not enough, since many labels share -1, and there are two labels "X"
        // with that number. The position tells them apart. Class, style and size are left out of
        // the search so that a wrong one is reported as such and not as a missing control.
        const auto found = std::find_if(d.controls.begin(), d.controls.end(), [&](const ControlTemplate& c) {
            return c.id == e.id && c.text == e.text && c.x == e.x && c.y == e.y;
        });
        // Must stop the test, because the lines below read through the iterator.
        ASSERT_NE(found, d.controls.end()) << "control " << e.id << " \"" << e.text << "\" at " << e.x << "," << e.y;
        const std::size_t index = static_cast<std::size_t>(found - d.controls.begin());
        EXPECT_FALSE(matched[index]) << "control " << e.id << " \"" << e.text << "\" listed twice";
        matched[index] = true;
        EXPECT_EQ(found->className, k.className) << e.id << " " << e.text;
        EXPECT_EQ(found->style, k.style) << e.id << " " << e.text;
        EXPECT_EQ(found->exStyle, k.exStyle) << e.id << " " << e.text;
        EXPECT_EQ(found->width, e.w) << e.id << " " << e.text;
        EXPECT_EQ(found->height, e.h) << e.id << " " << e.text;
    }
}

TEST(EditorTemplate, TabStopsComeFirstInTabOrderAndThePanelLast) {
    // The order of controls in a template is the order in which Tab visits them. After the main
    // fields come the panel's edits, then the flags, which run down each column of the grid and
    // not across its rows: 1002, 1006, 1010 and so on.
    const std::vector<int> tabOrder = {
        1000, 1001, 1035, 1051, 1029, 1030, 1031, 1032, 1033, 1034, 1037, 1038, 1039, 1048, 1040, 1041, 1042,
        1043, 1044, 1049, 1050, 1054, 1055, 1056, 1057, 1045, 1046, 1047, 1058, 1059, 1052, 1053,
        1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117, 1118, 1119, 1121,
        1002, 1006, 1010, 1011, 1012, 1013, 1014, 1003, 1007, 1015, 1018, 1021, 1024, 1027,
        1004, 1008, 1016, 1019, 1022, 1025, 1028, 1005, 1009, 1017, 1020, 1023, 1026};
    const auto& controls = editorDialog().controls;
    // Needed before the indexing below. With fewer than 19 controls, the unsigned size() - 19
    // would also wrap round to a huge number.
    ASSERT_EQ(controls.size(), 136u);
    std::vector<int> firstIds;
    for (std::size_t i = 0; i < tabOrder.size(); ++i) firstIds.push_back(controls[i].id);
    EXPECT_EQ(firstIds, tabOrder);
    // 0x00010000 is WS_TABSTOP. The first 77 controls must have it and the other 59 must not, so a
    // label with a tab stop fails as surely as an edit without one.
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ((controls[i].style & 0x00010000) != 0, i < tabOrder.size()) << "control " << i;
    std::vector<int> lastIds;
    // The last 19 controls are those at index 117 to 135: the panel's group box, then its 18
    // labels. The panel's edits are not among them, as they are tab stops and come earlier.
    for (std::size_t i = controls.size() - 19; i < controls.size(); ++i) lastIds.push_back(controls[i].id);
    const std::vector<int> panelLast = {1102, 1122, 1138, 1139, 1140, 1141, 1142, 1143, 1144, 1145,
                                        1146, 1147, 1148, 1149, 1150, 1151, 1152, 1153, 1154};
    EXPECT_EQ(lastIds, panelLast);
}

TEST(EditorTemplate, MenuHasFileAndConfig) {
    const ResourceScript* resources = editorResources();
    ASSERT_NE(resources, nullptr);
    const MenuTemplate* menu = resources->findMenu(ResourceId::of(103));
    ASSERT_NE(menu, nullptr);
    // The sizes are asserted before the items are used, since indexing a shorter list would read
    // past its end.
    ASSERT_EQ(menu->items.size(), 2u);
    const MenuItemTemplate& file = menu->items[0];
    const MenuItemTemplate& config = menu->items[1];
    EXPECT_EQ(file.text, "&File");
    EXPECT_EQ(config.text, "C&onfig");
    ASSERT_EQ(file.items.size(), 2u);
    ASSERT_EQ(config.items.size(), 1u);
    EXPECT_EQ(file.items[0].text, "&Save");
    EXPECT_EQ(file.items[0].id, 40009);
    EXPECT_EQ(file.items[1].text, "E&xit");
    EXPECT_EQ(file.items[1].id, 40006);
    EXPECT_EQ(config.items[0].text, "Set Corvale Directory");
    EXPECT_EQ(config.items[0].id, 40007);
    // These three are commands with a number of their own; a popup in their place would open a
    // further menu instead.
    for (const auto* item : {&file.items[0], &file.items[1], &config.items[0]}) {
        EXPECT_FALSE(item->popup);
    }
}

}  // namespace
