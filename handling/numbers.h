// numbers.h - number text of the handling file, the same on every system.
//
// The C library's conversions depend on the locale and, for printf, round
// exact half-way cases to even; these routines use '.' always and round
// half-way cases away from zero, so Linux and Windows write the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "eight_bytes.h"

// As atof: skips leading white space (space, \t, \n, \v, \f, \r), then reads
// an optional sign, decimal digits with an optional '.' and fraction, and an
// optional exponent (e or E, optional sign, digits); stops at the first
// character that cannot continue the number. No number gives 0. No
// hexadecimal floats and no "inf"/"nan" words (they give 0). The result is
// the nearest double; beyond the double range it saturates at the largest
// finite double of its sign. With `used`, it is set to the characters the
// conversion took (white space, sign and number), 0 when no number starts
// the text.
double parseDoubleText(std::string_view text, std::size_t* used = nullptr);

namespace short_decimal {

// Powers of ten that a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The exponent that may follow a short decimal's digits at `p`: adds it to
// `scale` and returns where it ends; returns `p` when none follows, and
// nullptr for an 'e' without digits or with four or more.
inline const char* readExponent(const char* p, const char* last, int& scale) {
    if (p == last || (*p != 'e' && *p != 'E')) return p;
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q != last && (*q == '-' || *q == '+')) negativeExponent = *q++ == '-';
    const char* exponentStart = q;
    int exponent = 0;
    for (; q != last && q - exponentStart < 3 && static_cast<unsigned char>(*q - '0') <= 9; ++q)
        exponent = exponent * 10 + (*q - '0');
    // "1e" is the number 1 before a letter; it and four or more digits go
    // the long way.
    if (q == exponentStart || (q != last && static_cast<unsigned char>(*q - '0') <= 9)) return nullptr;
    scale += negativeExponent ? -exponent : exponent;
    return q;
}

// The end of a short decimal whose digits, `digits` with the point left
// out, `fraction` of them after it, stand before `p`: reads an exponent,
// stores the value and returns where the number ends, or nullptr.
inline const char* finish(const char* p, const char* last, bool negative, std::uint64_t digits, int fraction,
                          double& value) {
    int scale = -fraction;
    p = readExponent(p, last, scale);
    if (p == nullptr || scale < -15 || scale > 15) return nullptr;
    // Both the digits as an integer and the power of ten are exact doubles,
    // so one multiplication or division gives the correctly rounded value
    // (Clinger's fast path).
    const double magnitude = scale < 0 ? static_cast<double>(digits) / kExactPowersOfTen[-scale]
                                       : static_cast<double>(digits) * kExactPowersOfTen[scale];
    value = negative ? -magnitude : magnitude;
    return p;
}

}  // namespace short_decimal

// The file's usual number, read where it stands: an optional sign, then at
// most 15 digits with an optional '.' among them, then optionally an
// exponent of 1 to 3 digits, as long as the value is those digits times a
// power of ten from 1e-15 to 1e15. Stores the value parseDoubleText gives
// for that text and returns where the number ends; returns nullptr, storing
// nothing, for any other text.
// (Inline: it runs for nearly every value of a file, inside the reader's
// loop over the columns.)
inline const char* parseShortDecimal(const char* first, const char* last, double& value) {
    const char* p = first;
    bool negative = false;
    if (p != last && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // Past 15 digits `digits` may wrap; it is then never used.
    std::uint64_t digits = 0;
    const char* integerStart = p;
    for (; p != last && static_cast<unsigned char>(*p - '0') <= 9; ++p)
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    std::size_t count = static_cast<std::size_t>(p - integerStart);
    std::size_t fraction = 0;
    if (p != last && *p == '.') {
        const char* fractionStart = ++p;
        for (; p != last && static_cast<unsigned char>(*p - '0') <= 9; ++p)
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        fraction = static_cast<std::size_t>(p - fractionStart);
    }
    count += fraction;
    if (count == 0 || count > 15) return nullptr;
    return short_decimal::finish(p, last, negative, digits, static_cast<int>(fraction), value);
}

// parseShortDecimal, the digits each side of the point counted and valued
// eight at a time (eight_bytes.h), without a branch on each digit: faster
// where the numbers' lengths vary from one to the next, slower where they
// repeat (see LineCursor::unevenRuns). The same result for every text.
inline const char* parseShortDecimalByWords(const char* first, const char* last, double& value) {
    static constexpr std::uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    // Two words from the first digit: seven digits, the point and eight more.
    if (!kEightBytesAtOnce || last - first < 18) return parseShortDecimal(first, last, value);
    const char* p = first;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    const std::uint64_t integerBytes = eight_bytes::load(p);
    const int integerCount = eight_bytes::leadingDigits(integerBytes);
    const bool point = p[integerCount] == '.';
    const std::uint64_t fractionBytes = eight_bytes::load(p + integerCount + 1);
    const int fractionCount = point ? eight_bytes::leadingDigits(fractionBytes) : 0;
    // Eight digits a side or more: the byte loop counts them.
    if (integerCount == 8 || fractionCount == 8) return parseShortDecimal(first, last, value);
    if (integerCount + fractionCount == 0) return nullptr;
    const std::uint64_t digits =
        std::uint64_t{eight_bytes::digitsValue(integerBytes, integerCount)} * kPowersOfTen[fractionCount] +
        eight_bytes::digitsValue(fractionBytes, fractionCount);
    p += integerCount + point + fractionCount;
    return short_decimal::finish(p, last, negative, digits, fractionCount, value);
}

// parseDoubleText converted to the nearest float; a value beyond the float
// range saturates at the largest finite float of its sign, so the result is
// never infinite or NaN. `used` as for parseDoubleText.
float parseFloatText(std::string_view text, std::size_t* used = nullptr);

// As atoi: skips leading white space, reads an optional sign and decimal
// digits, stops at the first non-digit; no digits give 0. A value beyond the
// 32-bit range saturates at INT32_MIN or INT32_MAX. `used` as for
// parseDoubleText.
std::int32_t parseIntText(std::string_view text, std::size_t* used = nullptr);

enum class NumberKind { Float, Int };

// Whether the conversion that took `used` characters of `text` read all of
// it: a number starts the text, and what follows it is white space (the
// line end a file's last token carries) or, for an integer, a '.' and zeros,
// which change nothing. "1,5", "14o0.0", "heavy", "" and "3.5" as an
// integer are not read whole.
bool readsWhole(std::string_view text, std::size_t used, NumberKind kind);

// Longest text formatFixed can produce: sign, 309 integer digits of the
// largest double, '.', and up to kMaxFixedDecimals decimals.
inline constexpr int kMaxFixedDecimals = 9;
inline constexpr std::size_t kFixedTextCapacity = 1 + 309 + 1 + kMaxFixedDecimals + 1;

// The "%.Nf" text of `value` with `decimals` (0 to kMaxFixedDecimals)
// digits after '.': the exact binary value rounded to the nearest such
// text, a value exactly half-way rounded away from zero; '-' first for a
// negative value even when it rounds to zero (-0.001 -> "-0.00"); never an
// exponent. Writes the text and a terminator into `out` (at least
// kFixedTextCapacity bytes) and returns the text's length. A value that is
// not finite writes "0" with the decimals.
std::size_t formatFixed(char* out, double value, int decimals);
std::string formatFixed(double value, int decimals);

// The same text with the decimals known while compiling, for the writer,
// which formats millions of values whose decimals its column table fixes:
// formatFixed<0> to formatFixed<kMaxFixedDecimals> (numbers.cpp makes each)
// divide by no power of ten that is not a constant.
template <int Decimals>
std::size_t formatFixed(char* out, double value);

// "%d" of `value` into `out` (at least 12 bytes); returns the length.
std::size_t formatInt(char* out, std::int32_t value);
