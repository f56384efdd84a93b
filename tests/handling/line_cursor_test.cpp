#include "line_cursor.h"
#include "numbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> allTokens(std::string_view line) {
    LineCursor cursor(line);
    std::vector<std::string> tokens;
    for (std::string_view token = nextToken(cursor); !token.empty(); token = nextToken(cursor)) {
        tokens.emplace_back(token);
    }
    // Once at the end, it stays there.
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_TRUE(nextToken(cursor).empty());
    return tokens;
}

struct TokenCase {
    const char* line;
    std::vector<std::string> tokens;
};

TEST(LineCursor, nextTokenSplitsAtSpacesAndTabsOnly) {
    const TokenCase cases[] = {
        {"A\tB  C\n", {"A", "B", "C\n"}},
        {"A B \n", {"A", "B", "\n"}},
        {"  \t \t", {}},
        {"", {}},
        {"\n", {"\n"}},
        {"\t\tX", {"X"}},
        {"X", {"X"}},
        {"a,b;c\r\n", {"a,b;c\r\n"}},
        {"one\vtwo\fthree\rfour", {"one\vtwo\fthree\rfour"}},
        {"x \t \t y\t", {"x", "y"}},
        // Runs of eight bytes and more, and runs that end at the line's end.
        {"abcdefghijklmnopq \t \t \t \t \t r", {"abcdefghijklmnopq", "r"}},
        {"         \t\t\t\t\t\t\t\t12345678", {"12345678"}},
        {"1234567 12345678\t123456789", {"1234567", "12345678", "123456789"}},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(allTokens(c.line), c.tokens) << "line: '" << c.line << "'";
    }
}

TEST(LineCursor, tokensViewTheLineItself) {
    std::string line = "ab cd";
    LineCursor cursor(line);
    nextToken(cursor);
    std::string_view token = nextToken(cursor);
    EXPECT_EQ(token.data(), line.data() + 3);
}

// One reader on a one-token line and what it stores.
struct ReaderCase {
    const char* token;
    int result;
    const char* stored;  // the destination afterwards, as text
};

constexpr const char* kUnchanged = "unchanged";

template <class Read>
void checkReaderCases(const char* name, const std::vector<ReaderCase>& cases, Read read) {
    for (const ReaderCase& c : cases) {
        LineCursor cursor(c.token);
        std::string stored = kUnchanged;
        EXPECT_EQ(read(cursor, stored), c.result) << name << " on '" << c.token << "'";
        EXPECT_EQ(stored, c.stored) << name << " on '" << c.token << "'";
        EXPECT_TRUE(nextToken(cursor).empty()) << name << " left a token of '" << c.token << "'";
    }
}

TEST(LineCursor, readTextAcceptsUpToTheLimitAndAllowedCharacters) {
    auto read = [](LineCursor& cursor, std::string& stored) {
        char destination[16];
        std::memset(destination, 'x', sizeof destination);
        int result = readText(cursor, destination, 14);
        if (result == 0) stored = destination;
        return result;
    };
    checkReaderCases("readText", {
        {"ABCDEFGHIJKLMN", 0, "ABCDEFGHIJKLMN"},
        {"ABCDEFGHIJKLMNO", 1, kUnchanged},
        {"\n", 0, "\n"},
        {"car\n", 0, "car\n"},
        {"", 1, kUnchanged},
        {"   ", 1, kUnchanged},
    }, read);

    auto readHex = [](LineCursor& cursor, std::string& stored) {
        char destination[8];
        int result = readText(cursor, destination, 7, "0123456789ABCDEF");
        if (result == 0) stored = destination;
        return result;
    };
    checkReaderCases("readText with a set", {
        {"9A00", 0, "9A00"},
        {"9a00", 1, kUnchanged},
        {"FFFFFFF", 0, "FFFFFFF"},
        {"10000000", 1, kUnchanged},
        {"12\n", 1, kUnchanged},
    }, readHex);
}

TEST(LineCursor, readTextNeverTakesANulForASetMember) {
    char destination[8] = "keep";
    std::string line("1\0", 2);
    LineCursor cursor(line);
    EXPECT_EQ(readText(cursor, destination, 7, "0123456789ABCDEF"), 1);
    EXPECT_STREQ(destination, "keep");
}

TEST(LineCursor, readFloatAcceptsAnyPresentToken) {
    auto read = [](LineCursor& cursor, std::string& stored) {
        float value = -99.0f;
        int result = readFloat(cursor, value);
        if (result == 0) stored = std::to_string(value);
        return result;
    };
    checkReaderCases("readFloat", {
        {"1e3", 0, "1000.000000"},
        {"2.5x", 0, "2.500000"},
        {"abc", 0, "0.000000"},
        {"1,5", 0, "1.000000"},
        {"\n", 0, "0.000000"},
        {"-0.25\n", 0, "-0.250000"},
        {"", 1, kUnchanged},
        {" \t ", 1, kUnchanged},
    }, read);
}

// readFloat reads the usual short decimal where it stands; whatever the
// token, it must take the value atof gives that token and stop where the
// token ends, as the general path does.
TEST(LineCursor, readFloatTakesTheTokenAsTheGeneralPathDoes) {
    const char* lines[] = {
        "1200.0 x", "-0.15\t\t7", "+3.5  ", "-0 1", ".5 2", "5. 2", "-. 1", "- 1", "+ 1", "1.5e3 2",
        "1.5E 2", "2.5x 3", "1.5\n", "1.5 \n", "123456789012345 1", "1234567890123456 1",
        "0.000000000000001 1", "99999999999999.9\t", "1.2.3 4", "--1 2", "\r1.5 2", "   \t 42.25",
        "3.154e-01\t2", "1.5e-3x 2", "2.5E+3\n", "1e0005 1", "1e+ 2", "12.5e-2,7 1", "7e-16 1", "4e15\t\t1",
        // Digits read eight at a time: runs up to, across and past a word.
        "12345678 1", "123456789\t1", "1234567.8 1", "12345678.1234567 1", "12345678.12345678 1",
        "0.12345678\t1", "-87654321.5e-3 1", "00000000000000001.5 2", "1\t\t\t\t\t\t\t\t\t\t2",
        "12345678", "1234567", "9", "1,5 2", "1.5;", "          \t\t   7.5 1",
    };
    for (const char* line : lines) {
        LineCursor fast(line);
        LineCursor general(line);
        float value = -99.0f;
        ASSERT_EQ(readFloat(fast, value), 0) << line;
        float expected = parseFloatText(nextToken(general));
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << line << ": " << value << " vs " << expected;
        EXPECT_EQ(fast.rest.data(), general.rest.data()) << line;
    }
}

// A token the conversion does not read whole is named, whichever path read
// it; the line end a last token carries does not count.
TEST(LineCursor, readFloatNamesATokenReadOnlyInPart) {
    const struct {
        const char* line;
        const char* partly;
    } cases[] = {
        {"1,5 2", "1,5"}, {"1.5;x\t2", "1.5;x"}, {"12345678,9 1", "12345678,9"}, {"heavy 1", "heavy"},
        {"1.5 2", ""},    {"1.5\n", ""},         {"1.5\r\n", ""},             {"1.5e3 1", ""},
    };
    for (const auto& c : cases) {
        LineCursor cursor(c.line);
        float value = 0;
        std::string_view partly;
        ASSERT_EQ(readFloat(cursor, value, &partly), 0) << c.line;
        EXPECT_EQ(partly, c.partly) << c.line;
    }
}

TEST(LineCursor, readIntAcceptsAnyPresentToken) {
    auto read = [](LineCursor& cursor, std::string& stored) {
        std::int32_t value = -99;
        int result = readInt(cursor, value);
        if (result == 0) stored = std::to_string(value);
        return result;
    };
    checkReaderCases("readInt", {
        {"3.9", 0, "3"},
        {"-2", 0, "-2"},
        {"abc", 0, "0"},
        {"\n", 0, "0"},
        {"7\n", 0, "7"},
        {"", 1, kUnchanged},
    }, read);
}

TEST(LineCursor, readChoiceAcceptsOneAllowedCharacter) {
    auto read = [](LineCursor& cursor, std::string& stored) {
        char value = '?';
        int result = readChoice(cursor, value, "FR4");
        if (result == 0) stored = std::string(1, value);
        return result;
    };
    checkReaderCases("readChoice", {
        {"F", 0, "F"},
        {"4", 0, "4"},
        {"R", 0, "R"},
        {"f", 1, kUnchanged},
        {"FR", 1, kUnchanged},
        {"X", 1, kUnchanged},
        {"F\n", 1, kUnchanged},
        {"\n", 1, kUnchanged},
        {"", 1, kUnchanged},
    }, read);
}

TEST(LineCursor, readAbsAcceptsZeroOrOne) {
    auto read = [](LineCursor& cursor, std::string& stored) {
        std::int32_t value = -99;
        int result = readAbs(cursor, value);
        if (result == 0) stored = std::to_string(value);
        return result;
    };
    checkReaderCases("readAbs", {
        {"1", 0, "1"},
        {"0", 0, "0"},
        {"2", 1, kUnchanged},
        {"00", 1, kUnchanged},
        {"yes", 1, kUnchanged},
        {"\n", 1, kUnchanged},
        {"", 1, kUnchanged},
    }, read);
}

TEST(LineCursor, readHexFlagsAcceptsOneToSevenUpperCaseDigits) {
    auto read = [](LineCursor& cursor, std::string& stored) {
        std::uint32_t value = 0xDEAD;
        int result = readHexFlags(cursor, value);
        if (result == 0) stored = std::to_string(value);
        return result;
    };
    checkReaderCases("readHexFlags", {
        {"4000", 0, "16384"},
        {"FFFFFFF", 0, "268435455"},
        {"0", 0, "0"},
        {"0000000", 0, "0"},
        {"80000", 0, "524288"},
        {"9A00", 0, "39424"},
        {"1a", 1, kUnchanged},
        {"10000000", 1, kUnchanged},
        {"0x10", 1, kUnchanged},
        {"12\n", 1, kUnchanged},
        {"\n", 1, kUnchanged},
        {"", 1, kUnchanged},
    }, read);
}

TEST(LineCursor, aRefusedTokenIsConsumedAllTheSame) {
    LineCursor cursor("ABCDEFGHIJKLMNO next");
    char identifier[16] = "keep";
    EXPECT_EQ(readText(cursor, identifier, 14), 1);
    EXPECT_STREQ(identifier, "keep");
    EXPECT_EQ(readText(cursor, identifier, 14), 0);
    EXPECT_STREQ(identifier, "next");
}

TEST(LineCursor, everyReaderFailsAfterTheLastToken) {
    LineCursor cursor("only");
    char text[16] = "keep";
    ASSERT_EQ(readText(cursor, text, 14), 0);
    float f = 5.0f;
    std::int32_t i = 5;
    char c = 'Z';
    std::uint32_t flags = 5;
    EXPECT_EQ(readText(cursor, text, 14), 1);
    EXPECT_EQ(readFloat(cursor, f), 1);
    EXPECT_EQ(readInt(cursor, i), 1);
    EXPECT_EQ(readChoice(cursor, c, "FR4"), 1);
    EXPECT_EQ(readAbs(cursor, i), 1);
    EXPECT_EQ(readHexFlags(cursor, flags), 1);
    EXPECT_STREQ(text, "only");
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(c, 'Z');
    EXPECT_EQ(flags, 5u);
}

}  // namespace
