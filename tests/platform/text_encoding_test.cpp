// Windows-1252 <-> UTF-8 at FLTK's edge.
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <string>

using tarvek::layer::cp1252FromUtf8;
using tarvek::layer::utf8FromCp1252;

namespace {

struct Pair {
    const char* cp1252;
    const char* utf8;
};

TEST(TextEncoding, ConvertsBothWays) {
    const Pair cases[] = {
        {"", ""},
        {"Plain ASCII 1.50", "Plain ASCII 1.50"},
        {"\x80", "\xE2\x82\xAC"},              // euro sign
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},    // e acute, Latin-1 range
        {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},  // curly quotes
        {"\x9F", "\xC5\xB8"},                  // Y diaeresis, last of 0x80-0x9F
        {"\xFF", "\xC3\xBF"},
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined bytes
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(utf8FromCp1252(c.cp1252), c.utf8) << c.cp1252;
        EXPECT_EQ(cp1252FromUtf8(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(TextEncoding, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(cp1252FromUtf8(utf8FromCp1252(all)), all);
}

TEST(TextEncoding, WhatTheCodePageLacksBecomesQuestionMarks) {
    const Pair cases[] = {
        {"?", "\xE2\x88\x9E"},            // infinity: not in the code page
        {"a?b", "a\xF0\x9F\x98\x80" "b"},  // a character beyond the BMP
        {"??", "\xC0\xAF"},               // overlong: each byte
        {"??x", "\xE2\x82x"},             // cut short: each byte
        {"???", "\xED\xA0\x80"},          // a surrogate: each byte
        {"?", "\xFF"},                    // not UTF-8 at all
    };
    for (const Pair& c : cases) EXPECT_EQ(cp1252FromUtf8(c.utf8), c.cp1252) << c.cp1252;
}

}  // namespace
