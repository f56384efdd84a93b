#include "join_path.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

struct JoinCase {
    const char* name;
    std::initializer_list<const char*> pieces;
    const char* expected;
};

const JoinCase kJoinCases[] = {
    {"slashes turned, double collapsed, one trailing", {"D:/Games//Racer", "\\"}, "D:\\Games\\Racer\\"},
    {"trailing backslash kept single", {"D:\\Games\\Racer\\", "\\"}, "D:\\Games\\Racer\\"},
    {"drive root", {"C:\\", "\\"}, "C:\\"},
    {"file below a directory with trailing separator",
     {"D:\\Games\\Racer\\", "\\", "data\\handling.cfg"}, "D:\\Games\\Racer\\data\\handling.cfg"},
    {"file below a directory without trailing separator",
     {"D:\\Games\\Racer", "\\", "data\\handling.cfg"}, "D:\\Games\\Racer\\data\\handling.cfg"},
    {"run collapses across pieces", {"D:\\Games\\", "\\Racer"}, "D:\\Games\\Racer"},
    {"run of mixed separators across three pieces", {"D:/Games/", "/\\", "\\/Racer"}, "D:\\Games\\Racer"},
    {"network share keeps one backslash", {"\\\\server\\share\\Racer", "\\"}, "\\server\\share\\Racer\\"},
    {"leading slash becomes one backslash", {"//Games"}, "\\Games"},
    {"no pieces", {}, ""},
    {"only empty pieces", {"", ""}, ""},
    {"empty pieces between separators do not stop the collapse",
     {"D:\\Games\\", "", "", "\\Racer"}, "D:\\Games\\Racer"},
    {"no separators at all", {"ab", "cd"}, "abcd"},
    {"other bytes pass unchanged", {"C:\\Spiele \xE4 \xFC", "\\"}, "C:\\Spiele \xE4 \xFC\\"},
};

TEST(JoinPath, JoinsByTheSeparatorRules) {
    for (const JoinCase& c : kJoinCases) {
        SCOPED_TRACE(c.name);
        char out[kPathBufferSize];
        EXPECT_TRUE(joinPath(out, sizeof out, c.pieces));
        EXPECT_STREQ(out, c.expected);
    }
}

// The bound: `size` bytes hold size - 1 characters and the NUL, and nothing
// is written at or past out[size].
struct BoundCase {
    const char* name;
    std::size_t size;
    std::initializer_list<const char*> pieces;
    bool fits;
    const char* expected;  // when it fits
};

const BoundCase kBoundCases[] = {
    {"exactly fills the buffer", 6, {"ab/", "/cd"}, true, "ab\\cd"},
    {"one character too many", 5, {"ab/", "/cd"}, false, ""},
    {"collapsed separators do not count", 6, {"ab//////", "\\\\cd"}, true, "ab\\cd"},
    {"only the NUL fits", 1, {""}, true, ""},
    {"one character into a one-byte buffer", 1, {"a"}, false, ""},
};

TEST(JoinPath, NeverWritesPastItsBufferAndSaysWhetherItFit) {
    for (const BoundCase& c : kBoundCases) {
        SCOPED_TRACE(c.name);
        std::array<char, 16> out;
        out.fill('#');
        EXPECT_EQ(joinPath(out.data(), c.size, c.pieces), c.fits);
        EXPECT_STREQ(out.data(), c.expected);
        for (std::size_t i = c.size; i < out.size(); ++i) EXPECT_EQ(out[i], '#') << "byte " << i;
    }
}

// The derived paths of the longest directory a browser can give fit; those
// of a remembered value near the limit do not.
TEST(JoinPath, LongDirectoryPlusBackupNameIsRefusedAt512Bytes) {
    const std::string longest(511 - std::strlen("\\data\\handling.cfg.original"), 'd');
    char out[kPathBufferSize];
    EXPECT_TRUE(joinPath(out, sizeof out, {longest.c_str(), "\\", "data\\handling.cfg.original"}));
    EXPECT_EQ(std::strlen(out), 511u);

    const std::string tooLong = longest + "d";
    EXPECT_FALSE(joinPath(out, sizeof out, {tooLong.c_str(), "\\", "data\\handling.cfg.original"}));
    EXPECT_STREQ(out, "");

    const std::string remembered(511, 'r');
    EXPECT_FALSE(joinPath(out, sizeof out, {remembered.c_str(), "\\", "data\\handling.cfg"}));
}

}  // namespace
