// numbers.h - number text of the handling file, the same on every system.
//
// The C library's conversions depend on the locale and, for printf, round
// exact half-way cases to even; these routines use '.' always and round
// half-way cases away from zero, so Linux and Windows write the same bytes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

// As atof: skips leading white space (space, \t, \n, \v, \f, \r), then reads
// an optional sign, decimal digits with an optional '.' and fraction, and an
// optional exponent (e or E, optional sign, digits); stops at the first
// character that cannot continue the number. No number gives 0. No
// hexadecimal floats and no "inf"/"nan" words (they give 0). The result is
// the nearest double; beyond the double range it saturates at the largest
// finite double of its sign.
double parseDoubleText(std::string_view text);

// The file's usual number, read where it stands: an optional sign, then at
// most 15 digits with an optional '.' among them and no exponent after them.
// Stores the value parseDoubleText gives for that text and returns where
// the number ends; returns nullptr, storing nothing, for any other text.
const char* parseShortDecimal(const char* first, const char* last, double& value);

// parseDoubleText converted to the nearest float; a value beyond the float
// range saturates at the largest finite float of its sign, so the result is
// never infinite or NaN.
float parseFloatText(std::string_view text);

// As atoi: skips leading white space, reads an optional sign and decimal
// digits, stops at the first non-digit; no digits give 0. A value beyond the
// 32-bit range saturates at INT32_MIN or INT32_MAX.
std::int32_t parseIntText(std::string_view text);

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
// which formats millions of values whose decimals its column table fixes.
template <int Decimals>
std::size_t formatFixed(char* out, double value);

// "%d" of `value` into `out` (at least 12 bytes); returns the length.
inline std::size_t formatInt(char* out, std::int32_t value);

// ---------------------------------------------------------------------------
// The inline fast path
// ---------------------------------------------------------------------------
//
// With the decimals a constant, the divisions by powers of ten compile to
// multiplications, and a value of the file's usual sizes is written here
// without a call; a value that is not finite, or whose count of units does
// not fit 64 bits, takes the general path in numbers.cpp.

namespace numbers_detail {

// The general formatFixed: every finite and non-finite value, any size.
std::size_t formatFixedGeneral(char* out, double value, int decimals);

inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

inline constexpr std::array<std::uint64_t, kMaxFixedDecimals + 1> kPowersOfFive = [] {
    std::array<std::uint64_t, kMaxFixedDecimals + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

// "00" to "99", two characters each: digits are written two at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// `value` (below 100) as two digits.
inline void writeTwoDigits(char* out, std::uint32_t value) {
    std::memcpy(out, &kDigitPairs[2 * value], 2);
}

// Exactly `Count` digits of `value` (below 10^Count), leading zeros kept.
template <int Count>
inline void writeDigits(char* out, std::uint32_t value) {
    if constexpr (Count >= 2) {
        writeDigits<Count - 2>(out, value / 100);
        writeTwoDigits(out + Count - 2, value % 100);
    } else if constexpr (Count == 1) {
        *out = static_cast<char>('0' + value);
    }
}

// The decimal digits of `value`, no leading zeros; returns their end.
template <class Unsigned>
inline char* writeUnsigned(char* out, Unsigned value) {
    // Most integer parts in a file have one or two digits.
    if (value < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    if (value < 100) {
        writeTwoDigits(out, static_cast<std::uint32_t>(value));
        return out + 2;
    }
    std::size_t length = 1;
    while (length < kPowersOfTen.size() && value >= kPowersOfTen[length]) ++length;
    char* end = out + length;
    char* at = end;
    while (value >= 100) {
        at -= 2;
        writeTwoDigits(at, static_cast<std::uint32_t>(value % 100));
        value /= 100;
    }
    if (value >= 10) {
        writeTwoDigits(at - 2, static_cast<std::uint32_t>(value));
    } else {
        at[-1] = static_cast<char>('0' + value);
    }
    return end;
}

inline char* writeUnsigned64(char* out, std::uint64_t value) {
    // Most values fit 32 bits, whose arithmetic is cheaper on 32-bit systems.
    if (value <= std::numeric_limits<std::uint32_t>::max()) return writeUnsigned(out, static_cast<std::uint32_t>(value));
    return writeUnsigned(out, value);
}

}  // namespace numbers_detail

template <int Decimals>
inline std::size_t formatFixed(char* out, double value) {
    static_assert(Decimals >= 0 && Decimals <= kMaxFixedDecimals, "decimals out of range");
    using namespace numbers_detail;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return formatFixedGeneral(out, value, Decimals);  // not finite

    // The magnitude rounded to Decimals decimals, half away from zero, as a
    // count of 10^-Decimals units. Exact: magnitude * 10^Decimals is
    // mantissa * 5^Decimals / 2^shift. Zero and subnormals round to 0.
    std::uint64_t scaled = 0;
    if (biased != 0) {
        std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        // Up to 4 decimals, any mantissa times 5^Decimals fits 64 bits. With
        // more, the mantissa's trailing zero bits are dropped first (a
        // float's 29 of them make room for every decimals).
        int zeros = 0;
        if constexpr (Decimals > 4) {
            zeros = std::countr_zero(mantissa);
            mantissa >>= zeros;
            constexpr std::uint64_t kLargestMantissa =
                std::numeric_limits<std::uint64_t>::max() / kPowersOfFive[Decimals];
            if (mantissa > kLargestMantissa) return formatFixedGeneral(out, value, Decimals);
        }
        const std::uint64_t product = mantissa * kPowersOfFive[Decimals];
        const int shift = 1075 - biased - zeros - Decimals;
        if (shift >= 64) {
            // Below one unit; exactly half or more only when shift is 64.
            scaled = (shift == 64 && (product >> 63) != 0) ? 1 : 0;
        } else if (shift > 0) {
            // The first bit shifted out is the half.
            scaled = (product >> shift) + ((product >> (shift - 1)) & 1);
        } else {
            // A whole number of units, scaled up unless that overflows.
            if (-shift >= 64 || product > (std::numeric_limits<std::uint64_t>::max() >> -shift))
                return formatFixedGeneral(out, value, Decimals);
            scaled = product << -shift;
        }
    }

    char* at = out;
    if ((bits >> 63) != 0) *at++ = '-';
    constexpr std::uint64_t kUnit = kPowersOfTen[Decimals];
    at = writeUnsigned64(at, scaled / kUnit);
    if constexpr (Decimals > 0) {
        *at++ = '.';
        writeDigits<Decimals>(at, static_cast<std::uint32_t>(scaled % kUnit));
        at += Decimals;
    }
    *at = '\0';
    return static_cast<std::size_t>(at - out);
}

inline std::size_t formatInt(char* out, std::int32_t value) {
    char* at = out;
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *at++ = '-';
        magnitude = 0u - magnitude;
    }
    at = numbers_detail::writeUnsigned(at, magnitude);
    *at = '\0';
    return static_cast<std::size_t>(at - out);
}
