#include "line_cursor.h"

#include <cstring>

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

// Cuts the next token out of `rest` and moves `rest` past it and past the
// delimiters after it.
template <class IsDelimiter>
std::string_view cutToken(std::string_view& rest, IsDelimiter isDelimiter) {
    const char* p = rest.data();
    const char* end = p + rest.size();
    while (p != end && isDelimiter(*p)) ++p;
    const char* start = p;
    while (p != end && !isDelimiter(*p)) ++p;
    std::string_view token(start, static_cast<std::size_t>(p - start));
    while (p != end && isDelimiter(*p)) ++p;
    rest = std::string_view(p, static_cast<std::size_t>(end - p));
    return token;
}

}  // namespace

std::string_view nextToken(LineCursor& cursor) {
    // The delimiters are tested inline: this loop is most of the reading.
    return cutToken(cursor.rest, [](char c) { return c == ' ' || c == '\t'; });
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

bool isFileDelimiter(char c) {
    return c == ' ' || c == '\t';
}

// The usual number token, read in the same pass that finds its end: when
// the next token starts with a short decimal (parseShortDecimal), stores its
// value, puts the token in `token` and the count of its characters the
// number took in `used`, moves the cursor past the token and the delimiters
// after it, and returns true. What follows the number in the token (the line
// end of the line's last token, or text a hand left there) can't continue
// it, so the value is the one parseFloatText gives for the whole token.
// Otherwise leaves the cursor alone for the general path.
bool readShortDecimalToken(LineCursor& cursor, double& value, std::string_view& token, std::size_t& used) {
    const char* p = cursor.rest.data();
    const char* end = p + cursor.rest.size();
    while (p != end && isFileDelimiter(*p)) ++p;
    const char* start = p;
    p = parseShortDecimal(p, end, value);
    if (p == nullptr) return false;
    used = static_cast<std::size_t>(p - start);
    while (p != end && !isFileDelimiter(*p)) ++p;
    token = std::string_view(start, static_cast<std::size_t>(p - start));
    while (p != end && isFileDelimiter(*p)) ++p;
    cursor.rest = std::string_view(p, static_cast<std::size_t>(end - p));
    return true;
}

}  // namespace

int readFloat(LineCursor& cursor, float& destination, std::string_view* partlyRead) {
    double quick = 0.0;
    std::string_view token;
    std::size_t used = 0;
    if (readShortDecimalToken(cursor, quick, token, used)) {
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
