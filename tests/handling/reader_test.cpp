/*
 * Tests how handling text becomes records, from raw bytes up to whole files. The first group cuts
 * bytes into line pieces, from memory and from a temporary file, and expects the same pieces from
 * both. The next group gives single lines to the parsers and checks the number of refused fields,
 * the stored values and the wording of each failure. The last group runs whole texts through
 * readHandlingText or readHandlingFile and looks at what the HandlingSet holds afterwards. Small
 * builders make valid lines that each case then spoils in one known way, so an expected count can
 * be worked out by hand.
 */
#include "reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "file_io.h"
#include "writer.h"

namespace {

// ---------------------------------------------------------------------------
// Text-mode lines
// ---------------------------------------------------------------------------

using Pieces = std::vector<std::pair<std::string, long>>;

// Gives the expected side of the window tests as well: bytes read from memory have no window edges
// that could affect them. Each text is copied into its own string, so the list does not depend on
// later calls of next().
Pieces piecesOf(std::string bytes) {
    TextModeLines lines(std::move(bytes));
    Pieces pieces;
    TextLine line;
    while (lines.next(line)) pieces.emplace_back(std::string(line.text), line.lineNumber);
    return pieces;
}

// The same through a file read in windows of `blockSize` bytes.
Pieces piecesOfFile(const std::string& bytes, std::size_t blockSize) {
    // tmpfile opens in binary update mode, so the C library leaves CR LF and Ctrl-Z alone and the
    // reader under test has to deal with them itself.
    std::FILE* file = std::tmpfile();
    // EXPECT with a plain return, because the ASSERT macros return without a value and cannot be
    // used in a function that returns Pieces.
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // A stream opened for update needs a repositioning call between writing and reading; this one
    // also takes the position back to the first byte.
    std::rewind(file);
    TextModeLines lines(file, blockSize);
    Pieces pieces;
    TextLine line;
    while (lines.next(line)) pieces.emplace_back(std::string(line.text), line.lineNumber);
    EXPECT_FALSE(lines.readFailed());
    // Closed only after the last use of lines, which reads from this stream. Closing also removes
    // the temporary file.
    std::fclose(file);
    return pieces;
}

// The smallest window a file is read in: two pieces and their LFs.
constexpr std::size_t kSmallestBlock = 2 * (kLinePieceMax + 1);

// One input and the pieces it must give. bytes is a std::string, so a case can hold NUL bytes if
// it passes an explicit length.
struct PieceCase {
    const char* name;
    std::string bytes;
    Pieces pieces;
};

TEST(Reader, textModeLinesFollowTheCLibraryTextMode) {
    const std::string x1021(1021, 'x');
    const std::string x1022(1022, 'x');
    // A piece holds at most 1022 characters, its LF included. So 1021 characters and LF fit in one
    // piece, while 1022 leave the LF as a piece of its own with the same line number; 2500 give
    // 1022 + 1022 + 456. A NUL shortens the text but still counts towards the length: 'a', NUL and
    // 1020 x fill the first piece, shown as "a", and "xx\n" is left for the second. Literals are
    // split after \x1A where the next letter would be taken as another hex digit.
    const PieceCase cases[] = {
        {"empty", "", {}},
        {"LF", "a\nb\n", {{"a\n", 1}, {"b\n", 2}}},
        {"CR LF as LF", "a\r\nb\r\n", {{"a\n", 1}, {"b\n", 2}}},
        {"lone CR kept", "a\rb\n", {{"a\rb\n", 1}}},
        {"CR before CR LF kept", "a\r\r\n", {{"a\r\n", 1}}},
        {"CR at the very end kept", "a\r", {{"a\r", 1}}},
        {"last line without line end", "a\nb", {{"a\n", 1}, {"b", 2}}},
        {"blank lines", "\n\n", {{"\n", 1}, {"\n", 2}}},
        {"Ctrl-Z ends the content", "a\nb\x1A" "c\nd\n", {{"a\n", 1}, {"b", 2}}},
        {"Ctrl-Z first", "\x1A" "a\n", {}},
        {"NUL ends the piece's text", std::string("ab\0cd\nef\n", 9), {{"ab", 1}, {"ef\n", 2}}},
        {"1021 characters in one piece", x1021 + "\nz\n", {{x1021 + "\n", 1}, {"z\n", 2}}},
        {"1022 characters in two pieces", x1022 + "\nz\n", {{x1022, 1}, {"\n", 1}, {"z\n", 2}}},
        {"counted after CR LF became LF", x1021 + "\r\nz\r\n", {{x1021 + "\n", 1}, {"z\n", 2}}},
        {"a long line in three pieces", std::string(2500, 'y') + "\n",
         {{std::string(1022, 'y'), 1}, {std::string(1022, 'y'), 1}, {std::string(456, 'y') + "\n", 1}}},
        {"NUL inside a long line's first piece", std::string("a\0", 2) + x1022 + "\n",
         {{"a", 1}, {"xx\n", 1}}},
    };
    for (const PieceCase& c : cases) {
        EXPECT_EQ(piecesOf(c.bytes), c.pieces) << c.name;
        EXPECT_EQ(piecesOfFile(c.bytes, kSmallestBlock), c.pieces) << c.name << ", from a file";
    }
}

// Read from a file in small windows, every kind of piece end falls on a
// window's edge somewhere: CR LF pairs split between two reads, long lines,
// a Ctrl-Z in a later window.
TEST(Reader, aFileReadInWindowsGivesThePiecesOfItsBytesInMemory) {
    std::string bytes;
    for (int i = 0; bytes.size() < 40 * kSmallestBlock; ++i) {
        // The run of v grows by 37 and wraps at 1100, so line lengths keep changing and some lines
        // need more than one piece.
        bytes += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 1100), 'v');
        // NUL bytes, which end a piece's text, in some lines and not in
        // those after: a window must not lose or repeat one.
        if (i % 5 == 0) bytes += std::string(i % 10 == 0 ? "\0n\0u" : "\0", i % 10 == 0 ? 4 : 1) + "l";
        // Mixes three line ends: LF for multiples of 3, CR CR LF for the other multiples of 7, CR
        // LF for the rest. CR CR LF must keep its first CR, also when a window ends between the
        // bytes.
        bytes += i % 3 == 0 ? "\n" : i % 7 == 0 ? "\r\r\n" : "\r\n";
    }
    // The text after Ctrl-Z must not come out of either source, so this content also checks that a
    // file stops at the same place as memory.
    const std::string withCtrlZ = bytes + "\x1A" + "never read\r\n";
    for (const std::string& content : {bytes, withCtrlZ}) {
        Pieces expected = piecesOf(content);
        // Without this check two nearly empty lists would compare equal and the test would prove
        // little.
        ASSERT_GT(expected.size(), 50u);
        for (std::size_t block : {kSmallestBlock, kSmallestBlock + 1, kSmallestBlock + 511, kReadBlockSize}) {
            EXPECT_EQ(piecesOfFile(content, block), expected) << "window of " << block << " bytes";
        }
    }
    // Lines of exactly one piece that end in CR LF: some window size puts
    // the LF of one of them just past the bytes read so far.
    std::string fullPieces;
    // Each of these lines takes kLinePieceMax + 1 bytes in the file, but only kLinePieceMax once
    // its CR LF has become LF.
    for (int i = 0; i < 8; ++i) fullPieces += std::string(kLinePieceMax - 1, 'f') + "\r\n";
    Pieces expected = piecesOf(fullPieces);
    // kSmallestBlock holds exactly two of the lines above. Growing the window a byte at a time
    // through more than a whole line length moves the end of the first window over every position
    // in a line, the place between CR and LF included.
    for (std::size_t block = kSmallestBlock; block < kSmallestBlock + kLinePieceMax + 2; ++block) {
        ASSERT_EQ(piecesOfFile(fullPieces, block), expected) << "window of " << block << " bytes";
    }
}

// ---------------------------------------------------------------------------
// Line parsers
// ---------------------------------------------------------------------------


// A valid standard line as its 33 tokens.
std::vector<std::string> standardTokens() {
    return {"CAR",   "1500.0", "2.0",  "4.5", "1.4",  "0.0",   "0.0", "-0.2", "75",   "0.8",  "0.75",
            "0.5",   "4",      "150.0", "9.5", "R",    "P",     "7.0", "0.55", "1",    "30.0", "1.4",
            "0.1",   "0.25",   "0.5",  "25000", "0.3", "-0.15", "0.5", "0.3",  "9A00", "3",    "1"};
}

// end is added straight after the last token, with no space. That matters to the parser: in "1\n"
// the line end belongs to the token, but in "1 \n" it stands alone and is taken as one more token.
// Pass "" for a line without a line end.
std::string joined(const std::vector<std::string>& tokens, const std::string& end = "\n") {
    std::string line;
    for (const std::string& token : tokens) line += (line.empty() ? "" : " ") + token;
    return line + end;
}

// field counts from 0, the identifier. The cases use 15 for the drive type, 16 for the engine
// type, 19 for bABS and 30 for nFlags. It must be below 33, as the index is not checked.
std::string standardWith(std::size_t field, const std::string& token) {
    std::vector<std::string> tokens = standardTokens();
    tokens[field] = token;
    return joined(tokens);
}

// Drops tokens from the end, so a count of 1 takes away nRearLights. count must not exceed 33, or
// the unsigned subtraction wraps to a huge size.
std::string standardWithout(std::size_t count, const std::string& end = "\n") {
    std::vector<std::string> tokens = standardTokens();
    tokens.resize(tokens.size() - count);
    return joined(tokens, end);
}

// failed is the number of fields parseStandardLine must refuse; 0 means that the line is
// acceptable.
struct LineCase {
    const char* name;
    std::string line;
    int failed;
};

TEST(Reader, parseStandardLineCountsRefusedFields) {
    // A line end that stands alone counts as a token. With 32 fields and " \n" it fills the last
    // field and nothing fails; with 31 it fills one of the two open fields and one fails. For the
    // same reason a blank line fails 32 fields, its "\n" being taken as the identifier, while
    // spaces without a line end fail all 33. Words in number fields are not refused; only the
    // identifier's length, the choices, the flags and missing fields count. In the tabs case
    // substr(14) cuts off "CAR 1500.0 2.0", which the new start replaces.
    const LineCase cases[] = {
        {"valid", joined(standardTokens()), 0},
        {"no line end", joined(standardTokens(), ""), 0},
        {"CR before the line end", joined(standardTokens(), "\r\n"), 0},
        {"indented", " \t " + joined(standardTokens()), 0},
        {"tabs between fields", "CAR\t1500.0\t\t2.0" + joined(standardTokens()).substr(14), 0},
        {"surplus fields", joined(standardTokens(), " 7 8 9\n"), 0},
        {"32 fields", standardWithout(1), 1},
        {"32 fields and a space before the line end", standardWithout(1, " \n"), 0},
        {"31 fields and a space before the line end", standardWithout(2, " \n"), 1},
        {"identifier of 14", standardWith(0, "ABCDEFGHIJKLMN"), 0},
        {"identifier of 15", standardWith(0, "ABCDEFGHIJKLMNO"), 1},
        {"flags in lower case", standardWith(30, "9a00"), 1},
        {"flags of 8 digits", standardWith(30, "10000000"), 1},
        {"flags of 7 digits", standardWith(30, "FFFFFFF"), 0},
        {"drive type f", standardWith(15, "f"), 1},
        {"drive type 4", standardWith(15, "4"), 0},
        {"engine type p", standardWith(16, "p"), 1},
        {"engine type E", standardWith(16, "E"), 0},
        {"ABS 2", standardWith(19, "2"), 1},
        {"words for numbers", standardWith(1, "heavy"), 0},
        {"gears in words", standardWith(12, "x"), 0},
        {"drive and engine type both wrong", [] {
             std::vector<std::string> t = standardTokens();
             t[15] = "FR"; t[16] = "p";
             return joined(t);
         }(), 2},
        {"every choice wrong", [] {
             std::vector<std::string> t = standardTokens();
             t[15] = "x"; t[16] = "y"; t[19] = "z"; t[30] = "q";
             return joined(t);
         }(), 4},
        {"blank line", "\n", 32},
        {"spaces and tabs", " \t \n", 32},
        {"spaces without a line end", "   ", 33},
        {"empty text", "", 33},
    };
    for (const LineCase& c : cases) {
        LineCursor cursor(c.line);
        HandlingRecord record;
        EXPECT_EQ(parseStandardLine(cursor, record), c.failed) << c.name;
    }
}

// Neighbouring fields mostly have different values, so a parser that skipped a token or stored one
// field too far would show up here. The checks cover fields from the start, middle and end of the
// line.
TEST(Reader, parseStandardLineStoresEveryFieldInOrder) {
    std::string line = standardWithout(1, " \n");  // nRearLights from the line end
    LineCursor cursor(line);
    HandlingRecord r;
    ASSERT_EQ(parseStandardLine(cursor, r), 0);
    EXPECT_STREQ(r.identifier, "CAR");
    EXPECT_EQ(r.fMass, 1500.0f);
    EXPECT_EQ(r.Dimensions.y, 4.5f);
    EXPECT_EQ(r.CentreOfMass.z, -0.2f);
    EXPECT_EQ(r.nPercentSubmerged, 75);
    EXPECT_EQ(r.fTractionBias, 0.5f);
    EXPECT_EQ(r.TransmissionData.nNumberOfGears, 4);
    EXPECT_EQ(r.TransmissionData.fEngineAcceleration, 9.5f);
    EXPECT_EQ(r.TransmissionData.nDriveType, 'R');
    EXPECT_EQ(r.TransmissionData.nEngineType, 'P');
    EXPECT_EQ(r.fBrakeBias, 0.55f);
    EXPECT_EQ(r.bABS, 1);
    EXPECT_EQ(r.fSteeringLock, 30.0f);
    EXPECT_EQ(r.fCollisionDamageMultiplier, 0.5f);
    EXPECT_EQ(r.nMonetaryValue, 25000);
    EXPECT_EQ(r.fSuspensionLowerLimit, -0.15f);
    EXPECT_EQ(r.fSuspensionAntiDive, 0.3f);
    // The token "9A00" is read as hexadecimal, unlike the decimal integers around it.
    EXPECT_EQ(r.nFlags, 0x9A00u);
    EXPECT_EQ(r.nFrontLights, 3);
    // The lone line end takes the place of the missing number: it is not refused, and it is read
    // as 0.
    EXPECT_EQ(r.nRearLights, 0);
}

// Four faults spread over one line show that parsing goes on after a refused field and that
// failures are listed in field order. Cutting the tokens to 32 leaves "3\n" as the last one, so
// nRearLights has no token at all and is reported as missing.
TEST(Reader, parseStandardLineNamesEachRefusedField) {
    std::vector<std::string> tokens = standardTokens();
    tokens[0] = "ABCDEFGHIJKLMNOP";
    tokens[15] = "f";
    tokens[30] = "ab12";
    tokens.resize(32);
    std::string line = joined(tokens);
    LineCursor cursor(line);
    HandlingRecord record;
    std::vector<FieldFailure> failures;
    ASSERT_EQ(parseStandardLine(cursor, record, &failures), 4);
    std::vector<std::string> described;
    for (const FieldFailure& failure : failures) described.push_back(describeFieldFailure(failure));
    EXPECT_EQ(described, (std::vector<std::string>{
                             "identifier 'ABCDEFGHIJKLMNOP' is longer than 14 characters",
                             "TransmissionData.nDriveType 'f' is not F, R or 4",
                             "nFlags 'ab12' is not 1 to 7 upper-case hex digits",
                             "nRearLights is missing",
                         }));
}

TEST(Reader, describeFieldFailureWordsEachProblem) {
    // The text of a failure may still hold the line end. A trailing LF is left out of the message,
    // a token that is only LF gets words of its own, and other control characters are shown as \x
    // and two hex digits. For NotChoice the allowed letters or digits depend on the field's name.
    const std::pair<FieldFailure, const char*> cases[] = {
        {{"fMass", "", FieldProblem::Missing}, "fMass is missing"},
        {{"nFlags", "ab12\n", FieldProblem::NotHexFlags}, "nFlags 'ab12' is not 1 to 7 upper-case hex digits"},
        {{"bABS", "\n", FieldProblem::NotChoice}, "bABS is missing (only the line end is left)"},
        {{"bABS", "yes", FieldProblem::NotChoice}, "bABS 'yes' is not 0 or 1"},
        {{"TransmissionData.nEngineType", "p", FieldProblem::NotChoice},
         "TransmissionData.nEngineType 'p' is not P, D or E"},
        {{"nFlags", "1\x01\r", FieldProblem::NotHexFlags}, "nFlags '1\\x01\\x0D' is not 1 to 7 upper-case hex digits"},
        {{"ThrustY", "", FieldProblem::Missing}, "ThrustY is missing"},
    };
    for (const auto& [failure, expected] : cases) EXPECT_EQ(describeFieldFailure(failure), expected);
}

// The kind is given separately because the marker that would tell it is not part of line.
struct ExtraCase {
    const char* name;
    ExtraKind kind;
    std::string line;  // after the marker
    int failed;
};

// Value number i is i + 0.5, so each value tells its place: values(14) runs from 1.5 to 14.5. The
// text begins with a space and can follow an identifier directly.
std::string values(int count, const std::string& end = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += " " + std::to_string(i) + ".5";
    return text + end;
}

TEST(Reader, parseExtraLineReadsTheKindsValues) {
    const ExtraCase cases[] = {
        {"boat", ExtraKind::Boat, "BOAT" + values(14), 0},
        {"boat with a surplus value", ExtraKind::Boat, "BOAT" + values(15), 0},
        {"boat one short", ExtraKind::Boat, "BOAT" + values(13), 1},
        {"boat one short, space before the line end", ExtraKind::Boat, "BOAT" + values(13, " \n"), 0},
        {"bike", ExtraKind::Bike, "BIKE" + values(15), 0},
        {"bike one short", ExtraKind::Bike, "BIKE" + values(14), 1},
        {"flying", ExtraKind::Flying, "PLANE" + values(18), 0},
        {"flying with boat's count", ExtraKind::Flying, "PLANE" + values(14), 4},
        {"identifier too long", ExtraKind::Boat, "ABCDEFGHIJKLMNO" + values(14), 1},
        {"only the marker", ExtraKind::Flying, "", 19},
        {"a blank extra line", ExtraKind::Bike, "\n", 15},
    };
    for (const ExtraCase& c : cases) {
        LineCursor cursor(c.line);
        ExtraRecord record;
        EXPECT_EQ(parseExtraLine(cursor, record, c.kind), c.failed) << c.name;
    }
}

TEST(Reader, parseExtraLineLeavesValuesAfterTheKindsCountAtZero) {
    // Two values more than a boat takes. They must be left unread, not stored in the part of the
    // array that the longer kinds use.
    std::string line = " BOAT" + values(16);
    LineCursor cursor(line);
    ExtraRecord record;
    std::vector<FieldFailure> failures;
    ASSERT_EQ(parseExtraLine(cursor, record, ExtraKind::Boat, &failures), 0);
    EXPECT_TRUE(failures.empty());
    EXPECT_STREQ(record.identifier, "BOAT");
    EXPECT_EQ(record.values[0], 1.5f);
    EXPECT_EQ(record.values[13], 14.5f);
    for (int i = 14; i < kExtraValueCount; ++i) EXPECT_EQ(record.values[i], 0.0f) << i;
}

// Sixteen values on a flying line leave the 17th and 18th without a token, and each must be
// reported under its own name.
TEST(Reader, parseExtraLineNamesMissingValues) {
    std::string line = "HELI" + values(16);
    LineCursor cursor(line);
    ExtraRecord record;
    std::vector<FieldFailure> failures;
    ASSERT_EQ(parseExtraLine(cursor, record, ExtraKind::Flying, &failures), 2);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(describeFieldFailure(failures[0]), "SpeedRes.y is missing");
    EXPECT_EQ(describeFieldFailure(failures[1]), "SpeedRes.z is missing");
}

// ---------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------

struct Counts {
    // The defaulted comparison lets EXPECT_EQ check all four sizes at once.
    std::size_t records, boats, bikes, flyings;
    bool operator==(const Counts&) const = default;
};

Counts countsOf(const HandlingSet& set) {
    return {set.records.size(), set.boatExtras.size(), set.bikeExtras.size(), set.flyingExtras.size()};
}

// Lets GoogleTest print the counts when a comparison fails. It finds the operator through the
// argument's type, so it has to stay in the same namespace as Counts.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "{" << c.records << ", " << c.boats << ", " << c.bikes << ", " << c.flyings << "}";
}

struct FileCase {
    const char* name;
    std::string text;
    Counts counts;
};

// Every value of two sets, compared to the bit, and the extra lines' owners.
void expectSameRecords(const HandlingSet& a, const HandlingSet& b) {
    // The loop below tests only x for its end, so equal sizes are what keeps y inside its list.
    ASSERT_EQ(a.records.size(), b.records.size());
    for (auto x = a.records.begin(), y = b.records.begin(); x != a.records.end(); ++x, ++y) {
        ASSERT_EQ(identifierOf(*x), identifierOf(*y));
        for (const StandardColumn& column : kStandardColumns) {
            const void* first = &valueOf<char>(*x, column);
            const void* second = &valueOf<char>(*y, column);
            // A choice is stored as one character; for the other columns four bytes are compared.
            // memcmp is stricter than ==, as it tells -0 from 0, and "-0" is among the numbers
            // used below.
            const std::size_t size = column.kind == ColumnKind::Choice ? 1 : 4;
            EXPECT_EQ(std::memcmp(first, second, size), 0) << identifierOf(*x) << " " << column.name;
        }
    }
    for (const ExtraLineKind& row : kExtraLineKinds) {
        const RecordList<ExtraRecord>& first = a.extras(row.kind);
        const RecordList<ExtraRecord>& second = b.extras(row.kind);
        ASSERT_EQ(first.size(), second.size()) << row.name;
        for (auto x = first.begin(), y = second.begin(); x != first.end(); ++x, ++y) {
            ASSERT_EQ(identifierOf(*x), identifierOf(*y));
            EXPECT_EQ(std::memcmp(x->values, y->values, sizeof x->values), 0) << row.name << " " << identifierOf(*x);
            // The owners are records of two different sets, so their addresses differ even when
            // all is right. First both must have an owner or both have none, then the owners'
            // identifiers are compared.
            ASSERT_EQ(x->owner == nullptr, y->owner == nullptr);
            if (x->owner != nullptr) {
                EXPECT_EQ(identifierOf(*x->owner), identifierOf(*y->owner));
            }
        }
    }
}

// A file edited by hand, its values between runs of one to three spaces
// and tabs with now and then a line of single tabs, is read as the same
// file written with one tab between values: the reader examines such lines
// a word at a time, and must find the same tokens and values.
TEST(Reader, runsOfSpacesAndTabsOfAnyLengthGiveTheValuesOfSingleTabs) {
    // With a fixed seed mt19937 gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(2504);
    // Includes signs, exponents, many digits and tokens that are not plain numbers, such as "1,5"
    // and "2.5x". No particular value is expected of them, only the same one from both texts.
    const char* const numbers[] = {"1", "0.5", "-0.15", "1500.0", "8617.51312", "-3.481e-01", "12345678.25",
                                   "0.12345678", "1,5", "2.5x", "+7", "1e3", "42", "-0", "123456789012345678"};
    auto number = [&] { return std::string(numbers[random() % std::size(numbers)]); };
    std::string singleTabs, uneven;
    // Writes the same tokens to both texts, so only the white space between and after them
    // differs.
    auto addLine = [&](const std::vector<std::string>& tokens, bool single) {
        singleTabs += tokens[0];
        uneven += tokens[0];
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            singleTabs += "\t" + tokens[i];
            std::string run = single ? "\t" : std::string(1 + random() % 3, ' ');
            for (char& c : run) c = random() % 2 == 0 ? c : '\t';
            // About one run in forty gets 17 more spaces, which makes it longer than two words of
            // eight bytes.
            if (!single && random() % 40 == 0) run += std::string(17, ' ');
            uneven += run + tokens[i];
        }
        singleTabs += "\n";
        // The line end after " \t" stands alone as a token, but the lines built here are complete,
        // so it is surplus and changes no value.
        uneven += random() % 4 == 0 ? " \t\n" : "\n";
    };
    for (int vehicle = 0; vehicle < 400; ++vehicle) {
        const bool single = vehicle % 3 == 0;
        std::vector<std::string> tokens = standardTokens();
        // Vehicles 350 to 399 take the names CAR0 to CAR49 again, so extra lines also meet
        // identifiers that occur twice.
        tokens[0] = "CAR" + std::to_string(vehicle % 350);  // some repeat
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            // Only number columns are changed. The identifier, choices and flags keep valid
            // tokens, so the lines are still accepted.
            const ColumnKind kind = kStandardColumns[i].kind;
            if (kind == ColumnKind::Float) tokens[i] = number();
            if (kind == ColumnKind::Int && random() % 2 == 0) tokens[i] = std::to_string(random() % 100000);
        }
        addLine(tokens, single);
        if (vehicle % 2 == 0) {
            const ExtraLineKind& row = kExtraLineKinds[vehicle % kExtraLineKinds.size()];
            std::vector<std::string> extra = {std::string(1, row.marker), tokens[0]};
            for (int i = 0; i < row.valueCount; ++i) extra.push_back(number());
            addLine(extra, single);
        }
    }
    HandlingSet fromSingleTabs, fromUneven;
    readHandlingText(singleTabs, fromSingleTabs);
    readHandlingText(uneven, fromUneven);
    // Shows that most lines were accepted; two empty sets would also pass the comparison.
    ASSERT_GT(fromSingleTabs.records.size(), 300u);
    expectSameRecords(fromSingleTabs, fromUneven);
}

TEST(Reader, readHandlingTextKeepsAcceptableLinesOnly) {
    const std::string car = joined(standardTokens());
    // Only a marker or ';' in the first column makes a line special: " ;CAR" is a vehicle named
    // ";CAR", and " %BOAT" is a standard line with too few fields. The padded line is 1099
    // characters before its LF: the first piece of 1022 holds all the fields and is kept, the
    // other 77 spaces are refused. In the last case 1019 spaces and "CAR" fill a piece, so the
    // identifier is parted from its values and neither piece is complete.
    const FileCase cases[] = {
        {"empty file", "", {0, 0, 0, 0}},
        {"comments only", "; a comment\n;\n", {0, 0, 0, 0}},
        {"a standard line", car, {1, 0, 0, 0}},
        {"blank and white lines dropped", "\n \t\n" + car + "   ", {1, 0, 0, 0}},
        {"indented comment is a standard line", " ;" + car, {1, 0, 0, 0}},
        {"indented extra line is a standard line", " %BOAT" + values(14), {0, 0, 0, 0}},
        {"marker then identifier", car + "%CAR" + values(14) + "!CAR" + values(15) + "$CAR" + values(18),
         {1, 1, 1, 1}},
        {"marker, space, identifier", car + "% CAR" + values(14) + "!\tCAR" + values(15) + "$  CAR" + values(18),
         {1, 1, 1, 1}},
        {"duplicates kept", car + car + "%CAR" + values(14) + "%CAR" + values(14), {2, 2, 0, 0}},
        {"orphan extra kept", "%NOBODY" + values(14), {0, 1, 0, 0}},
        {"refused extra lines", "%CAR" + values(13) + "!ABCDEFGHIJKLMNO" + values(15), {0, 0, 0, 0}},
        {"nothing after Ctrl-Z", car + "\x1A" + car, {1, 0, 0, 0}},
        {"NUL after the last field", car.substr(0, car.size() - 1) + std::string("\0junk\n", 6), {1, 0, 0, 0}},
        {"NUL inside the fields", car.substr(0, 10) + std::string("\0", 1) + car.substr(10), {0, 0, 0, 0}},
        {"last line without line end", car + car.substr(0, car.size() - 1), {2, 0, 0, 0}},
        {"long padded line", car.substr(0, car.size() - 1) + std::string(1100 - car.size(), ' ') + "\n",
         {1, 0, 0, 0}},
        {"a line cut after its identifier", std::string(1019, ' ') + car, {0, 0, 0, 0}},
    };
    for (const FileCase& c : cases) {
        HandlingSet set;
        readHandlingText(c.text, set);
        EXPECT_EQ(countsOf(set), c.counts) << c.name;
    }
}

TEST(Reader, crLfAndLfGiveTheSameSet) {
    std::string lf;
    std::string reason;
    ASSERT_TRUE(readFileBytes(TARVEK_FIXTURES "/small_set.cfg", lf, reason)) << reason;
    // The fixture must have LF line ends only; with a CR already in it the two texts would not
    // differ in the intended way.
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    std::string crLf;
    for (char c : lf) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    HandlingSet fromLf;
    HandlingSet fromCrLf;
    readHandlingText(lf, fromLf);
    readHandlingText(crLf, fromCrLf);
    // Makes sure that something was read before the two outputs are compared. The parentheses keep
    // the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(countsOf(fromCrLf), (Counts{4, 2, 1, 1}));
    EXPECT_EQ(handlingFileText(fromCrLf), handlingFileText(fromLf));
}

TEST(Reader, observerHearsOfEveryPiece) {
    // Five lines that make six pieces: a comment, a good vehicle, one with bad flags, a boat line,
    // and 1022 spaces whose LF no longer fits in the same piece.
    std::string text = "; comment\n" + joined(standardTokens()) + standardWith(30, "ab12") + "%CAR" +
                       values(14) + std::string(1022, ' ') + "\n";
    // Holds copies of what the observer was told, with failures already put into words, so the
    // checks after the read do not rely on the outcome object or its pointers.
    struct Heard {
        long line;
        LineKind kind;
        bool accepted;
        std::vector<std::string> failures;
    };
    std::vector<Heard> heard;
    HandlingSet set;
    readHandlingText(text, set, [&heard](const LineOutcome& outcome) {
        Heard h{outcome.line.lineNumber, outcome.kind, outcome.accepted, {}};
        // An outcome may come without a list of failures, so the pointer is tested before use.
        if (outcome.failures != nullptr) {
            for (const FieldFailure& f : *outcome.failures) h.failures.push_back(describeFieldFailure(f));
        }
        heard.push_back(h);
    });
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[0].kind, LineKind::Comment);
    EXPECT_FALSE(heard[0].accepted);
    EXPECT_TRUE(heard[0].failures.empty());
    EXPECT_EQ(heard[1].kind, LineKind::Standard);
    EXPECT_TRUE(heard[1].accepted);
    EXPECT_EQ(heard[2].line, 3);
    EXPECT_FALSE(heard[2].accepted);
    EXPECT_EQ(heard[2].failures, std::vector<std::string>{"nFlags 'ab12' is not 1 to 7 upper-case hex digits"});
    EXPECT_EQ(heard[3].kind, lineKindOf(ExtraKind::Boat));
    EXPECT_TRUE(heard[3].accepted);
    // 1022 spaces, then the line end as a piece of the same line.
    EXPECT_EQ(heard[4].line, 5);
    // The spaces hold no token at all, so all 33 fields are missing. The piece after it is a lone
    // line end, which serves as the identifier and leaves 32.
    ASSERT_EQ(heard[4].failures.size(), 33u);
    EXPECT_EQ(heard[4].failures[0], "identifier is missing");
    EXPECT_EQ(heard[5].line, 5);
    EXPECT_EQ(heard[5].failures.size(), 32u);
    EXPECT_EQ(countsOf(set), (Counts{1, 1, 0, 0}));
}

TEST(Reader, extrasLinkOnlyToAnEarlierVehicle) {
    // LATE's boat line comes before its vehicle and must stay without an owner; EARLY's lines
    // follow theirs and are linked. "%early" differs only in case: it matches no vehicle, yet is
    // kept, which gives three boat lines in all.
    std::string text = "%LATE" + values(14) + standardWith(0, "LATE") + standardWith(0, "EARLY") + "%EARLY" +
                       values(14) + "!EARLY" + values(15) + "%early" + values(14);
    HandlingSet set;
    readHandlingText(text, set);
    HandlingRecord* late = findRecord(set, "LATE");
    HandlingRecord* early = findRecord(set, "EARLY");
    ASSERT_NE(late, nullptr);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(late->boatExtra, nullptr);
    // The head is the first boat line read, the one for LATE.
    EXPECT_EQ(set.boatExtras.head()->owner, nullptr);
    ASSERT_NE(early->boatExtra, nullptr);
    EXPECT_STREQ(early->boatExtra->identifier, "EARLY");
    ASSERT_NE(early->bikeExtra, nullptr);
    // The link goes both ways: the vehicle points to its extra record, and that record points back
    // to the vehicle.
    EXPECT_EQ(early->bikeExtra->owner, early);
    EXPECT_EQ(set.boatExtras.size(), 3u);
}

TEST(Reader, readHandlingFileReportsAMissingFileAndKeepsTheSet) {
    HandlingSet set;
    // Puts a record in the set first, so that a failed read which cleared the set would be
    // noticed.
    readHandlingText(joined(standardTokens()), set);
    EXPECT_FALSE(readHandlingFile(TARVEK_FIXTURES "/no_such_file.cfg", set));
    EXPECT_EQ(countsOf(set), (Counts{1, 0, 0, 0}));
}

TEST(Reader, readHandlingFileAppendsToTheSet) {
    HandlingSet set;
    readHandlingText(joined(standardTokens()), set);
    ASSERT_TRUE(readHandlingFile(TARVEK_FIXTURES "/small_set.cfg", set));
    // One vehicle from the text and four from the fixture. CAR is still at the head, so the new
    // records went in behind it.
    EXPECT_EQ(countsOf(set), (Counts{5, 2, 1, 1}));
    EXPECT_STREQ(set.records.head()->identifier, "CAR");
    // The indented line with the ';' identifier is a vehicle.
    EXPECT_NE(findRecord(set, ";HIDDEN"), nullptr);
}

}  // namespace
