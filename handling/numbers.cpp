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

double parseDoubleText(std::string_view text, std::size_t* used) {
    std::size_t ignored = 0;
    if (used == nullptr) used = &ignored;
    double quick = 0.0;
    if (const char* end = parseShortDecimal(text.data(), text.data() + text.size(), quick)) {
        *used = static_cast<std::size_t>(end - text.data());
        return quick;
    }
    const std::size_t size = text.size();
    bool negative = skipSpaceAndSign(text);
    DecimalPrefix prefix = scanDecimal(text);
    *used = prefix.length == 0 ? 0 : size - text.size() + prefix.length;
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

float parseFloatText(std::string_view text, std::size_t* used) {
    double value = parseDoubleText(text, used);
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

std::int32_t parseIntText(std::string_view text, std::size_t* used) {
    const std::size_t size = text.size();
    bool negative = skipSpaceAndSign(text);
    // One past the 32-bit range is enough to know the value saturates.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (!isDigitChar(c)) break;
        magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
        ++digits;
    }
    if (used != nullptr) *used = digits == 0 ? 0 : size - text.size() + digits;
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

bool readsWhole(std::string_view text, std::size_t used, NumberKind kind) {
    if (used == 0) return false;
    std::string_view rest = text.substr(used);
    if (kind == NumberKind::Int && !rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        while (!rest.empty() && rest.front() == '0') rest.remove_prefix(1);
    }
    return std::all_of(rest.begin(), rest.end(), isSpaceChar);
}

// ---------------------------------------------------------------------------
// Writing numbers
// ---------------------------------------------------------------------------
//
// formatFixed<Decimals> writes the usual values: finite, their count of
// 10^-Decimals units fitting 32 bits. With the decimals a constant, its
// divisions by powers of ten compile to multiplications. What it leaves, a
// value that is not finite or too large, takes formatFixedGeneral.

namespace {

// 10^0 to 10^9, all that 32 bits hold.
constexpr std::array<std::uint32_t, 10> kPowersOfTen = [] {
    std::array<std::uint32_t, 10> powers{};
    std::uint32_t power = 1;
    for (std::uint32_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

constexpr std::array<std::uint64_t, kMaxFixedDecimals + 1> kPowersOfFive = [] {
    std::array<std::uint64_t, kMaxFixedDecimals + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

// "00" to "99", two characters each: digits are written two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// `value` (below 100) as two digits.
void writeTwoDigits(char* out, std::uint32_t value) {
    std::memcpy(out, &kDigitPairs[2 * value], 2);
}

// Exactly `Count` digits of `value` (below 10^Count), leading zeros kept.
template <int Count>
void writeDigits(char* out, std::uint32_t value) {
    if constexpr (Count >= 2) {
        writeDigits<Count - 2>(out, value / 100);
        writeTwoDigits(out + Count - 2, value % 100);
    } else if constexpr (Count == 1) {
        *out = static_cast<char>('0' + value);
    }
}

// writeUnsigned of a value of three digits or more.
char* writeLongUnsigned(char* out, std::uint32_t value) {
    std::size_t length = 3;
    while (length < kPowersOfTen.size() && value >= kPowersOfTen[length]) ++length;
    char* end = out + length;
    char* at = end;
    while (value >= 100) {
        at -= 2;
        writeTwoDigits(at, value % 100);
        value /= 100;
    }
    if (value >= 10) {
        writeTwoDigits(at - 2, value);
    } else {
        at[-1] = static_cast<char>('0' + value);
    }
    return end;
}

// The decimal digits of `value`, no leading zeros; returns their end.
char* writeUnsigned(char* out, std::uint32_t value) {
    // Most integer parts in a file have one or two digits: these cases are
    // small enough to be inlined where they are needed.
    if (value < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    if (value < 100) {
        writeTwoDigits(out, value);
        return out + 2;
    }
    return writeLongUnsigned(out, value);
}

// A count of 10^-Decimals units as text: the integer part, '.', the
// decimals. Returns the end.
template <int Decimals>
char* writeScaled(char* out, std::uint32_t scaled) {
    constexpr std::uint32_t kUnit = kPowersOfTen[Decimals];
    char* at = writeUnsigned(out, scaled / kUnit);
    if constexpr (Decimals > 0) {
        *at++ = '.';
        writeDigits<Decimals>(at, scaled % kUnit);
        at += Decimals;
    }
    return at;
}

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

// Any value: one that is not finite writes zero's text.
std::size_t formatFixedGeneral(char* out, double value, int decimals) {
    if (!std::isfinite(value) || value == 0.0) {
        const double zero = std::isfinite(value) ? value : 0.0;  // a zero keeps its sign
        return formatFixed(out, zero, decimals);
    }
    std::size_t length = 0;
    if (std::signbit(value)) out[length++] = '-';
    length += writeMagnitude(out + length, std::fabs(value), decimals);
    out[length] = '\0';
    return length;
}

}  // namespace

template <int Decimals>
std::size_t formatFixed(char* out, double value) {
    static_assert(Decimals >= 0 && Decimals <= kMaxFixedDecimals, "decimals out of range");
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return formatFixedGeneral(out, value, Decimals);  // not finite

    // The magnitude rounded to Decimals decimals, half away from zero, as a
    // count of 10^-Decimals units. Exact: magnitude * 10^Decimals is
    // mantissa * 5^Decimals / 2^shift. Zero and subnormals round to 0. A
    // count beyond 32 bits (42949672.96 and more with 2 decimals) is left
    // to the general path: 32-bit division by a constant is the cheapest.
    constexpr std::uint64_t kLargestCount = std::numeric_limits<std::uint32_t>::max();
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
            // A whole number of units: nothing to round, only to scale up.
            if (-shift >= 32 || product > (kLargestCount >> -shift))
                return formatFixedGeneral(out, value, Decimals);
            scaled = product << -shift;
        }
    }
    if (scaled > kLargestCount) [[unlikely]] return formatFixedGeneral(out, value, Decimals);

    char* at = out;
    if ((bits >> 63) != 0) *at++ = '-';
    at = writeScaled<Decimals>(at, static_cast<std::uint32_t>(scaled));
    *at = '\0';
    return static_cast<std::size_t>(at - out);
}

template std::size_t formatFixed<0>(char*, double);
template std::size_t formatFixed<1>(char*, double);
template std::size_t formatFixed<2>(char*, double);
template std::size_t formatFixed<3>(char*, double);
template std::size_t formatFixed<4>(char*, double);
template std::size_t formatFixed<5>(char*, double);
template std::size_t formatFixed<6>(char*, double);
template std::size_t formatFixed<7>(char*, double);
template std::size_t formatFixed<8>(char*, double);
template std::size_t formatFixed<9>(char*, double);
static_assert(kMaxFixedDecimals == 9, "one formatFixed<Decimals> for each number of decimals");

std::size_t formatFixed(char* out, double value, int decimals) {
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

std::size_t formatInt(char* out, std::int32_t value) {
    char* at = out;
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *at++ = '-';
        magnitude = 0u - magnitude;
    }
    at = writeUnsigned(at, magnitude);
    *at = '\0';
    return static_cast<std::size_t>(at - out);
}
