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
    EXPECT_EQ(describeLeftOut(account.entries[2]),
              "line 2: standard line dropped: fMass to nRearLights are missing (32 fields)");
    EXPECT_EQ(account.lineCount(), 2u);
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
