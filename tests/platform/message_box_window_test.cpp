// The message box window as built: title, text, icon and button, and the
// keys that answer it. It measures its text, so it needs a display; without
// one these tests are skipped (scripts/test-e2e-services.sh runs them under
// Xvfb).
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>

#include <cstdlib>
#include <string>
#include <vector>

#include "layer.h"
#include "message_box.h"

namespace {

using tarvek::layer::buildMessageBoxWindow;
using tarvek::layer::MessageBoxWindow;

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && display[0];
}

#define REQUIRE_DISPLAY()                                                   \
    if (!haveDisplay()) GTEST_SKIP() << "needs an X display (xvfb-run)"; \
    ASSERT_TRUE(tarvek::layer::openDisplay())

std::vector<std::string> buttonLabels(Fl_Group& window) {
    std::vector<std::string> labels;
    for (int i = 0; i < window.children(); ++i)
        if (dynamic_cast<Fl_Button*>(window.child(i)))
            labels.emplace_back(window.child(i)->label());
    return labels;
}

bool hasInformationIcon(Fl_Group& window) {
    for (int i = 0; i < window.children(); ++i) {
        auto* box = dynamic_cast<Fl_Box*>(window.child(i));
        if (box && box->label() && std::string(box->label()) == "i") return true;
    }
    return false;
}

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
    for (int word = 0; word < 80; ++word) longText += "handling ";
    auto wide = buildMessageBoxWindow(longText.c_str(), "Info", MB_OK);
    auto narrow = buildMessageBoxWindow("short", "Info", MB_OK);
    EXPECT_LT(wide->w(), 600);
    EXPECT_GT(wide->h(), narrow->h());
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
        auto window = buildMessageBoxWindow("text", "Info", MB_OK);
        Fl::e_keysym = c.key;
        window->handle(FL_KEYBOARD);
        EXPECT_EQ(window->answered(), c.answers);
    }
}

TEST(MessageBoxWindow, OkButtonAndCloseBoxAnswerIt) {
    REQUIRE_DISPLAY();
    auto byButton = buildMessageBoxWindow("text", "Info", MB_OK);
    for (int i = 0; i < byButton->children(); ++i)
        if (auto* button = dynamic_cast<Fl_Button*>(byButton->child(i))) button->do_callback();
    EXPECT_TRUE(byButton->answered());

    auto byCloseBox = buildMessageBoxWindow("text", "Info", MB_OK);
    byCloseBox->do_callback();
    EXPECT_TRUE(byCloseBox->answered());
    EXPECT_EQ(byCloseBox->result(), IDOK);
}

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
    EXPECT_STREQ(window->defaultButton()->label(), "&No");
    auto plain = buildMessageBoxWindow("Save anyway?", "Warning", MB_YESNO);
    EXPECT_STREQ(plain->defaultButton()->label(), "&Yes");
}

struct AnswerCase {
    const char* name;
    UINT type;
    int key;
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
        auto window = buildMessageBoxWindow("Save anyway?", "Warning", c.type | MB_ICONWARNING);
        Fl::e_keysym = c.key;
        window->handle(FL_KEYBOARD);
        EXPECT_EQ(window->answered(), c.answer != 0);
        if (c.answer != 0) {
            EXPECT_EQ(window->result(), c.answer);
        }
    }
}

}  // namespace
