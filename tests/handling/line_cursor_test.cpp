/*
 * Tests the readers that take one token at a time off a line. Each returns 0 when it stored a
 * value and 1 when it refused the token or found none. Tables of short lines fix what each reader
 * accepts; randomised tests then read the same text byte by byte and eight bytes at a time, and
 * demand equal values, equal stopping places and equal tokens reported as partly read. The
 * generators have fixed seeds, so a failing round can be repeated.
 */
#include "eight_bytes.h"
#include "line_cursor.h"
#include "numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// An empty token can serve as the end signal because a run of delimiters is skipped as a whole and
// never yields an empty token in between. The tokens are copied into strings, as nextToken only
// returns views into the line.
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
    // The line end is no delimiter: it stays on the last token, as in "C\n", or forms a token of
    // its own when a blank comes before it. Vertical tab, form feed and carriage return also stay
    // inside a token, where a split based on isspace would cut.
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
    // The second token starts at offset 3, after "ab" and the blank. The pointers are compared
    // because equal text alone could come from a copy.
    EXPECT_EQ(token.data(), line.data() + 3);
}

// One reader on a one-token line and what it stores.
struct ReaderCase {
    const char* token;
    int result;
    const char* stored;  // the destination afterwards, as text
};

// What `stored` holds until a reader succeeds. The lambdas overwrite it only on result 0, so a
// refused case lists this text. That the reader leaves its real destination alone is checked
// separately, in aRefusedTokenIsConsumedAllTheSame and everyReaderFailsAfterTheLastToken.
constexpr const char* kUnchanged = "unchanged";

// `read` is called with a fresh cursor and the text to fill, and returns the reader's result. Each
// case line holds at most one token, so the last check proves that the reader consumed it even
// when it refused it.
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
        // Filled with non-zero bytes, so the NUL that ends the text has to come from readText;
        // without it the assignment to `stored` would run past the copied characters.
        std::memset(destination, 'x', sizeof destination);
        // The limit counts characters without the closing NUL, so a limit of 14 needs a
        // destination of at least 15 bytes. Fourteen letters are accepted and fifteen refused.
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
        // Seven digits and the NUL fill these eight bytes exactly. With a set given, every
        // character of the token must belong to it, so lower-case digits and a line end still
        // attached to the token are refused.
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
    // The length is passed explicitly, since a plain C string would end before the NUL. A set
    // lookup with strchr would find the set's own terminator for that byte and accept it; the
    // token must be refused instead.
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
    // Only a missing token is refused. Text that is no number gives 0 with result 0, and the
    // conversion stops at the first character it cannot use, so "1,5" gives 1.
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
    // Tokens of fifteen and sixteen digits are both here because every fifteen-digit integer fits
    // a double exactly, while integers above 2^53 (9007199254740992) may not. The others vary
    // signs, bare points, unfinished exponents and the delimiters around the token.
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
        // The bytes are compared because == would treat -0 and 0 as equal, and "-0" is one of the
        // cases.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << line << ": " << value << " vs " << expected;
        // Both cursors view the same characters, so equal pointers mean that both stopped at the
        // same place.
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
        // Stays empty when the token was read whole. Otherwise it holds the entire token and not
        // just the unread rest: "1.5;x" and not ";x". The result is 0 either way, so a caller has
        // to look at this view to notice.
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
    // Works like readFloat on odd text: "3.9" is cut to 3, "abc" gives 0, and only a missing token
    // is refused.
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
    // The token must be exactly one character long. "F\n" is refused because the line end belongs
    // to the token, so a choice directly before the line end does not pass.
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
    // "00" is refused although its value is 0: what counts is the single character "0" or "1", not
    // the number it stands for.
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
    // The stored values are shown in decimal: "9A00" is 9 * 4096 + 10 * 256 = 39424, and the
    // largest, "FFFFFFF", is 2^28 - 1 = 268435455. An eighth digit, a lower-case digit, an "0x"
    // prefix or an attached line end makes the reader refuse.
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
    // The first token has fifteen characters, one over the limit. Getting "next" here shows that
    // the refusal still moved the cursor past it, so one bad token does not shift the tokens after
    // it.
    EXPECT_EQ(readText(cursor, identifier, 14), 0);
    EXPECT_STREQ(identifier, "next");
}

TEST(LineCursor, everyReaderFailsAfterTheLastToken) {
    LineCursor cursor("only");
    char text[16] = "keep";
    ASSERT_EQ(readText(cursor, text, 14), 0);
    // Start values that the failing calls below must leave as they are. `i` serves both readInt
    // and readAbs, so its check at the end covers the two.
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

// ---------------------------------------------------------------------------
// A word at a time
// ---------------------------------------------------------------------------

// Bytes that sit on the edges the word helpers test: the digits and their
// neighbours, the delimiters, the line end, NUL and bytes with the high bit.
constexpr unsigned char kEdgeBytes[] = {'0', '1', '5', '9', '/', ':', '.', ' ', '\t', '\n', '\r', 'e',
                                        '-', '+', 0x00, 0x20 ^ 0x80, 0x09 ^ 0x80, 0x7F, 0x80, 0xB9, 0xBA, 0xFF};

TEST(EightBytes, everyHelperAgreesWithALoopOverTheBytes) {
    std::mt19937 random(2501);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kEdgeBytes - 1);
    std::uniform_int_distribution<int> digitRun(0, 8);
    for (int round = 0; round < 200000; ++round) {
        unsigned char bytes[8];
        // Half the words start with a run of digits, as numbers do.
        const int digitsFirst = round % 2 == 0 ? digitRun(random) : 0;
        // digitsFirst is only a lower bound for the run: the edge bytes that follow include digits
        // too, so the real length is counted again below.
        for (int i = 0; i < 8; ++i)
            bytes[i] = i < digitsFirst ? static_cast<unsigned char>('0' + random() % 10) : kEdgeBytes[pick(random)];
        const char* text = reinterpret_cast<const char*>(bytes);
        const std::uint64_t word = eight_bytes::load(text);

        int digits = 0;
        while (digits < 8 && bytes[digits] >= '0' && bytes[digits] <= '9') ++digits;
        // Bit i stands for bytes[i], so the first byte in the text has the lowest bit. If only the
        // first and third bytes are delimiters, the mask is 1 + 4 = 5.
        unsigned zeros = 0, delimiterBits = 0;
        for (int i = 0; i < 8; ++i) {
            zeros |= (bytes[i] == 0 ? 1u : 0u) << i;
            delimiterBits |= (bytes[i] == ' ' || bytes[i] == '\t' ? 1u : 0u) << i;
        }
        // The length is given because the bytes may include a NUL, which would otherwise cut the
        // message short.
        const std::string shown(text, 8);
        ASSERT_EQ(eight_bytes::leadingDigits(word), digits) << shown;
        ASSERT_EQ(eight_bytes::gather(eight_bytes::zeroBytes(word)), zeros) << shown;
        ASSERT_EQ(eight_bytes::gather(eight_bytes::delimiterBytes(word)), delimiterBits) << shown;
        std::uint32_t value = 0;
        // Every prefix of the run is checked, the empty one included. For a word starting "195/"
        // the counts 0 to 3 must give 0, 1, 19 and 195. Eight digits reach at most 99999999, which
        // fits 32 bits.
        for (int count = 0; count <= digits; ++count) {
            ASSERT_EQ(eight_bytes::digitsValue(word, count), value) << shown << ", " << count << " digits";
            if (count < digits) value = value * 10 + static_cast<std::uint32_t>(bytes[count] - '0');
        }
    }
}

// Number tokens of every shape the two ways of reading part on: digits
// either side of the point up to, at and past a word, exponents, signs,
// text a hand left, tokens of sixteen bytes and more.
const char* const kShapedTokens[] = {
    "1", "12", "1500.0", "-0.15", "+3.5", "0.94176", "8617.51312", "-3.481e-01", "2.529e+00", "1e5",
    "1E-3", "1e0005", "1e", "1e+", "5.", ".5", "-.5", ".", "-", "+", "--1", "1.2.3", "1,5", "1,650.0",
    "heavy", "14o0.0", "1.5x", "12345678", "1234567.1234567", "12345678.5", "0.12345678", "7654321.7654321",
    "123456789012345", "1234567890123456", "00000000000000001.5", "99999999999999.9", "1234567890123456789.5",
    "-87654321.5e-3", "0.000000000000001", "7e-16", "4e15", "R", "9A00", "BENCH0000001",
};

// A line of tokens from kShapedTokens between runs of one to twenty spaces
// and tabs, sometimes with delimiters first or a line end last.
std::string shapedLine(std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> token(0, std::size(kShapedTokens) - 1);
    std::uniform_int_distribution<int> tokens(1, 12);
    auto run = [&random] {
        // One run in four may be up to twenty characters long, the rest up to three. Runs longer
        // than eight make a reader that works on words go on past its first one.
        const int length = random() % 4 == 0 ? 1 + static_cast<int>(random() % 20) : 1 + static_cast<int>(random() % 3);
        std::string delimiters;
        for (int i = 0; i < length; ++i) delimiters += random() % 2 == 0 ? ' ' : '\t';
        return delimiters;
    };
    std::string line = random() % 8 == 0 ? run() : "";
    // The last token gets no run after it, so the line ends in a token unless the next step adds a
    // line end.
    for (int i = tokens(random); i > 0; --i) line += kShapedTokens[token(random)] + (i > 1 ? run() : "");
    // The line end either sticks to the last token or follows a run and becomes a token of its
    // own; nextToken treats the two differently, so both shapes are needed.
    if (random() % 3 == 0) line += random() % 2 == 0 ? "\n" : run() + "\n";
    return line;
}

// Reading a word at a time (unevenRuns) must give what reading a byte at a
// time gives, token by token: the same values to the bit, the same tokens
// named as read in part, the same place afterwards and the same count of
// long runs.
TEST(LineCursor, readingAWordAtATimeGivesWhatTheByteLoopGives) {
    std::mt19937 random(2502);
    for (int round = 0; round < 20000; ++round) {
        const std::string line = shapedLine(random);
        // One copy on its own, so that reading past the line's end would
        // be seen by the sanitizers.
        const std::string text = line;
        // false selects the byte loop and true the word reader. Both cursors view the same string,
        // which is what lets the checks below compare pointers.
        LineCursor bytes(text, false);
        LineCursor words(text, true);
        for (int step = 0; !bytes.atEnd(); ++step) {
            SCOPED_TRACE("line '" + line + "', token " + std::to_string(step));
            // The reader is drawn anew for each token, so each one also starts from where a
            // different one left the cursor. Half the draws go to readFloat, a quarter each to
            // nextToken and readInt.
            switch (random() % 4) {
            case 0:
                ASSERT_EQ(nextToken(bytes), nextToken(words));
                break;
            case 1: {
                std::int32_t fromBytes = -7, fromWords = -7;
                std::string_view partlyBytes, partlyWords;
                ASSERT_EQ(readInt(bytes, fromBytes, &partlyBytes), readInt(words, fromWords, &partlyWords));
                ASSERT_EQ(fromBytes, fromWords);
                ASSERT_EQ(partlyBytes, partlyWords);
                break;
            }
            default: {
                float fromBytes = -7.0f, fromWords = -7.0f;
                std::string_view partlyBytes, partlyWords;
                ASSERT_EQ(readFloat(bytes, fromBytes, &partlyBytes), readFloat(words, fromWords, &partlyWords));
                ASSERT_EQ(std::memcmp(&fromBytes, &fromWords, sizeof fromBytes), 0) << fromBytes << " vs " << fromWords;
                // Pointer and size are compared, not the text, so both must name the same piece of
                // the line. When neither names a token, both views are still empty with a null
                // pointer.
                ASSERT_EQ(partlyBytes.data(), partlyWords.data());
                ASSERT_EQ(partlyBytes.size(), partlyWords.size());
                break;
            }
            }
            ASSERT_EQ(bytes.rest.data(), words.rest.data());
            ASSERT_EQ(bytes.rest.size(), words.rest.size());
            ASSERT_EQ(bytes.longRuns, words.longRuns);
        }
        // The loop watches only the byte cursor, so this confirms that the word cursor ran out of
        // tokens together with it.
        ASSERT_TRUE(words.atEnd()) << line;
    }
}

TEST(Numbers, parseShortDecimalByWordsGivesWhatTheByteLoopGives) {
    std::mt19937 random(2503);
    std::uniform_int_distribution<std::size_t> token(0, std::size(kShapedTokens) - 1);
    // Each text is padded to at least forty characters, about one in three of them the first
    // character of some token and the others blanks. The number may thus run on into the padding:
    // "12" followed by "5" is parsed as 125.
    for (int round = 0; round < 20000; ++round) {
        // A token, then whatever the line holds after it.
        std::string text = kShapedTokens[token(random)];
        while (text.size() < 40) text += random() % 3 == 0 ? std::string(1, kShapedTokens[token(random)][0]) : " ";
        // Both start from the same value, so a parser that writes a result where the other leaves
        // its variable alone is caught by the comparison of the bytes.
        double fromBytes = -7.0, fromWords = -7.0;
        const char* endBytes = parseShortDecimal(text.data(), text.data() + text.size(), fromBytes);
        const char* endWords = parseShortDecimalByWords(text.data(), text.data() + text.size(), fromWords);
        ASSERT_EQ(endBytes, endWords) << text;
        ASSERT_EQ(std::memcmp(&fromBytes, &fromWords, sizeof fromBytes), 0) << text;
    }
}

}  // namespace
