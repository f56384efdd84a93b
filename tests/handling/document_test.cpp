/*
 * Checks that a handling file can be split into lines, queried and edited without disturbing bytes
 * that no edit touches. A HandlingDocument is built from the whole text and answers by line index,
 * counted from zero. DocumentEdits collects replacements, insertions and removals against those
 * original indexes, and applyTo turns them into a new text. lineWithTokens works on a smaller
 * scale, swapping single tokens inside one line and keeping the spacing around them. The tests cut
 * the two sample lines up by position, so their exact spacing matters.
 */
#include "document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer.h"

namespace {

// The identifier and its spaces fill 15 characters, so the first value starts at column 15. There
// are 32 values, indexes 0 to 31, with the flags at 29.
const std::string kCar =
    "SKARVEL        1200.0\t1.90\t4.30\t1.20\t0.00\t0.00\t-0.25\t70\t1.30\t0.85\t0.48\t4\t150.00\t9.50\tR\tP\t9.00\t"
    "0.50\t1\t30.00\t1.60\t0.15\t0.15\t0.90\t65000\t0.25\t-0.10\t0.55\t0.20\t180\t2\t1";
const std::string kBoat = "% SILTSKIFF      0.650\t3.200\t-0.700\t4.500\t2.800\t0.050\t0.900\t0.850\t0.970\t0.900\t0.550\t"
                          "0.200\t0.850\t0.700";

}  // namespace

TEST(Document, UneditedDocumentGivesItsBytesBack) {
    // The Ctrl-Z literal is split before "after" because a hex escape would swallow the a and f as
    // further digits. The text with a NUL is given its length, as the constructor would otherwise
    // stop at that byte.
    const std::string texts[] = {
        "",
        "; only a comment",
        "; a\r\n" + kCar + "\r\n\r\n" + kBoat + "\n; mixed ends\r\n",
        kCar + "\x1A" "after\r\nmore",
        std::string("A\0B\n", 4) + std::string(5000, 'x') + "\n",
    };
    for (const std::string& text : texts) {
        HandlingDocument document(text);
        EXPECT_EQ(DocumentEdits().applyTo(document), text);
    }
}

TEST(Document, LinesKnowTheirKindEndIdentifierAndTokens) {
    // An identifier and two values: recognised as a standard line, but too short to be accepted.
    const std::string refused = "QUASHTI 950.0 1.70";
    HandlingDocument document("; note\r\n" + kCar + "\r\n" + kBoat + "\n" + refused + "\n" +
                              std::string(kCar).replace(0, 7, "LONGCAR") + std::string(1000, ' ') + "x\n" +
                              kCar + "\x1A\n" + kCar);
    ASSERT_EQ(document.lineCount(), 7u);
    struct Row {
        LineKind kind;
        bool accepted;
        std::string_view identifier;
        std::string_view end;
    } rows[] = {
        {LineKind::Comment, false, "", "\r\n"},        {LineKind::Standard, true, "SKARVEL", "\r\n"},
        {lineKindOf(ExtraKind::Boat), true, "SILTSKIFF", "\n"},      {LineKind::Standard, false, "QUASHTI", "\n"},
        {LineKind::Standard, false, "LONGCAR", "\n"},   // longer than a piece the reader reads
        {LineKind::Comment, false, "", "\n"},           // holds the Ctrl-Z: never read
        {LineKind::Comment, false, "", ""},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(document.at(i).kind, rows[i].kind) << i;
        EXPECT_EQ(document.at(i).accepted, rows[i].accepted) << i;
        EXPECT_EQ(document.identifier(i), rows[i].identifier) << i;
        EXPECT_EQ(document.lineEnd(i), rows[i].end) << i;
    }
    EXPECT_EQ(document.valueToken(1, 0), "1200.0");
    EXPECT_EQ(document.valueToken(1, 31), "1");
    EXPECT_EQ(document.valueToken(1, 32), "");
    EXPECT_EQ(document.valueToken(3, 1), "1.70");
    EXPECT_EQ(document.valueToken(2, 0), "0.650");
    HandlingRecord record;
    ASSERT_TRUE(document.readStandard(1, record));
    EXPECT_FLOAT_EQ(record.fMass, 1200.0f);
    EXPECT_FALSE(document.readStandard(3, record));
    EXPECT_FALSE(document.readStandard(2, record));
    ExtraRecord boat;
    EXPECT_TRUE(document.readExtra(2, boat));
    // Four lines end in LF and two in CR LF; the last has no end at all.
    EXPECT_EQ(document.usualLineEnd(), "\n");
}

TEST(Document, EditsChangeOnlyTheirLines) {
    const std::string text = "; a\r\n" + kCar + "\r\n; b\r\n" + kBoat;  // the last line has no line end
    HandlingDocument document(text);
    HandlingRecord car;
    ASSERT_TRUE(document.readStandard(1, car));
    car.fMass = 1400.0f;
    DocumentEdits edits;
    edits.replaceRecord(document, 1, car);
    edits.insertBefore(1, "; new 1\r\n");
    // Insertions at the same index come out in the order they were made.
    edits.insertBefore(1, "; new 2\r\n");
    edits.remove(2);
    // Index 4 equals the line count, so this goes after the last line. That line has no end of its
    // own and must be given one, or the comment would run on from the boat's last value.
    edits.insertBefore(4, "; at the end\r\n");
    EXPECT_EQ(edits.applyTo(document),
              "; a\r\n; new 1\r\n; new 2\r\n" + standardLineText(car) + "\r\n" + kBoat + "\r\n; at the end\r\n");
    // The line the writer writes for an unchanged record reads back as it.
    HandlingDocument again(standardLineText(car) + "\n");
    HandlingRecord read;
    ASSERT_TRUE(again.readStandard(0, read));
    EXPECT_FLOAT_EQ(read.fMass, 1400.0f);
}

TEST(Document, LineWithTokensChangesOnlyThoseTokens) {
    // A hand-written line: its spacing, a partly read value ("1,5") and the
    // words after its last value stay as they are.
    const std::string hand = "TUNED  1200 1.9 4.3 1.2 0 0 -0.25 70 1,5 0.85 0.48 4 150 9.5 R P 9 0.5 1 30 1.6 0.15 "
                             "0.15 0.9 65000 0.25 -0.1 0.55 0.2 180 2 1   ; tuned by hand";
    // Value 31 is cut off, leaving a tab and a space, so setting it has to append the token at the
    // line's end instead of replacing one.
    const std::string shortLast = std::string(kCar, 0, kCar.size() - 1) + " ";  // rear lights read from the line end
    HandlingDocument document(kCar + "\r\n" + hand + "\n" + kBoat + "\n" + shortLast + "\n");
    // Widths to follow: RIVAL is two shorter than SKARVEL and gets two more spaces, and
    // FOURTEENCHARSX still leaves one space before column 15. RETUNED fills all 7 characters that
    // TUNED and its two spaces took, so one space is added and the values move right by one.
    struct Case {
        std::size_t line;
        std::vector<TokenChange> changes;
        std::string expected;
    } cases[] = {
        {0, {{0, "1400.0"}, {29, "2181"}}, std::string(kCar).replace(kCar.find("1200.0"), 6, "1400.0")
                                               .replace(kCar.find("\t180\t"), 5, "\t2181\t") + "\r\n"},
        {1, {{1, "2.00"}}, std::string(hand).replace(hand.find("1.9"), 3, "2.00") + "\n"},
        {2, {{13, "0.800"}}, std::string(kBoat).replace(kBoat.size() - 5, 5, "0.800") + "\n"},
        {3, {{31, "3"}}, shortLast + "3\n"},
        // A new identifier keeps the first value in its column where the
        // spaces allow, and takes one space where they don't.
        {0, {{kIdentifierToken, "RIVAL"}}, "RIVAL  " + kCar.substr(7) + "\r\n"},
        {0, {{kIdentifierToken, "FOURTEENCHARSX"}}, "FOURTEENCHARSX " + kCar.substr(15) + "\r\n"},
        {2, {{kIdentifierToken, "REED"}}, "% REED" + std::string(5, ' ') + kBoat.substr(11) + "\n"},
        {1, {{kIdentifierToken, "RETUNED"}}, "RETUNED " + hand.substr(7) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(document.lineWithTokens(c.line, c.changes), c.expected);
    }
}
