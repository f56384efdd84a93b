#include "line_cursor.h"

#include <bit>
#include <cstring>

#include "eight_bytes.h"
#include "format.h"
#include "numbers.h"

namespace {

// Whether `c` is one of `set`. A string_view search, so a NUL byte is never
// taken for a member the way strchr would find the set's terminator.
bool isOneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

}  // namespace

namespace {

bool isFileDelimiter(char c) {
    return c == ' ' || c == '\t';
}

// Cuts the next token out of the cursor's rest a byte at a time and moves
// the rest past it and past the delimiters after it.
std::string_view cutToken(LineCursor& cursor) {
    const char* p = cursor.rest.data();
    const char* end = p + cursor.rest.size();
    while (p != end && isFileDelimiter(*p)) ++p;
    const char* start = p;
    while (p != end && !isFileDelimiter(*p)) ++p;
    std::string_view token(start, static_cast<std::size_t>(p - start));
    while (p != end && isFileDelimiter(*p)) ++p;
    cursor.rest = std::string_view(p, static_cast<std::size_t>(end - p));
    return token;
}

// Where the token at a cursor ends and the next one starts.
struct TokenPlace {
    int length;  // of the token
    int next;    // where the next token starts; 16 when the delimiters run on
};

// The place of the token at the cursor, found a word at a time
// (LineCursor::unevenRuns): from the spaces and tabs among the sixteen bytes
// at the cursor, all found at once, so that the next token's place is known
// without a branch on each byte. Returns false, leaving the byte loop to
// it, when fewer than sixteen bytes are left (a line's last values), at a
// line's start (delimiters first) and for a token of sixteen bytes or more.
bool placeToken(const LineCursor& cursor, TokenPlace& place) {
    if (!kEightBytesAtOnce || cursor.rest.size() < 16) return false;
    const char* p = cursor.rest.data();
    const unsigned delimiters = eight_bytes::gather(eight_bytes::delimiterBytes(eight_bytes::load(p))) |
                                eight_bytes::gather(eight_bytes::delimiterBytes(eight_bytes::load(p + 8))) << 8;
    place.length = std::countr_zero(delimiters | 0x10000u);
    if (place.length == 0 || place.length == 16) return false;
    place.next = std::countr_zero((~delimiters | 0x10000u) & (~0u << place.length));
    return true;
}

// Moves the cursor to the token that starts `place.next` bytes on; returns
// the length of the run of delimiters passed.
std::size_t moveToNext(LineCursor& cursor, const TokenPlace& place) {
    const char* p = cursor.rest.data() + place.next;
    const char* end = cursor.rest.data() + cursor.rest.size();
    while (p != end && isFileDelimiter(*p)) ++p;  // only for a run past the sixteen bytes
    const auto run = static_cast<std::size_t>(p - cursor.rest.data() - place.length);
    cursor.rest = std::string_view(p, static_cast<std::size_t>(end - p));
    return run;
}

}  // namespace

std::string_view nextToken(LineCursor& cursor) {
    TokenPlace place;
    if (cursor.unevenRuns && placeToken(cursor, place)) {
        std::string_view token(cursor.rest.data(), static_cast<std::size_t>(place.length));
        moveToNext(cursor, place);
        return token;
    }
    return cutToken(cursor);
}

int readText(LineCursor& cursor, char* destination, int limit, const char* allowed) {
    std::string_view token = nextToken(cursor);
    if (token.empty() || token.size() > static_cast<std::size_t>(limit)) return 1;
    if (allowed != nullptr) {
        for (char c : token) {
            if (!isOneOf(c, allowed)) return 1;
        }
    }
    std::memcpy(destination, token.data(), token.size());
    destination[token.size()] = '\0';
    return 0;
}

namespace {

// The usual number token, read in the same pass that finds its end: when
// the next token starts with a short decimal (parseShortDecimal), stores its
// value, puts the token in `token` and the count of its characters the
// number took in `used`, moves the cursor past the token and the delimiters
// after it, and returns true. What follows the number in the token (the line
// end of the line's last token, or text a hand left there) can't continue
// it, so the value is the one parseFloatText gives for the whole token.
// Otherwise leaves the cursor alone for the general path.
// Always inline: the byte loop's readFloat is this and little else.
[[gnu::always_inline]] inline bool readShortDecimalToken(LineCursor& cursor, double& value, std::string_view& token,
                                                         std::size_t& used) {
    const char* p = cursor.rest.data();
    const char* end = p + cursor.rest.size();
    while (p != end && isFileDelimiter(*p)) ++p;  // only at a line's start
    const char* start = p;
    p = parseShortDecimal(p, end, value);
    if (p == nullptr) return false;
    used = static_cast<std::size_t>(p - start);
    while (p != end && !isFileDelimiter(*p)) ++p;
    token = std::string_view(start, static_cast<std::size_t>(p - start));
    const char* runStart = p;
    while (p != end && isFileDelimiter(*p)) ++p;
    cursor.longRuns += p - runStart > 1;
    cursor.rest = std::string_view(p, static_cast<std::size_t>(end - p));
    return true;
}

// readShortDecimalToken a word at a time: the token's place from
// placeToken, its value from parseShortDecimalByWords alongside.
bool readShortDecimalTokenByWords(LineCursor& cursor, double& value, std::string_view& token, std::size_t& used) {
    TokenPlace place;
    if (!placeToken(cursor, place)) return readShortDecimalToken(cursor, value, token, used);
    const char* p = cursor.rest.data();
    const char* after = parseShortDecimalByWords(p, p + cursor.rest.size(), value);
    if (after == nullptr) return false;
    used = static_cast<std::size_t>(after - p);
    token = std::string_view(p, static_cast<std::size_t>(place.length));
    cursor.longRuns += moveToNext(cursor, place) > 1;
    return true;
}

// readFloat with the token read either way.
template <bool ByWords>
int readFloatAs(LineCursor& cursor, float& destination, std::string_view* partlyRead) {
    double quick = 0.0;
    std::string_view token;
    std::size_t used = 0;
    const bool quickly = ByWords ? readShortDecimalTokenByWords(cursor, quick, token, used)
                                 : readShortDecimalToken(cursor, quick, token, used);
    if (quickly) {
        // At most 15 digits: far inside the float range, nothing to saturate.
        destination = static_cast<float>(quick);
        if (partlyRead != nullptr && used != token.size() && !readsWhole(token, used, NumberKind::Float))
            *partlyRead = token;
        return 0;
    }
    token = nextToken(cursor);
    if (token.empty()) return 1;
    destination = parseFloatText(token, &used);
    if (partlyRead != nullptr && !readsWhole(token, used, NumberKind::Float)) *partlyRead = token;
    return 0;
}

// The word-at-a-time copy, kept out of line, so that readFloat's own code
// is the byte loop's alone, as small as before there was another way.
[[gnu::noinline]] int readFloatByWords(LineCursor& cursor, float& destination, std::string_view* partlyRead) {
    return readFloatAs<true>(cursor, destination, partlyRead);
}

}  // namespace

int readFloat(LineCursor& cursor, float& destination, std::string_view* partlyRead) {
    if (cursor.unevenRuns) [[unlikely]] return readFloatByWords(cursor, destination, partlyRead);
    return readFloatAs<false>(cursor, destination, partlyRead);
}

int readInt(LineCursor& cursor, std::int32_t& destination, std::string_view* partlyRead) {
    std::string_view token = nextToken(cursor);
    if (token.empty()) return 1;
    std::size_t used = 0;
    destination = parseIntText(token, &used);
    if (partlyRead != nullptr && !readsWhole(token, used, NumberKind::Int)) *partlyRead = token;
    return 0;
}

int readChoice(LineCursor& cursor, char& destination, const char* allowed) {
    std::string_view token = nextToken(cursor);
    if (token.size() != 1 || !isOneOf(token[0], allowed)) return 1;
    destination = token[0];
    return 0;
}

int readAbs(LineCursor& cursor, std::int32_t& destination) {
    char choice = 0;
    if (readChoice(cursor, choice, standardColumn("bABS").choices) != 0) return 1;
    destination = choice == '1' ? 1 : 0;
    return 0;
}

int readHexFlags(LineCursor& cursor, std::uint32_t& destination) {
    char text[8];
    if (readText(cursor, text, 7, "0123456789ABCDEF") != 0) return 1;
    std::uint32_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        value = value * 16 + static_cast<std::uint32_t>(*c <= '9' ? *c - '0' : *c - 'A' + 10);
    }
    destination = value;
    return 0;
}
