#include "numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

// ---------------------------------------------------------------------------
// Reading numbers
// ---------------------------------------------------------------------------

namespace {

bool isSpaceChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// Skips leading white space and one optional sign; returns whether the sign
// was '-'.
bool skipSpaceAndSign(std::string_view& text) {
    if (!text.empty() && isDigitChar(text.front())) return false;  // the usual token
    std::size_t i = 0;
    while (i < text.size() && isSpaceChar(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    text.remove_prefix(i);
    return negative;
}

std::size_t countDigits(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && isDigitChar(text[i])) ++i;
    return i - from;
}

// The unsigned decimal number at the start of `text` (digits, optional '.'
// and fraction, optional exponent), as atof would take it: its length, and
// 0 when no digit starts it. An 'e' not followed by digits is not part of
// the number.
struct DecimalPrefix {
    std::size_t length = 0;
    long firstDigitExponent = 0;  // power of ten of the first non-zero digit
    bool allZero = true;
};

DecimalPrefix scanDecimal(std::string_view text) {
    DecimalPrefix prefix;
    std::size_t integerDigits = countDigits(text, 0);
    std::size_t i = integerDigits;
    std::size_t fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        fractionDigits = countDigits(text, i + 1);
        i += 1 + fractionDigits;
    }
    if (integerDigits + fractionDigits == 0) return prefix;

    // Where the first non-zero digit stands, for telling overflow from
    // underflow when the conversion reports the value out of range.
    long position = static_cast<long>(integerDigits) - 1;
    for (std::size_t k = 0; k < i; ++k) {
        if (text[k] == '.') continue;
        if (text[k] != '0') {
            prefix.allZero = false;
            break;
        }
        --position;
    }

    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        std::size_t exponentDigits = countDigits(text, j);
        if (exponentDigits > 0) {
            for (std::size_t k = j; k < j + exponentDigits; ++k) {
                exponent = std::min(exponent * 10 + (text[k] - '0'), 100000L);
            }
            if (negativeExponent) exponent = -exponent;
            i = j + exponentDigits;
        }
    }
    prefix.length = i;
    prefix.firstDigitExponent = position + exponent;
    return prefix;
}

}  // namespace

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

const char* parseShortDecimal(const char* p, const char* end, double& value) {
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // Past 15 digits `digits` may wrap; it is then never used.
    std::uint64_t digits = 0;
    const char* integerStart = p;
    for (; p != end && isDigitChar(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    std::size_t count = static_cast<std::size_t>(p - integerStart);
    std::size_t fraction = 0;
    if (p != end && *p == '.') {
        const char* fractionStart = ++p;
        for (; p != end && isDigitChar(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        fraction = static_cast<std::size_t>(p - fractionStart);
    }
    count += fraction;
    if (count == 0 || count > 15) return nullptr;
    if (p != end && (*p == 'e' || *p == 'E')) return nullptr;
    // Both the digits as an integer and the power of ten are exact doubles,
    // so one division gives the correctly rounded value (Clinger's fast path).
    double magnitude = static_cast<double>(digits) / kExactPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return p;
}

double parseDoubleText(std::string_view text) {
    double quick = 0.0;
    if (parseShortDecimal(text.data(), text.data() + text.size(), quick) != nullptr) return quick;
    bool negative = skipSpaceAndSign(text);
    DecimalPrefix prefix = scanDecimal(text);
    if (prefix.length == 0) return 0.0;

    double value = 0.0;
    const char* first = text.data();
    const char* last = first + prefix.length;
    // from_chars takes no sign and ignores the locale; on the scanned prefix
    // it converts exactly what atof would.
    std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        bool overflow = !prefix.allZero && prefix.firstDigitExponent >= 0;
        value = overflow ? std::numeric_limits<double>::max() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

float parseFloatText(std::string_view text) {
    double value = parseDoubleText(text);
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

std::int32_t parseIntText(std::string_view text) {
    bool negative = skipSpaceAndSign(text);
    // One past the 32-bit range is enough to know the value saturates.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (!isDigitChar(c)) break;
        magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------------------
// Writing numbers
// ---------------------------------------------------------------------------
//
// The usual values never get here: formatFixed<Decimals> in numbers.h writes
// them inline. What it leaves is a value that is not finite, or one whose
// count of 10^-decimals units does not fit 64 bits.

namespace {

// The exponent of a finite, non-zero magnitude written as an odd mantissa
// times a power of two.
int binaryExponent(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);  // the sign bit is clear
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;  // subnormal: no implicit bit
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    return exponent + std::countr_zero(mantissa);
}

// Adds one unit in the last place to the decimal text out[0, length),
// carrying to the left; may grow the text by one leading digit.
std::size_t incrementDecimalText(char* out, std::size_t length) {
    for (std::size_t i = length; i-- > 0;) {
        if (out[i] == '.') continue;
        if (out[i] != '9') {
            ++out[i];
            return length;
        }
        out[i] = '0';
    }
    std::memmove(out + 1, out, length);
    out[0] = '1';
    return length + 1;
}

// A finite, non-zero magnitude of any size. to_chars is correctly rounded
// but breaks ties to even; a tie exists exactly when the value has
// decimals + 1 binary fraction digits (its exact decimal expansion then ends
// in 5 at position decimals + 1), and then that expansion is rounded up in
// magnitude here.
std::size_t writeMagnitude(char* out, double magnitude, int decimals) {
    char* limit = out + kFixedTextCapacity - 1;
    const int exponent = binaryExponent(magnitude);
    if (exponent < 0 && -exponent == decimals + 1) {
        std::size_t length =
            static_cast<std::size_t>(std::to_chars(out, limit, magnitude, std::chars_format::fixed,
                                                   decimals + 1).ptr - out);
        assert(out[length - 1] == '5' && "a tie's exact expansion ends in 5");
        length -= (decimals == 0) ? 2 : 1;  // drop the 5 (and a bare '.')
        return incrementDecimalText(out, length);
    }
    return static_cast<std::size_t>(
        std::to_chars(out, limit, magnitude, std::chars_format::fixed, decimals).ptr - out);
}

}  // namespace

std::size_t numbers_detail::formatFixedGeneral(char* out, double value, int decimals) {
    assert(decimals >= 0 && decimals <= kMaxFixedDecimals && "decimals out of range");
    if (!std::isfinite(value) || value == 0.0) {
        // Zero's text, its sign kept; a value that is not finite has none.
        const double zero = std::isfinite(value) ? value : 0.0;
        return formatFixed(out, zero, decimals);
    }
    std::size_t length = 0;
    if (std::signbit(value)) out[length++] = '-';
    length += writeMagnitude(out + length, std::fabs(value), decimals);
    out[length] = '\0';
    return length;
}

std::size_t formatFixed(char* out, double value, int decimals) {
    static_assert(kMaxFixedDecimals == 9, "one case for each number of decimals");
    switch (decimals) {
    case 0: return formatFixed<0>(out, value);
    case 1: return formatFixed<1>(out, value);
    case 2: return formatFixed<2>(out, value);
    case 3: return formatFixed<3>(out, value);
    case 4: return formatFixed<4>(out, value);
    case 5: return formatFixed<5>(out, value);
    case 6: return formatFixed<6>(out, value);
    case 7: return formatFixed<7>(out, value);
    case 8: return formatFixed<8>(out, value);
    case 9: return formatFixed<9>(out, value);
    default:
        assert(false && "decimals out of range");
        return formatFixed<kMaxFixedDecimals>(out, value);
    }
}

std::string formatFixed(double value, int decimals) {
    char buffer[kFixedTextCapacity];
    return std::string(buffer, formatFixed(buffer, value, decimals));
}
