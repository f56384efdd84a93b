#include "shown_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShownText, ControlBytesEscapedAndLongTextCutWithItsLength) {
    const std::string long478(478, 'Q');
    const std::string forty(40, 'Q');
    struct Case {
        std::string text;
        std::string shown;
        std::string quoted;
    } cases[] = {
        {"SKARVEL", "SKARVEL", "'SKARVEL'"},
        {"", "", "''"},
        {std::string("A\x07" "B\x1B[2J\x7F", 8), "A\\x07B\\x1B[2J\\x7F", "'A\\x07B\\x1B[2J\\x7F'"},
        {std::string("N\0L", 3), "N\\x00L", "'N\\x00L'"},
        {"caf\xE9", "caf\xE9", "'caf\xE9'"},  // a cp1252 name is text, not a control
        {forty, forty, "'" + forty + "'"},
        {forty + "R", forty + "... (41 characters)", "'" + forty + "...' (41 characters)"},
        {long478, forty + "... (478 characters)", "'" + forty + "...' (478 characters)"},
        // The cut counts bytes of the file, and an escape is never split.
        {std::string(39, 'Q') + "\x01\x02", std::string(39, 'Q') + "\\x01... (41 characters)",
         "'" + std::string(39, 'Q') + "\\x01...' (41 characters)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownText(c.text), c.shown) << c.text.size();
        EXPECT_EQ(quotedForPerson(c.text), c.quoted) << c.text.size();
    }
}
