/*
 * Holds the written handling file against the tables behind it: kStandardColumns, kExtraLineKinds
 * and kFlagNames. The heading comments come from a file written for an empty set; the tests cut
 * them into lines and compare them entry by entry, so a table and its comment text cannot drift
 * apart unnoticed. Other tests check the lookups by name and by marker, and compare columnText
 * with the tokens of a record that was read and written again.
 */
#include "format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "reader.h"
#include "writer.h"

namespace {

// The comment lines a written file starts with, up to the column header
// under which the vehicles' lines come.
std::vector<std::string> headingLines() {
    HandlingSet empty;
    std::istringstream text(handlingFileText(empty));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
        // The header is stored before the loop ends, because a test looks it up in the result. The
        // blank in the prefix matters: the headings of the extra kinds have ";A:" lines, which
        // must not match.
        if (line.starts_with(";A ")) break;
    }
    return lines;
}

// The one line that starts with `prefix`.
std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    // The checks here are EXPECT, since gtest's ASSERT macros need a function that returns void. A
    // caller therefore goes on after a failure, with the last match or with an empty string.
    std::string found;
    for (const std::string& line : lines) {
        if (!line.starts_with(prefix)) continue;
        EXPECT_TRUE(found.empty()) << "two lines start with " << prefix;
        found = line;
    }
    EXPECT_FALSE(found.empty()) << "no line starts with " << prefix;
    return found;
}

std::vector<double> numbersIn(const std::string& text) {
    // A minus directly before a digit counts as its sign, so "0.5-1.0" would give 0.5 and -1.0.
    // The bounds in a range need some other text between them.
    static const std::regex number(R"(-?\d+(\.\d+)?)");
    std::vector<double> numbers;
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
        numbers.push_back(std::stod(it->str()));
    return numbers;
}

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TEST(Format, theFieldDescriptionsGiveEachColumnsNameAndRange) {
    const std::vector<std::string> lines = headingLines();
    for (const StandardColumn& column : kStandardColumns) {
        // A column is checked if its range is documented or if it has a list of choices; the
        // others are passed over.
        if (column.rangeSource != RangeSource::Documented && column.choices == nullptr) continue;
        const std::string line = lineStarting(lines, "; (" + std::string(column.letter) + ") ");
        EXPECT_NE(line.find(column.name), std::string::npos) << line;
        const std::string range = line.substr(line.find('['));
        if (column.choices != nullptr) {
            std::string expected;
            // Choices of "FR4" build up "/F/R/4"; dropping the first slash gives the expected
            // "[F/R/4]".
            for (const char* c = column.choices; *c != '\0'; ++c) expected += std::string("/") + *c;
            EXPECT_EQ(range, "[" + expected.substr(1) + "]") << column.name;
            continue;
        }
        const std::vector<double> bounds = numbersIn(range);
        // Must stop the test on failure, as the next lines index both bounds.
        ASSERT_EQ(bounds.size(), 2u) << line;
        EXPECT_EQ(bounds[0], column.low) << line;
        EXPECT_EQ(bounds[1], column.high) << line;
    }
}

TEST(Format, theColumnHeaderNamesEveryColumnInOrder) {
    const std::string header = lineStarting(headingLines(), ";A ");
    // Dropping the semicolon makes the first word "A" rather than ";A", so it can equal the first
    // column's letter.
    std::istringstream words(header.substr(1));
    std::vector<std::string> letters;
    for (std::string word; words >> word;) letters.push_back(word);
    ASSERT_EQ(letters.size(), kStandardColumns.size());
    for (std::size_t i = 0; i < letters.size(); ++i) EXPECT_EQ(letters[i], kStandardColumns[i].letter);
}

TEST(Format, theBoatHeadingNamesEveryBoatMeaning) {
    std::string heading(extraLineKind(ExtraKind::Boat).heading);
    // Each tab becomes one blank, so a meaning is found whether a blank or a single tab follows
    // its letter.
    std::replace(heading.begin(), heading.end(), '\t', ' ');
    int meanings = 0;
    for (const StandardColumn& column : kStandardColumns) {
        if (column.boatMeaning.empty()) continue;
        ++meanings;
        const std::string shown = "(" + upper(column.letter) + ") " + std::string(column.boatMeaning);
        EXPECT_NE(heading.find(shown), std::string::npos) << shown;
    }
    // The fixed count keeps the test from passing with nothing compared if the table lost its boat
    // meanings.
    EXPECT_EQ(meanings, 9);
}

TEST(Format, eachExtraHeadingNamesItsMarkerAndValuesInOrder) {
    for (const ExtraLineKind& kind : kExtraLineKinds) {
        const std::string heading(kind.heading);
        EXPECT_NE(heading.find(std::string("; '") + kind.marker + "' identifies this line as " + std::string(kind.name)),
                  std::string::npos)
            << kind.name;
        // Built as one string, so the search also proves that the value lines follow each other in
        // order without a gap. Two values give lines for A (the ID), B and C.
        std::string expected = ";A:\tID\n";
        for (int i = 0; i < kind.valueCount; ++i)
            expected += ";" + std::string(1, static_cast<char>('B' + i)) + ":\t" +
                        std::string(kind.values[static_cast<std::size_t>(i)].name) + "\n";
        EXPECT_NE(heading.find(expected), std::string::npos) << kind.name;
        // The ruler under the names ends with the last value's letter.
        const std::string ruler = heading.substr(heading.rfind("; A"));
        // The ID takes the letter A, so the last value's letter is 'A' + valueCount: with two
        // values the ruler must end in "C" and the line end.
        EXPECT_EQ(ruler.substr(ruler.size() - 2), std::string(1, static_cast<char>('A' + kind.valueCount)) + "\n")
            << kind.name;
    }
}

// ";\t5th\tdigit\t=\t1: IS_BIKE\t\t2: IS_HELI\t\t4: IS_PLANE\t\t8:\tIS_BOAT": the
// names of each digit's values 1, 2, 4 and 8, bit by bit.
TEST(Format, theFlagDigitLinesNameEveryFlagBitInOrder) {
    const std::vector<std::string> lines = headingLines();
    const char* ordinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th"};
    static const std::regex named(R"([1248]:\s+(\w+))");
    std::vector<std::string> names;
    for (const char* ordinal : ordinals) {
        // The line needs a variable of its own, because the regex iterators point into it for the
        // whole inner loop. Names pile up digit by digit: after four digits of four names, IS_BIKE
        // lands at index 16, its bit number.
        std::string line = lineStarting(lines, std::string(";\t") + ordinal + "\tdigit");
        for (std::sregex_iterator it(line.begin(), line.end(), named), end; it != end; ++it)
            names.push_back((*it)[1].str());
    }
    EXPECT_EQ(names, std::vector<std::string>(kFlagNames.begin(), kFlagNames.end()));
}

TEST(Format, eachExtraKindIsFoundByItsMarker) {
    for (const ExtraLineKind& kind : kExtraLineKinds) {
        // Comparing addresses shows that the lookup returns the table's own entry and not an equal
        // copy.
        EXPECT_EQ(&extraLineKind(kind.kind), &kind);
        const LineKind line = lineKindOf(std::string(1, kind.marker) + "X 1\n");
        EXPECT_EQ(extraKindOf(line), kind.kind) << kind.name;
    }
    EXPECT_EQ(extraKindOf(lineKindOf("CAR 1\n")), std::nullopt);
    EXPECT_EQ(extraKindOf(lineKindOf(";CAR 1\n")), std::nullopt);
}

TEST(Format, columnTextIsTheWrittenToken) {
    const std::string line =
        "MARROWIND 1700.04 1.9 4.4 1.4 0.0 0.0 -0.204 75 0.80 0.75 0.50 4 148.0 8.5 R P 8.0 0.55 1 32.0 "
        "1.4 0.10 0.28 0.45 20000 0.25 -0.15 0.50 0.30 4021 2 1\n";
    HandlingSet set;
    readHandlingText(line, set);
    ASSERT_EQ(set.records.size(), 1u);
    const HandlingRecord& record = *set.records.head();

    // Searching with the line end in front finds the name only at the start of a line; adding 1
    // then steps over that line end.
    std::istringstream written(handlingFileText(set).substr(handlingFileText(set).find("\nMARROWIND") + 1));
    for (const StandardColumn& column : kStandardColumns) {
        std::string token;
        written >> token;
        EXPECT_EQ(columnText(column, record), token) << column.name;
    }
    // The loop compares two outputs with each other; these literals pin the format itself. 1700.04
    // comes out with one decimal and -0.204 with two.
    EXPECT_EQ(columnText(standardColumn("fMass"), record), "1700.0");
    EXPECT_EQ(columnText(standardColumn("CentreOfMass.z"), record), "-0.20");
    EXPECT_EQ(columnText(standardColumn("nFlags"), record), "4021");
}

TEST(Format, findStandardColumnKnowsEveryNameAndNoOther) {
    for (const StandardColumn& column : kStandardColumns) EXPECT_EQ(findStandardColumn(column.name), &column);
    // The beginning of "fMass" must not be enough: the lookup has to match whole names.
    EXPECT_EQ(findStandardColumn("fMas"), nullptr);
    EXPECT_EQ(findStandardColumn("fMaxVelocity"), nullptr);
}

}  // namespace
