#include "document.h"

#include <gtest/gtest.h>

#include <string>

#include "writer.h"

namespace {

const std::string kCar =
    "SKARVEL        1200.0\t1.90\t4.30\t1.20\t0.00\t0.00\t-0.25\t70\t1.30\t0.85\t0.48\t4\t150.00\t9.50\tR\tP\t9.00\t"
    "0.50\t1\t30.00\t1.60\t0.15\t0.15\t0.90\t65000\t0.25\t-0.10\t0.55\t0.20\t180\t2\t1";
const std::string kBoat = "% SILTSKIFF      0.650\t3.200\t-0.700\t4.500\t2.800\t0.050\t0.900\t0.850\t0.970\t0.900\t0.550\t"
                          "0.200\t0.850\t0.700";

}  // namespace

TEST(Document, UneditedDocumentGivesItsBytesBack) {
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
        {LineKind::Boat, true, "SILTSKIFF", "\n"},      {LineKind::Standard, false, "QUASHTI", "\n"},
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
    edits.insertBefore(1, "; new 2\r\n");
    edits.remove(2);
    edits.insertBefore(4, "; at the end\r\n");
    EXPECT_EQ(edits.applyTo(document),
              "; a\r\n; new 1\r\n; new 2\r\n" + standardLineText(car) + "\r\n" + kBoat + "\r\n; at the end\r\n");
    // The line the writer writes for an unchanged record reads back as it.
    HandlingDocument again(standardLineText(car) + "\n");
    HandlingRecord read;
    ASSERT_TRUE(again.readStandard(0, read));
    EXPECT_FLOAT_EQ(read.fMass, 1400.0f);
}
