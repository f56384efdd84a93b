// The account of what a load leaves out: small files, one kind of loss each.
#include "load_account.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reader.h"
#include "writer.h"

namespace {

// A standard line the reader accepts, without its line end.
const std::string kCar =
    "CAR            1500.0\t2.00\t4.50\t1.40\t0.00\t0.10\t-0.20\t75\t1.10\t0.80\t0.52\t5\t160.00\t20.00\tR\tP\t"
    "8.00\t0.50\t1\t32.00\t1.20\t0.10\t0.25\t0.50\t20000\t0.30\t-0.15\t0.50\t0.00\t4000\t1\t2";
const std::string kBoat = "% CAR 1 2 3 4 5 6 7 8 9 10 11 12 13 14";

struct Expected {
    long line;
    long character;
    LeftOutKind kind;
    std::string reason;  // "" when only the kind and place matter
};

struct AccountCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> entries;
    std::size_t lineCount;
};

LoadAccount accountOf(const std::string& bytes) {
    HandlingSet set;
    return readHandlingTextAccounted(bytes, set);
}

// The same, the file read as it goes, in the smallest window.
LoadAccount accountOfStream(const std::string& bytes) {
    HandlingSet set;
    LoadAccount account;
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return account;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    EXPECT_TRUE(readHandlingStreamAccounted(file, set, account));
    std::fclose(file);
    return account;
}

const std::string kNulReason = "a NUL byte ends the line's text here; the rest of the line is ignored";
const std::string kSplitReason =
    "the line is longer than 1022 characters; from here on it is read as a line of its own";

std::vector<AccountCase> accountCases() {
    const std::string crlf = "\r\n";
    return {
        {"data lines only", kCar + crlf + kBoat + crlf, {}, 0},
        {"blank lines and white space", crlf + "   \t" + crlf + kCar + crlf + "\t" + crlf, {}, 0},
        {"a writer's comment, trailing spaces aside", ";the end  " + crlf + "; > THE DATA <" + crlf + ";" + crlf, {}, 0},
        {"refused standard line",
         kCar + crlf + "CAR2 1.0 2.0" + crlf,
         {{2, 1, LeftOutKind::Refused, "standard line dropped: Dimensions.y to nRearLights are missing (30 fields)"}},
         1},
        {"refused boat line",
         kCar + crlf + "% CAR 1 2" + crlf,
         {{2, 1, LeftOutKind::Refused, "boat line dropped: ThrustAppZ to Look_L_R_BehindCamHeight are missing (12 fields)"}},
         1},
        {"comments and headings that are not vehicle lines",
         "# my mod v3" + crlf + "  #indented" + crlf + kCar + crlf + "[Cars]" + crlf + "Credits to the crew" + crlf +
             "----" + crlf + "ALONE" + crlf,
         {{1, 1, LeftOutKind::Refused,
           "comment line dropped: only lines that begin with ';' are comments, and Save writes only its own ('# my "
           "mod v3')"},
          {2, 1, LeftOutKind::Refused, ""},
          {4, 1, LeftOutKind::Refused, "line dropped: it is not a vehicle line ('[Cars]')"},
          {5, 1, LeftOutKind::Refused, "line dropped: it is not a vehicle line ('Credits to the crew')"},
          {6, 1, LeftOutKind::Refused, "line dropped: it is not a vehicle line ('----')"},
          {7, 1, LeftOutKind::Refused, "line dropped: it is not a vehicle line ('ALONE')"}},
         6},
        {"a vehicle line cut short is still one",
         "CAR2 1.0 2.0" + crlf + "CAR3 1,5" + crlf,
         {{1, 1, LeftOutKind::Refused, "standard line dropped: Dimensions.y to nRearLights are missing (30 fields)"},
          {2, 1, LeftOutKind::Refused, "standard line dropped: Dimensions.x to nRearLights are missing (31 fields)"}},
         2},
        {"the modder's own comments, cp1252 text kept as bytes",
         "; my mod v3" + crlf + kCar + crlf + ";caf\xE9 \x80" + crlf,
         {{1, 1, LeftOutKind::Comment, "comment line dropped: Save writes only its own comments ('; my mod v3')"},
          {3, 1, LeftOutKind::Comment, "comment line dropped: Save writes only its own comments (';caf\xE9 \x80')"}},
         2},
        {"a commented-out vehicle line",
         ";" + kCar + crlf,
         {{1, 1, LeftOutKind::Comment,
           "comment line dropped: Save writes only its own comments (';CAR            1500.0\\x092.00\\x094.50\\x091.40\\x090....' (164 characters))"}},
         1},
        {"a merge's conflict marker, and a hand-made one of a bell and 500 characters",
         kCar + crlf + "; <<< tarvek-cfg merge conflict: CAR fMass: base 1500.0, ours 1350, theirs 1400 >>>" + crlf +
             "; <<< tarvek-cfg merge conflict: \a" + std::string(500, 'Q') + crlf,
         {{2, 1, LeftOutKind::Conflict, "unresolved merge conflict: CAR fMass: base 1500.0, ours 1350, theirs 1400"},
          {3, 1, LeftOutKind::Conflict, "unresolved merge conflict: \\x07" + std::string(399, 'Q') + "..."}},
         2},
        {"text after Ctrl-Z, over three lines",
         kCar + crlf + "\x1A" + "gone" + crlf + crlf + "also gone" + crlf + "and this",
         {{2, 1, LeftOutKind::AfterCtrlZ,
           "a Ctrl-Z byte (0x1A) ends the file's text here; the 27 bytes after it are never read"}},
         3},
        {"a Ctrl-Z after a refused part of its own line",
         kCar + crlf + "LOST 1.0\x1A" + "more",
         {{2, 1, LeftOutKind::Refused, ""}, {2, 9, LeftOutKind::AfterCtrlZ, ""}},
         1},
        {"a trailing Ctrl-Z, or blanks after it", kCar + crlf + "\x1A \r\n\x1A", {}, 0},
        {"text cut by a NUL", kCar + std::string("\0 words", 7) + crlf, {{1, 164, LeftOutKind::CutByNul, kNulReason}}, 1},
        {"only blanks after a NUL", kCar + std::string("\0 \t", 3) + crlf, {}, 0},
        {"a NUL that makes a line refused",
         std::string("CAR\0", 4) + kCar.substr(3) + crlf,
         {{1, 1, LeftOutKind::Refused, ""}, {1, 4, LeftOutKind::CutByNul, kNulReason}},
         1},
        {"a long line padded with blanks", kCar + std::string(1100, ' ') + crlf, {}, 0},
        {"a long line with text past 1022 characters",
         kCar + std::string(900, ' ') + "tail" + crlf,
         {{1, 1023, LeftOutKind::SplitLine, kSplitReason},
          {1, 1023, LeftOutKind::Refused, "standard line dropped: fMass to nRearLights are missing (32 fields)"}},
         1},
    };
}

TEST(LoadAccount, ListsEachKindOfLossWithItsLine) {
    for (const AccountCase& c : accountCases()) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stream ? ", read as it goes" : ""));
            LoadAccount account = stream ? accountOfStream(c.bytes) : accountOf(c.bytes);
            ASSERT_EQ(account.entries.size(), c.entries.size());
            for (std::size_t i = 0; i < c.entries.size(); ++i) {
                const Expected& expected = c.entries[i];
                const LeftOut& entry = account.entries[i];
                EXPECT_EQ(entry.at.line, expected.line) << i;
                EXPECT_EQ(entry.at.character, expected.character) << i;
                EXPECT_EQ(entry.kind, expected.kind) << i;
                if (!expected.reason.empty()) {
                    EXPECT_EQ(entry.reason, expected.reason) << i;
                }
            }
            EXPECT_EQ(account.lineCount(), c.lineCount);
            EXPECT_EQ(account.empty(), c.entries.empty());
        }
    }
}

TEST(LoadAccount, WhatTheWriterWritesLeavesNothingOut) {
    HandlingSet set;
    readHandlingText(kCar + "\n" + kBoat + "\n! CAR 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n", set);
    ASSERT_EQ(set.records.size(), 1u);
    EXPECT_TRUE(accountOf(handlingFileBytes(set)).empty());
    EXPECT_TRUE(accountOf(handlingFileBytes(HandlingSet{})).empty());
}

TEST(LoadAccount, DescribesAnEntryWithItsLocation) {
    LoadAccount account = accountOf(kCar + std::string(900, ' ') + "tail\r\nBAD\r\n");
    ASSERT_EQ(account.entries.size(), 3u);
    EXPECT_EQ(describeLeftOut(account.entries[0]), "line 1, character 1023: " + kSplitReason);
    EXPECT_EQ(describeLeftOut(account.entries[2]), "line 2: line dropped: it is not a vehicle line ('BAD')");
    EXPECT_EQ(account.lineCount(), 2u);
}

// ---------------------------------------------------------------------------
// Values Save writes differently from the file's text
// ---------------------------------------------------------------------------

// kCar with the token of column `column` (0 = identifier) replaced.
std::string carWith(std::size_t column, const std::string& token) {
    std::vector<std::string> tokens;
    std::string rest = kCar;
    for (std::size_t at; (at = rest.find_first_of(" \t")) != std::string::npos;) {
        if (at > 0) tokens.push_back(rest.substr(0, at));
        rest = rest.substr(at + 1);
    }
    tokens.push_back(rest);
    tokens.at(column) = token;
    std::string line;
    for (const std::string& t : tokens) line += (line.empty() ? "" : " ") + t;
    return line + "\r\n";
}

struct ValueCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> described;  // describeChangedValue of each, in file order
};

std::vector<ValueCase> valueCases() {
    return {
        {"a thousands comma", carWith(1, "1,650.0"), {"line 1: fMass '1,650.0' is read only in part; Save writes 1.0"}},
        {"a decimal comma", carWith(9, "1,5"),
         {"line 1: fTractionMultiplier '1,5' is read only in part; Save writes 1.00"}},
        {"a word", carWith(1, "heavy"), {"line 1: fMass 'heavy' is not a number; Save writes 0.0"}},
        {"a letter for a digit", carWith(1, "14o0.0"), {"line 1: fMass '14o0.0' is read only in part; Save writes 14.0"}},
        {"a second point", carWith(2, "2.5.1"), {"line 1: Dimensions.x '2.5.1' is read only in part; Save writes 2.50"}},
        {"an exponent without digits", carWith(3, "4e"), {"line 1: Dimensions.y '4e' is read only in part; Save writes 4.00"}},
        {"a sign alone, a point alone", carWith(5, "-") + carWith(6, "."),
         {"line 1: CentreOfMass.x '-' is not a number; Save writes 0.00",
          "line 2: CentreOfMass.y '.' is not a number; Save writes 0.00"}},
        {"fractions in an integer column", carWith(8, "75.5") + carWith(25, "20000.9"),
         {"line 1: nPercentSubmerged '75.5' is read only in part; Save writes 75",
          "line 2: nMonetaryValue '20000.9' is read only in part; Save writes 20000"}},
        {"the last value, with the line end", carWith(32, "2x"),
         {"line 1: nRearLights '2x' is read only in part; Save writes 2"}},
        {"several in one line, and a boat value", carWith(1, "1,5") + "% CAR 1 2 3 4 5 6 7 8 9 10 11 12 13 1e\r\n",
         {"line 1: fMass '1,5' is read only in part; Save writes 1.0",
          "line 2: Look_L_R_BehindCamHeight '1e' is read only in part; Save writes 1.000"}},
        // Not listed: the same value written back, or rounding only.
        {"rounding to the column's decimals", carWith(1, "1650.04") + carWith(11, "0.517"), {}},
        {"other forms of a whole number", carWith(1, "1.5e3") + carWith(2, ".5") + carWith(3, "4.") + carWith(4, "+1") +
                                               carWith(8, "+75") + carWith(12, "5.00"),
         {}},
        {"a space before the line end: the missing last value reads as 0",
         kCar.substr(0, kCar.rfind('\t')) + " \r\n", {}},
        {"a refused line's values are not listed: the line is", "BAD 1,5 abc\r\n", {}},
    };
}

TEST(LoadAccount, ListsValuesSaveWritesDifferently) {
    for (const ValueCase& c : valueCases()) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stream ? ", read as it goes" : ""));
            LoadAccount account = stream ? accountOfStream(c.bytes) : accountOf(c.bytes);
            std::vector<std::string> described;
            for (const ChangedValue& value : account.values) described.push_back(describeChangedValue(value));
            EXPECT_EQ(described, c.described);
            if (std::string(c.name).rfind("a refused", 0) != 0) {
                EXPECT_TRUE(account.entries.empty());
            }
        }
    }
}

TEST(LoadAccount, WhatTheWriterWritesOfOddValuesReadsWhole) {
    HandlingSet set;
    readHandlingText(carWith(1, "1e30") + "% CAR -1e-9 2 3 4 5 6 7 8 9 10 11 12 13 14\n", set);
    ASSERT_EQ(set.records.size(), 1u);
    (*set.records.begin()).fTractionBias = -0.0f;
    const LoadAccount account = accountOf(handlingFileBytes(set));
    EXPECT_TRUE(account.empty()) << (account.values.empty() ? "" : describeChangedValue(account.values[0]));
}

// Many values read in part: each listed once, in file order, in linear
// time (bench/load_bench.cpp measures it).
TEST(LoadAccount, TwentyThousandPartNumbersAreAllListed) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += carWith(1, std::to_string(i) + ",5");
    HandlingSet set;
    LoadAccount account = readHandlingTextAccounted(bytes, set);
    ASSERT_EQ(account.values.size(), 20000u);
    EXPECT_EQ(account.values.back().at.line, 20000);
    EXPECT_EQ(account.values.back().written, "19999.0");
    EXPECT_TRUE(account.entries.empty());
}

// Many refused lines: each listed once and counted, in file order. The work
// is linear; its speed is measured by BM_LoadAccountOfRefusedLines in
// bench/load_bench.cpp.
TEST(LoadAccount, TwentyThousandRefusedLinesAreAllListed) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "BAD" + std::to_string(i) + " 1.0 abc\r\n";
    bytes += kCar + "\r\n";
    HandlingSet set;
    LoadAccount account = readHandlingTextAccounted(bytes, set);
    ASSERT_EQ(account.entries.size(), 20000u);
    EXPECT_EQ(account.lineCount(), 20000u);
    EXPECT_EQ(account.entries.front().at.line, 1);
    EXPECT_EQ(account.entries.back().at.line, 20000);
    EXPECT_EQ(set.records.size(), 1u);
}

}  // namespace
