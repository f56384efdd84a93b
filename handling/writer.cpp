#include "writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "format.h"
#include "numbers.h"

// [SECTION] Fixed text
// [SECTION] Line builder
// [SECTION] Sections

// ---------------------------------------------------------------------------
// [SECTION] Fixed text
// ---------------------------------------------------------------------------

namespace {

// The comment text before the standard lines. Its characters are written as
// they stand: a '%' here is one '%'.
constexpr std::string_view kStandardHeading =
    "; > COMMENTS <\n"
    "; ------------\n"
    "; TWEAK AT YOUR OWN RISK\n"
    ";\n"
    "; > UNITS <\n"
    "; ---------\n"
    "; vehicle identifier 14 characters max\n"
    "; dimensions in metres\n"
    "; mass in Kg\n"
    "; velocity in Km/h\n"
    "; acceleration/deceleration in ms-2\n"
    "; multipliers x1.0 is default\n"
    "; angles in degrees\n"
    "; Levels :- (L)ow, (M)edium, (H)igh\n"
    "; buoyancy = percent submerged (> 100% vehicle sinks)\n"
    "; engine type :- (P)etrol, (D)iesel, (E)lectric\n"
    "; engine drive :- (F)ront, (R)ear, (4)-wheel drive\n"
    ";\n"
    "; > FIELD DESCRIPTIONS <\n"
    "; ----------------------\n"
    "; (A) vehicle identifier\t\t\t[14 characters max]\n"
    "; (B) fMass\t\t\t\t\t[1.0 to 50000.0]\n"
    "; (C) Dimensions.x\t\t\t\t[0.0 > x > 20.0]\n"
    "; (D) Dimensions.y\t\t\t\t[0.0 > x > 20.0]\n"
    "; (E) Dimensions.z,\t\t\t\t[0.0 > x > 20.0]\n"
    "; (F) CentreOfMass.x\t\t\t\t[-10.0 > x > 10.0]\n"
    "; (G) CentreOfMass.y\t\t\t\t[-10.0 > x > 10.0]\n"
    "; (H) CentreOfMass.z\t\t\t\t[-10.0 > x > 10.0]\n"
    "; (I) nPercentSubmerged\t\t\t\t[10 to 120]\n"
    "; (J) fTractionMultiplier\t\t\t[0.5 to 2.0]\n"
    "; (K) fTractionLoss                             [0.0 > x > 1.0]\n"
    "; (L) fTractionBias                             [0.0 > x > 1.0]\n"
    "; (M) TransmissionData.nNumberOfGears\t\t[1 to 4]\n"
    "; (N) TransmissionData.fMaxVelocity\t\t[5.0 to 150.0]\n"
    "; (O) TransmissionData.fEngineAcceleration\t[0.1 to 10.0]\n"
    "; (P) TransmissionData.nDriveType\t\t[F/R/4]\n"
    "; (Q) TransmissionData.nEngineType\t\t[P/D/E]\n"
    "; (R) fBrakeDeceleration\t\t\t[0.1 to 10.0]\n"
    "; (S) fBrakeBias\t\t\t\t[0.0 > x > 1.0]\n"
    "; (T) bABS\t\t\t\t\t[0/1]\n"
    "; (U) fSteeringLock\t\t\t\t[10.0 to 40.0]\n"
    "; (V) fSuspensionForceLevel \t\t\tnot [L/M/H]\n"
    "; (W) fSuspensionDampingLevel \t\t\tnot [L/M/H]\n"
    "; (X) fSeatOffsetDistance \t\t\t// ped seat position offset towards centre of car\n"
    "; (Y) fCollisionDamageMultiplier\t\t[0.2 to 5.0]\n"
    "; (Z) nMonetaryValue\t\t\t\t[1 to 100000]\n"
    "; (aa) suspension upper limit\n"
    "; (ab) suspension lower limit\n"
    "; (ac) suspension bias between front and rear\n"
    "; (ad) suspension anti-dive multiplier\n"
    "; (ae) flags!!!  WARNING - Now written HEX for easier reading of flags\n"
    ";\t1st\tdigit\t=\t1: 1G_BOOST\t\t2: 2G_BOOST\t\t4: REV_BONNET\t\t8:\tHANGING_BOOT\n"
    ";\t2nd\tdigit\t=\t1: NO_DOORS\t\t2: IS_VAN\t\t4: IS_BUS\t\t8:\tIS_LOW\n"
    ";\t3rd\tdigit\t=\t1: DBL_EXHAUST\t\t2: TAILGATE_BOOT\t4: NOSWING_BOOT\t\t8:\tNONPLAYER_STABILISER\n"
    ";\t4th\tdigit\t=\t1: NEUTRALHANDLING\t2: HAS_NO_ROOF\t\t4: IS_BIG\t\t8:\tHALOGEN_LIGHTS\n"
    ";\t5th\tdigit\t=\t1: IS_BIKE\t\t2: IS_HELI\t\t4: IS_PLANE\t\t8:\tIS_BOAT\n"
    ";\t6th\tdigit\t=\t1: NO_EXHAUST\t\t2: REARWHEEL_1ST\t4: HANDBRAKE_TYRE\t8:\tSIT_IN_BOAT\n"
    ";\t7th\tdigit\t=\t1: FAT_REARW\t\t2: NARROW_FRONTW\t4: GOOD_INSAND\n"
    ";\n"
    "; (af) front lights (0 = long, 1 = small, 2 = big, 3 = tall)\n"
    "; (ag) rear lights (0 = long, 1 = small, 2 = big, 3 = tall)\n"
    ";\n"
    "; > THE DATA <\n"
    "; ------------\n"
    ";\n"
    "; A          \tB      C   D   E   F   G    H    I   J    K    L    M N     O    P Q R     S    T U     V    W    X    Y    Z     aa   ab    ac   ae\t\tad   \t\tAE AF\n";

// Ten example lines in the layout of the ruler line above them, invented
// vehicles with values inside the documented ranges, and the empty comment
// line that closes them.
constexpr std::string_view kStandardExamples =
    ";MARROWIND      1700.0 1.9 4.4 1.4 0.0 0.0  -0.20 75 0.80 0.75 0.50 4 148.0 8.5 R P 8.0 0.55 0 32.0 1.4 0.10 0.28 0.45 20000 0.25 -0.15 0.50 0.30\t\t2\t\t0  1\n"
    ";FELSPAR        1200.0 1.7 3.9 1.3 0.0 0.1  -0.10 70 0.75 0.80 0.52 4 140.0 7.2 F P 7.5 0.60 0 35.0 1.6 0.12 0.20 0.60 9000  0.28 -0.14 0.55 0.20\t\t0\t\t1  1\n"
    ";OSTREVAN       2600.0 2.2 5.1 2.3 0.0 0.0  0.10  85 0.70 0.70 0.46 4 110.0 4.6 R D 6.0 0.50 0 30.0 1.2 0.08 0.30 0.40 18000 0.30 -0.20 0.45 0.35\t\t4021\t\t1  2\n"
    ";TULVERINE      1450.0 1.8 4.2 1.2 0.0 0.0  -0.25 70 0.90 0.85 0.50 5 150.0 9.4 R P 9.0 0.52 1 28.0 1.8 0.15 0.22 0.50 60000 0.22 -0.12 0.50 0.25\t\t2800\t\t0  0\n"
    ";BRISKET        9500.0 2.5 9.8 3.4 0.0 0.5  0.20  90 0.65 0.60 0.40 4 100.0 3.1 R D 4.5 0.40 0 25.0 1.0 0.06 0.42 0.30 35000 0.35 -0.25 0.40 0.40\t\t4040\t\t0  3\n"
    ";QUAVERLY       800.0  1.5 3.2 1.2 0.0 0.0  -0.05 65 1.10 0.90 0.55 3 120.0 6.0 F E 7.0 0.65 0 38.0 2.0 0.14 0.18 0.70 5000  0.30 -0.10 0.60 0.15\t\t1\t\t1  1\n"
    ";NETTLEBACK     3300.0 2.4 6.0 2.5 0.0 -0.3 0.00  80 0.72 0.68 0.48 4 125.0 5.2 4 D 6.5 0.45 1 30.0 1.3 0.09 0.33 0.45 26000 0.32 -0.22 0.50 0.30\t\t20\t\t2  2\n"
    ";CORMOW_TRUCK   7200.0 2.5 8.4 3.2 0.0 0.0  0.30  90 0.60 0.65 0.42 4 95.0  2.8 R D 4.0 0.42 0 27.0 0.9 0.07 0.45 0.25 40000 0.36 -0.28 0.38 0.45\t\t4408\t\t0  2\n"
    ";HALVERSON      1900.0 2.0 4.9 1.5 0.0 0.2  -0.15 75 0.85 0.78 0.49 4 145.0 8.8 4 P 8.5 0.54 1 31.0 1.5 0.11 0.26 0.55 45000 0.27 -0.16 0.50 0.28\t\t8000\t\t3  1\n"
    ";PIMLEY         1050.0 1.6 3.6 1.4 0.0 0.0  -0.10 68 0.95 0.82 0.53 4 135.0 6.6 F P 7.8 0.62 0 36.0 1.7 0.13 0.19 0.65 7000  0.29 -0.13 0.57 0.18\t\t10\t\t1  0\n"
    ";\n";

// Written before the standard lines and once more after them.
constexpr std::string_view kStandardColumnHeader =
    ";A             B\tC\tD\tE\tF\tG\tH\tI\tJ\tK\tL\tM\tN\tO\tP\tQ\tR\tS\tT\tU\tV\tW\tX\tY\tZ\taa\tab\tac\tad\tae\taf\tag\n";

constexpr std::string_view kTrailer =
    ";\n"
    ";\n"
    ";the end\n";

// ---------------------------------------------------------------------------
// [SECTION] Line builder
// ---------------------------------------------------------------------------

// Longest identifier text a record can hold: its whole field when a record
// filled by hand has no terminator.
constexpr std::size_t kIdentifierTextMax = kIdentifierSize;
// Room for the longest data line: markers and identifier, 33 values with
// their separators, the line end.
constexpr std::size_t kLineCapacity = 4 + kIdentifierTextMax + kStandardFieldCount * (kFixedTextCapacity + 2);

// Writes the pieces of one data line at a position in a buffer with room
// for the longest line. A small value: the building functions work on a
// copy of their own, whose position the compiler keeps in a register; a
// builder reached through a reference would have its position read back
// from memory after every character stored, as a char store may alias it.
class LineBuilder {
public:
    // `compact`: a float whose fixed text is longer than its shortest
    // exponent form is written in that form.
    LineBuilder(char* start, bool compact) : start_(start), at_(start), compact_(compact) {}

    void text(std::string_view piece) {
        std::memcpy(at_, piece.data(), piece.size());
        at_ += piece.size();
    }
    void character(char c) { *at_++ = c; }
    // The identifier left-aligned in 14 characters, as "%-14s" writes it.
    void identifier(std::string_view id) {
        text(id);
        for (std::size_t i = id.size(); i < kIdentifierMaxLength; ++i) character(' ');
    }
    // A float with decimals known while compiling (the standard columns').
    template <int Decimals>
    void fixed(double value) {
        std::size_t length = formatFixed<Decimals>(at_, value);
        if (compact_) length = shortestIfShorter(at_, length, value);
        at_ += length;
    }
    void fixed(double value, int decimals) {
        std::size_t length = formatFixed(at_, value, decimals);
        if (compact_) length = shortestIfShorter(at_, length, value);
        at_ += length;
    }
    void integer(std::int32_t value) { at_ += formatInt(at_, value); }
    // "%x" in upper case: no prefix, no leading zeros, "0" for none.
    void hexFlags(std::uint32_t flags) {
        char digits[8];
        std::size_t count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[flags & 0xF];
            flags >>= 4;
        } while (flags != 0);
        while (count > 0) character(digits[--count]);
    }
    std::string_view text() const { return {start_, size()}; }
    std::size_t size() const { return static_cast<std::size_t>(at_ - start_); }

private:
    // The length of the float text `length` long at `at`, replaced by the
    // shortest text that reads back as the same float when that is shorter.
    static std::size_t shortestIfShorter(char* at, std::size_t length, double value) {
        if (!std::isfinite(value)) return length;
        char shortest[32];
        auto end = std::to_chars(shortest, shortest + sizeof shortest, static_cast<float>(value),
                                 std::chars_format::scientific).ptr;
        auto shortLength = static_cast<std::size_t>(end - shortest);
        if (shortLength >= length) return length;
        std::memcpy(at, shortest, shortLength);
        return shortLength;
    }

    char* start_;
    char* at_;
    bool compact_;
};

// Room for one data line.
using LineBuffer = std::array<char, kLineCapacity>;

// The text being written, with its line end: "\n" for the text, "\r\n" for
// the bytes of the file on disk, written in the same pass. Lines are built
// in place at the end of a block. For a sink, the block goes to it once it
// holds 64 KB, so each byte is copied once; a text takes each line as it is
// made (an append from the first-level cache costs less than copying
// whole blocks to it later).
class TextOut {
public:
    // Appends to `text`; its bytes are all there once flush() has run.
    TextOut(std::string& text, std::string_view lineEnd) : text_(&text), lineEnd_(lineEnd), blockSize_(0) {}
    // Gives `sink` the bytes a block at a time.
    TextOut(const ByteSink& sink, std::string_view lineEnd)
        : sink_(&sink), lineEnd_(lineEnd), blockSize_(kSinkBlockSize) {}

    // Fixed text whose lines end in '\n'.
    void fixedText(std::string_view text) {
        if (lineEnd_ == "\n") {
            append(text);
            return;
        }
        for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
            append(text.substr(0, end));
            append(lineEnd_);
            text.remove_prefix(end + 1);
        }
        append(text);
    }

    // A builder for the next data line, at the end of the block.
    LineBuilder startLine(bool compact) { return LineBuilder(block_.get() + used_, compact); }
    // Takes the line `line` built, and its line end.
    void endLine(LineBuilder& line) {
        line.text(lineEnd_);
        used_ += line.size();
        if (used_ >= blockSize_) flush();
    }

    // Gives the text or the sink what the block holds; false once the sink
    // has refused (nothing more is given to it).
    bool flush() {
        if (used_ > 0 && !failed_) {
            std::string_view block(block_.get(), used_);
            if (sink_ != nullptr) {
                failed_ = !(*sink_)(block);
            } else {
                *text_ += block;
            }
        }
        used_ = 0;
        return !failed_;
    }

private:
    void append(std::string_view piece) {
        while (used_ + piece.size() > kBlockCapacity) {
            const std::size_t room = kBlockCapacity - used_;
            std::memcpy(block_.get() + used_, piece.data(), room);
            used_ += room;
            piece.remove_prefix(room);
            flush();
        }
        std::memcpy(block_.get() + used_, piece.data(), piece.size());
        used_ += piece.size();
        if (used_ >= blockSize_) flush();
    }

    // A line starts below the block size, so the longest line still fits.
    static constexpr std::size_t kSinkBlockSize = std::size_t{1} << 16;
    static constexpr std::size_t kBlockCapacity = kSinkBlockSize + kLineCapacity;
    std::string* text_ = nullptr;
    const ByteSink* sink_ = nullptr;
    std::string_view lineEnd_;
    std::size_t blockSize_;
    std::unique_ptr<char[]> block_ = std::make_unique_for_overwrite<char[]>(kBlockCapacity);
    std::size_t used_ = 0;
    bool failed_ = false;
};

// ---------------------------------------------------------------------------
// [SECTION] Sections
// ---------------------------------------------------------------------------

// A standard line whose identifier begins with a comment or extra-line
// marker would read back as that kind of line; one space before it keeps it
// a standard line (the reader skips the space), so the vehicle survives.
bool needsIndent(std::string_view id) { return !id.empty() && isLineMarker(id.front()); }

// One value of the standard line, after what the column writes before it.
TARVEK_COLUMN_STEP void buildColumn(LineBuilder& line, const StandardColumn& column, const HandlingRecord& r) {
    for (char c : column.before) line.character(c);
    switch (column.kind) {
    case ColumnKind::Text: {
        std::string_view id = identifierOf(r);
        if (needsIndent(id)) line.character(' ');
        line.identifier(id);
        break;
    }
    case ColumnKind::Float: line.fixed(floatOf(r, column), column.decimals); break;
    case ColumnKind::Int:
    case ColumnKind::Abs: line.integer(intOf(r, column)); break;
    case ColumnKind::Choice: line.character(choiceOf(r, column)); break;
    case ColumnKind::HexFlags: line.hexFlags(flagsOf(r, column)); break;
    }
}

// The column at `Index`: a float column's decimals are then a template
// argument, so formatting its value divides by no run-time power of ten.
template <std::size_t Index>
TARVEK_COLUMN_STEP void buildColumnAt(LineBuilder& line, const HandlingRecord& r) {
    constexpr const StandardColumn& column = kStandardColumns[Index];
    if constexpr (column.kind == ColumnKind::Float) {
        line.text(column.before);
        line.fixed<column.decimals>(floatOf(r, column));
    } else {
        buildColumn(line, column, r);
    }
}

// Every column in order (see TARVEK_COLUMN_STEP), on a copy of the builder
// (see LineBuilder).
template <std::size_t... Index>
void buildColumns(LineBuilder& line, const HandlingRecord& r, std::index_sequence<Index...>) {
    LineBuilder local = line;
    (buildColumnAt<Index>(local, r), ...);
    line = local;
}

void buildStandardLine(LineBuilder& line, const HandlingRecord& r) {
    buildColumns(line, r, std::make_index_sequence<kStandardColumns.size()>());
}

// The marker, a space, the identifier as "%-14s", then the kind's values;
// on a copy of the builder (see LineBuilder).
void buildExtraLine(LineBuilder& line, const ExtraRecord& extra, const ExtraLineKind& kind) {
    LineBuilder local = line;
    local.character(kind.marker);
    local.character(' ');
    local.identifier(identifierOf(extra));
    for (int i = 0; i < kind.valueCount; ++i) {
        const ExtraColumn& column = kind.values[static_cast<std::size_t>(i)];
        local.text(column.before);
        local.fixed(extra.values[i], column.decimals);
    }
    line = local;
}

// Builds a data line with `build`, written as the column formats give it
// unless that makes it longer than one read piece: a line the reader (and
// the game) would cut in two loses its vehicle at the next load, so such a
// line, possible only with values far beyond every documented range, is
// written again with its longest floats in exponent form.
template <class Build>
void writeDataLine(TextOut& out, Build build) {
    LineBuilder line = out.startLine(false);
    build(line);
    if (line.size() + 1 > kLinePieceMax) {
        line = out.startLine(true);
        build(line);
    }
    out.endLine(line);
}

void writeStandardSection(TextOut& out, const RecordList<HandlingRecord>& records) {
    out.fixedText(kStandardHeading);
    out.fixedText(kStandardExamples);
    out.fixedText(kStandardColumnHeader);
    for (const HandlingRecord& record : records) {
        writeDataLine(out, [&record](LineBuilder& line) { buildStandardLine(line, record); });
    }
    out.fixedText(kStandardColumnHeader);
}

void writeExtraSection(TextOut& out, const RecordList<ExtraRecord>& extras, ExtraKind kind) {
    const ExtraLineKind& row = extraLineKind(kind);
    out.fixedText(row.heading);
    for (const ExtraRecord& extra : extras) {
        writeDataLine(out, [&extra, &row](LineBuilder& line) { buildExtraLine(line, extra, row); });
    }
}

// Bytes of the fixed text and a generous size per line, so the text is
// allocated once.
std::size_t estimatedSize(const HandlingSet& set) {
    std::size_t extras = 0;
    for (ExtraKind kind : kExtraKinds) extras += set.extras(kind).size();
    return 12 * 1024 + set.records.size() * 280 + extras * 160;
}

void writeFile(TextOut& out, const HandlingSet& set) {
    writeStandardSection(out, set.records);
    for (ExtraKind kind : kExtraKinds) writeExtraSection(out, set.extras(kind), kind);
    out.fixedText(kTrailer);
}

std::string fileText(const HandlingSet& set, std::string_view lineEnd) {
    std::string text;
    text.reserve(estimatedSize(set) * (lineEnd.size() == 1 ? 100 : 106) / 100);
    TextOut out(text, lineEnd);
    writeFile(out, set);
    out.flush();
    return text;
}

}  // namespace

std::string handlingFileText(const HandlingSet& set) {
    return fileText(set, "\n");
}

bool writeHandlingBytes(const HandlingSet& set, const ByteSink& sink) {
    TextOut out(sink, "\r\n");
    writeFile(out, set);
    return out.flush();
}

std::string handlingFileBytes(const HandlingSet& set) {
    return fileText(set, "\r\n");
}

namespace {

// The text of one data line built by `build`, in the same two tries as
// writeDataLine.
template <class Build>
std::string dataLineText(Build build) {
    LineBuffer buffer;
    LineBuilder line(buffer.data(), false);
    build(line);
    if (line.size() + 1 > kLinePieceMax) {
        line = LineBuilder(buffer.data(), true);
        build(line);
    }
    return std::string(line.text());
}

}  // namespace

std::string standardLineText(const HandlingRecord& record) {
    return dataLineText([&record](LineBuilder& line) { buildStandardLine(line, record); });
}

std::string extraLineText(ExtraKind kind, const ExtraRecord& extra) {
    const ExtraLineKind& row = extraLineKind(kind);
    return dataLineText([&extra, &row](LineBuilder& line) { buildExtraLine(line, extra, row); });
}

std::string columnText(const StandardColumn& column, const HandlingRecord& record) {
    if (column.kind == ColumnKind::Text) return std::string(identifierOf(record));
    LineBuffer buffer;
    LineBuilder line(buffer.data(), false);
    buildColumn(line, column, record);
    return std::string(line.text().substr(column.before.size()));
}

std::string toCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        out.append(text.data() + start, end - start);
        out += "\r\n";
        start = end + 1;
    }
    out.append(text.data() + start, text.size() - start);
    return out;
}
