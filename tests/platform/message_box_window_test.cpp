// The message box window as built: title, text, icon and button, and the
// keys that answer it. It measures its text, so it needs a display; without
// one these tests are skipped (scripts/test-e2e-services.sh runs them under
// Xvfb).
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "layer.h"
#include "message_box.h"

namespace {

using tarvek::layer::buildMessageBoxWindow;
using tarvek::layer::MessageBoxWindow;

// Tells whether a display is named, not whether it can be opened; openDisplay() answers that.
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && display[0];
}

// A macro and not a function, because GTEST_SKIP and ASSERT_TRUE return from the function they
// stand in. Inside a helper they would leave only the helper, and the test would go on without a
// display. It expands to two statements and takes its last semicolon from the caller, so it must
// not be the body of an if without braces.
#define REQUIRE_DISPLAY()                                                   \
    if (!haveDisplay()) GTEST_SKIP() << "needs an X display (xvfb-run)"; \
    ASSERT_TRUE(tarvek::layer::openDisplay())

// The cast also finds classes derived from Fl_Button. Labels come in child order with their '&'
// kept, so a test sees "&Yes" and not "Yes".
std::vector<std::string> buttonLabels(Fl_Group& window) {
    std::vector<std::string> labels;
    for (int i = 0; i < window.children(); ++i)
        if (dynamic_cast<Fl_Button*>(window.child(i)))
            labels.emplace_back(window.child(i)->label());
    return labels;
}

// The icon is known by its label, a lone "i" in a box. The label is tested for null first, since a
// std::string cannot be built from a null pointer.
bool hasInformationIcon(Fl_Group& window) {
    for (int i = 0; i < window.children(); ++i) {
        auto* box = dynamic_cast<Fl_Box*>(window.child(i));
        if (box && box->label() && std::string(box->label()) == "i") return true;
    }
    return false;
}

// The whole label has to match, and buttons are searched as well as the text.
bool showsText(Fl_Group& window, const std::string& utf8) {
    for (int i = 0; i < window.children(); ++i)
        if (window.child(i)->label() && window.child(i)->label() == utf8) return true;
    return false;
}

struct IconCase {
    const char* name;
    UINT type;
    bool icon;
};

// The icon is one value held in the 0xF0 bits and not a set of separate flags. The information
// icon is 0x40 there, so 0x10 and 0x30 must not bring it up.
const IconCase kIconCases[] = {
    {"plain OK box", MB_OK, false},
    {"information", MB_OK | MB_ICONINFORMATION, true},
    {"another icon's bits (error)", 0x10, false},
    {"another icon's bits (warning)", 0x30, false},
};

TEST(MessageBoxWindow, HasTheInformationIconOnlyWhenAskedFor) {
    REQUIRE_DISPLAY();
    for (const IconCase& c : kIconCases) {
        SCOPED_TRACE(c.name);
        auto window = buildMessageBoxWindow("Saved handling.cfg", "Info", c.type);
        EXPECT_EQ(hasInformationIcon(*window), c.icon);
        EXPECT_EQ(buttonLabels(*window), std::vector<std::string>{"OK"});
    }
}

TEST(MessageBoxWindow, ShowsTitleAndTextAsUtf8) {
    REQUIRE_DISPLAY();
    // The input is in the Windows code page 1252, where 0x80 is the euro sign; in Latin-1 that
    // byte is a control character, so it tells the two apart. The '@' must come through unchanged
    // although FLTK labels can give it a meaning.
    auto window = buildMessageBoxWindow("Caf\xE9 @ 5 \x80", "R\xE9sum\xE9", MB_OK);
    EXPECT_STREQ(window->label(), "R\xC3\xA9sum\xC3\xA9");
    EXPECT_TRUE(showsText(*window, "Caf\xC3\xA9 @ 5 \xE2\x82\xAC"));
    EXPECT_TRUE(window->modal());
}

TEST(MessageBoxWindow, MissingCaptionIsError) {
    REQUIRE_DISPLAY();
    auto window = buildMessageBoxWindow("text", nullptr, MB_OK);
    EXPECT_STREQ(window->label(), "Error");
}

TEST(MessageBoxWindow, LongTextIsWrappedNotWidened) {
    REQUIRE_DISPLAY();
    std::string longText;
    // 80 words of 9 characters make 720 characters with no line break of their own, so any break
    // comes from the wrapping.
    for (int word = 0; word < 80; ++word) longText += "handling ";
    auto wide = buildMessageBoxWindow(longText.c_str(), "Info", MB_OK);
    auto narrow = buildMessageBoxWindow("short", "Info", MB_OK);
    EXPECT_LT(wide->w(), 600);
    EXPECT_GT(wide->h(), narrow->h());
}

// Where things lie in a box, relative to its client area.
struct Placed {
    // FLTK gives a child's position relative to its window, so these numbers compare directly with
    // the client-area distances below.
    int x, y, w, h;
};

Placed placeOf(const Fl_Widget& widget) { return {widget.x(), widget.y(), widget.w(), widget.h()}; }

// The text is found by elimination, as the first child that is neither a button nor a box. Null
// means that there is none, so callers check before they use it.
const Fl_Widget* textOf(Fl_Group& window) {
    for (int i = 0; i < window.children(); ++i) {
        const Fl_Widget* child = window.child(i);
        if (!dynamic_cast<const Fl_Button*>(child) && !dynamic_cast<const Fl_Box*>(child)) return child;
    }
    return nullptr;
}

// Child order is taken as left to right when the layout test works out each button's place.
std::vector<const Fl_Widget*> buttonsOf(Fl_Group& window) {
    std::vector<const Fl_Widget*> buttons;
    for (int i = 0; i < window.children(); ++i)
        if (dynamic_cast<const Fl_Button*>(window.child(i))) buttons.push_back(window.child(i));
    return buttons;
}

// The first plain box is taken for the icon whatever its label, so this serves the information and
// the warning icon alike.
const Fl_Widget* iconOf(Fl_Group& window) {
    for (int i = 0; i < window.children(); ++i)
        if (dynamic_cast<const Fl_Box*>(window.child(i))) return window.child(i);
    return nullptr;
}

// The boxes the editor shows, laid out as the Windows build's are under
// Wine: text and icon 9 pixels from the top, 12 from the sides, 12 apart
// and centred on each other; lines of at most 264 pixels, a long path
// broken after a hyphen or a slash; buttons of 48 x 24, 16 apart, centred,
// 8 below the text or icon and 9 above the bottom; the box no wider than
// its text or buttons need. (Under Wine "Saved handling.cfg" is a client
// area of 118 x 62 with its text at 12, 9 and its button at 36, 29.)
TEST(MessageBoxWindow, IsLaidOutAsTheSystemLaysOutItsBox) {
    REQUIRE_DISPLAY();
    // Seven line breaks give eight lines, and the test expects that no line is wrapped further.
    const std::string eightLines =
        "Tarvek reads 6 values only in part:\nline 91: SKARVEL fMass\nline 92: NETTLECAB fDragMult\n"
        "line 95: ZIPPET nFlags\nline 96: ALDERVAN fMass\nline 97: BRACKENBUS fTractionBias\n"
        "line 98: DELMORRAN fBrakeBias\nSave anyway?";
    const std::string path =
        "Tarvek could not write /home/modder/games/Corvale-Definitive-Edition-Modding-Workspace/mods/"
        "heavy-trucks-and-buses-overhaul-v3.2.1/staging/build-output/data/handling.cfg: Permission denied";
    // The run of x's has no space, hyphen or slash, so it must be broken inside the word to keep
    // within 264 pixels.
    const std::string unbroken = "handling.cfg is in " + std::string(120, 'x') + " now";
    struct Case {
        const char* what;
        std::string text;
        UINT type;
        int lines;  // 0: more than one, each at most 264 pixels wide
    };
    const Case cases[] = {
        {"one line, no icon", "Saved handling.cfg", MB_OK, 1},
        {"eight lines, the warning icon, Yes and No", eightLines, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, 8},
        {"a long path, the information icon", path, MB_OK | MB_ICONINFORMATION, 0},
        {"a word longer than a line", unbroken, MB_OK | MB_ICONINFORMATION, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = buildMessageBoxWindow(c.text.c_str(), "Warning", c.type);
        const Fl_Widget* text = textOf(*window);
        ASSERT_NE(text, nullptr);
        const Placed t = placeOf(*text);
        // fl_height() measures the font set last, so the text's own font has to be chosen first.
        fl_font(text->labelfont(), text->labelsize());
        const int lineHeight = fl_height();
        const std::string shown = text->label();
        // The wrapped lines are stored in the label with '\n' between them, so one more than the
        // breaks is the number of lines.
        const int lineCount = 1 + static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
        if (c.lines > 0) {
            EXPECT_EQ(lineCount, c.lines);
        } else {
            EXPECT_GT(lineCount, 1);
            EXPECT_LE(t.w, 264);
        }
        // Nothing is lost to the breaks but the spaces they replace.
        std::string joined;
        // A break after a slash replaces nothing, while one between words replaces a space. Taking
        // spaces and breaks out of both strings lets one comparison cover both kinds.
        for (char ch : shown) joined += ch == '\n' ? "" : std::string(1, ch);
        std::string spaceless;
        for (char ch : c.text) if (ch != ' ' && ch != '\n') spaceless += ch;
        joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
        EXPECT_EQ(joined, spaceless);
        EXPECT_EQ(t.h, lineCount * lineHeight);

        const Fl_Widget* icon = iconOf(*window);
        // 0xF0 masks out the icon value of the type; zero there means no icon.
        EXPECT_EQ(icon != nullptr, (c.type & 0xF0) != 0);
        // The taller of text and icon sets the height, and the other is centred on it. A single
        // 14-pixel line beside the icon gives a body of 32, with the icon at 9 and the text at 18.
        // Eight such lines give 112, with the text at 9 and the icon at 49.
        const int bodyTop = 9, bodyHeight = std::max(t.h, icon ? 32 : 0);
        if (icon) {
            const Placed i = placeOf(*icon);
            EXPECT_EQ(i.x, 12);
            EXPECT_EQ(i.w, 32);
            EXPECT_EQ(i.y, bodyTop + (bodyHeight - 32) / 2);
        }
        EXPECT_EQ(t.x, icon ? 12 + 32 + 12 : 12);
        EXPECT_EQ(t.y, bodyTop + (bodyHeight - t.h) / 2);

        const std::vector<const Fl_Widget*> buttons = buttonsOf(*window);
        // The low four bits hold the button set. MB_DEFBUTTON2 lies above them and does not
        // disturb the comparison.
        ASSERT_EQ(buttons.size(), (c.type & 0xF) == MB_YESNO ? 2u : 1u);
        const int rowWidth = static_cast<int>(buttons.size()) * 48 + (static_cast<int>(buttons.size()) - 1) * 16;
        // Two buttons take 48 + 16 + 48 = 112 pixels, so a Yes/No box is at least 136 wide however
        // short its text.
        EXPECT_EQ(window->w(), std::max(t.x + t.w + 12, rowWidth + 24));
        for (std::size_t b = 0; b < buttons.size(); ++b) {
            const Placed p = placeOf(*buttons[b]);
            EXPECT_EQ(p.w, 48);
            EXPECT_EQ(p.h, 24);
            // In a box 300 wide, two buttons start at (300 - 112) / 2 = 94 and at 94 + 64 = 158.
            EXPECT_EQ(p.x, (window->w() - rowWidth) / 2 + static_cast<int>(b) * (48 + 16));
            EXPECT_EQ(p.y, bodyTop + bodyHeight + 8);
        }
        // A body of 32 gives a box 82 high: 9 + 32 + 8 + 24 + 9.
        EXPECT_EQ(window->h(), bodyTop + bodyHeight + 8 + 24 + 9);
    }
}

struct KeyCase {
    const char* name;
    int key;
    bool answers;
};

const KeyCase kKeyCases[] = {
    {"Enter", FL_Enter, true},
    {"keypad Enter", FL_KP_Enter, true},
    {"Space", ' ', true},
    {"Escape", FL_Escape, true},
    {"a letter", 'a', false},
    {"Tab", FL_Tab, false},
};

TEST(MessageBoxWindow, EnterSpaceAndEscapeAnswerIt) {
    REQUIRE_DISPLAY();
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        // A new box for each key, so an answer given by one row cannot carry over to the next.
        auto window = buildMessageBoxWindow("text", "Info", MB_OK);
        Fl::e_keysym = c.key;
        // The box is not shown: the key is set in FLTK's event state and handed straight to the
        // window.
        window->handle(FL_KEYBOARD);
        EXPECT_EQ(window->answered(), c.answers);
    }
}

TEST(MessageBoxWindow, OkButtonAndCloseBoxAnswerIt) {
    REQUIRE_DISPLAY();
    auto byButton = buildMessageBoxWindow("text", "Info", MB_OK);
    // An MB_OK box has one button, so running every button's callback presses just that one.
    for (int i = 0; i < byButton->children(); ++i)
        if (auto* button = dynamic_cast<Fl_Button*>(byButton->child(i))) button->do_callback();
    EXPECT_TRUE(byButton->answered());

    auto byCloseBox = buildMessageBoxWindow("text", "Info", MB_OK);
    byCloseBox->do_callback();
    EXPECT_TRUE(byCloseBox->answered());
    // An OK box has no Cancel to report, so closing it gives the same result as the button.
    EXPECT_EQ(byCloseBox->result(), IDOK);
}

// Works as hasInformationIcon does, with "!" as the mark.
bool hasWarningIcon(Fl_Group& window) {
    for (int i = 0; i < window.children(); ++i) {
        auto* box = dynamic_cast<Fl_Box*>(window.child(i));
        if (box && box->label() && std::string(box->label()) == "!") return true;
    }
    return false;
}

TEST(MessageBoxWindow, AYesNoQuestionHasTheWarningIconAndTwoButtons) {
    REQUIRE_DISPLAY();
    auto window = buildMessageBoxWindow("Save anyway?", "Warning", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    EXPECT_TRUE(hasWarningIcon(*window));
    EXPECT_FALSE(hasInformationIcon(*window));
    EXPECT_EQ(buttonLabels(*window), (std::vector<std::string>{"&Yes", "&No"}));
    // MB_DEFBUTTON2 makes the second button the default; without it, as in the plain box below,
    // the first one is.
    EXPECT_STREQ(window->defaultButton()->label(), "&No");
    auto plain = buildMessageBoxWindow("Save anyway?", "Warning", MB_YESNO);
    EXPECT_STREQ(plain->defaultButton()->label(), "&Yes");
}

struct AnswerCase {
    const char* name;
    UINT type;
    int key;
    // 0 is free for this use because no answer such as IDOK or IDYES has that value.
    int answer;  // 0: the key does not answer
};

// As Wine answers a Yes/No box: Y and N, Enter for the default button,
// Escape with IDCANCEL.
const AnswerCase kAnswerCases[] = {
    {"Y", MB_YESNO | MB_DEFBUTTON2, 'y', IDYES},
    {"N", MB_YESNO, 'n', IDNO},
    {"Enter, No the default", MB_YESNO | MB_DEFBUTTON2, FL_Enter, IDNO},
    {"Space, No the default", MB_YESNO | MB_DEFBUTTON2, ' ', IDNO},
    {"Enter, Yes the default", MB_YESNO, FL_Enter, IDYES},
    {"Escape", MB_YESNO | MB_DEFBUTTON2, FL_Escape, IDCANCEL},
    {"a letter that is no button's", MB_YESNO, 'a', 0},
    {"Y in an OK box", MB_OK, 'y', 0},
    {"Escape in an OK box", MB_OK, FL_Escape, IDOK},
};

TEST(MessageBoxWindow, KeysAnswerAYesNoBoxAsWineDoes) {
    REQUIRE_DISPLAY();
    for (const AnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.name);
        // The icon bits are separate from the button bits, so adding the icon leaves the row's
        // buttons and default as they were.
        auto window = buildMessageBoxWindow("Save anyway?", "Warning", c.type | MB_ICONWARNING);
        Fl::e_keysym = c.key;
        window->handle(FL_KEYBOARD);
        EXPECT_EQ(window->answered(), c.answer != 0);
        // The result is compared only for keys that answer, since an open box has no answer to
        // compare.
        if (c.answer != 0) {
            EXPECT_EQ(window->result(), c.answer);
        }
    }
}

}  // namespace
