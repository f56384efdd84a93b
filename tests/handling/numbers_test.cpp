#include "numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

struct DoubleCase {
    const char* text;
    double expected;
};

TEST(Numbers, parseDoubleTextReadsAsAtofDoes) {
    const DoubleCase cases[] = {
        {"1e3", 1000.0},       {"2.5x", 2.5},          {"abc", 0.0},         {"1,5", 1.0},
        {"", 0.0},             {"\n", 0.0},            {" \t\n\v\f\r7", 7.0}, {"+4.25", 4.25},
        {"-4.25", -4.25},      {"+-1", 0.0},           {"-+1", 0.0},         {".5", 0.5},
        {"5.", 5.0},           {".", 0.0},             {"-.5e1", -5.0},      {"1e", 1.0},
        {"1e+", 1.0},          {"1E-2", 0.01},         {"1e+2x", 100.0},     {"7\n", 7.0},
        {"0x10", 0.0},         {"0x1p3", 0.0},         {"inf", 0.0},         {"-infinity", 0.0},
        {"nan", 0.0},          {"NAN(1)", 0.0},        {"1.5.5", 1.5},       {"00012.50", 12.5},
        {"1e400", DBL_MAX},    {"-1e400", -DBL_MAX},   {"1e-400", 0.0},      {"0e999999", 0.0},
        {"0.000001e999999999", DBL_MAX},               {"123456789012345678901234567890", 1.2345678901234568e29},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        // Exponents that keep the power of ten exact, and those just beyond.
        {"3.154e-01", 0.3154},  {"2.5E+3", 2500.0},     {"1e15", 1e15},       {"7e-16", 7e-16},
        {"123456789012345e15", 123456789012345e15},      {"1e0005", 1e5},      {"-12.5e-2x", -0.125},
    };
    for (const DoubleCase& c : cases) {
        EXPECT_EQ(parseDoubleText(c.text), c.expected) << "text: '" << c.text << "'";
    }
    EXPECT_TRUE(std::signbit(parseDoubleText("-0")));
    EXPECT_TRUE(std::signbit(parseDoubleText("-1e-400")));
    EXPECT_TRUE(std::signbit(parseDoubleText("-0e5")));
}

struct FloatCase {
    const char* text;
    float expected;
};

TEST(Numbers, parseFloatTextRoundsThroughDoubleAndSaturates) {
    const FloatCase cases[] = {
        {"0.1", 0.1f},
        {"1000.5", 1000.5f},
        {"3.4028235e38", FLT_MAX},
        // Above the largest float but nearer to it than to the next power.
        {"3.40282356e38", FLT_MAX},
        {"1e39", FLT_MAX},
        {"-1e39", -FLT_MAX},
        {"1e400", FLT_MAX},
        {"-1e400", -FLT_MAX},
        {"1e-50", 0.0f},
        // Decimal to double, then double to float: a double rounding, as
        // atof followed by a conversion gives (the direct nearest float
        // would be 1.00000012).
        {"1.000000059604644775390625000001", 1.0f},
    };
    for (const FloatCase& c : cases) {
        float value = parseFloatText(c.text);
        EXPECT_EQ(value, c.expected) << "text: '" << c.text << "'";
        EXPECT_TRUE(std::isfinite(value)) << c.text;
    }
}

struct IntCase {
    const char* text;
    std::int32_t expected;
};

TEST(Numbers, parseIntTextReadsAsAtoiAndSaturates) {
    const IntCase cases[] = {
        {"3.9", 3},
        {"-2", -2},
        {"abc", 0},
        {"", 0},
        {"\n", 0},
        {" \t+5", 5},
        {"-0", 0},
        {"+-5", 0},
        {"12abc", 12},
        {"1e3", 1},
        {"0x1F", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999", 2147483647},
        {"-99999999999999999999999999", INT32_MIN},
        {"0000000000000000000000042", 42},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(parseIntText(c.text), c.expected) << "text: '" << c.text << "'";
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

struct FixedCase {
    double value;
    int decimals;
    const char* expected;
};

TEST(Numbers, formatFixedRoundsExactHalvesAwayFromZero) {
    const FixedCase cases[] = {
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {2.25, 1, "2.3"},
        {0.0625, 3, "0.063"},
        {-0.001, 2, "-0.00"},
        {2.675, 2, "2.67"},  // the double lies below the half
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {9.5, 0, "10"},
        {99.95, 1, "100.0"},  // just above the half as a double: carries
        {99.75, 1, "99.8"},
        {999.9995, 3, "1000.000"},
        {0.03125, 4, "0.0313"},
        {0.015625, 5, "0.01563"},
        {1500.25f, 1, "1500.3"},
        {0.1f, 2, "0.10"},
        {0.005f, 2, "0.00"},   // 0.004999999888 as a float
        {0.0005f, 3, "0.001"}, // 0.0005000000237 as a float
        {0.0, 2, "0.00"},
        {-0.0, 2, "-0.00"},
        {0.0, 0, "0"},
        {123.456, 3, "123.456"},
        {1e15, 2, "1000000000000000.00"},
        {-1e-20, 1, "-0.0"},
        {4.9406564584124654e-324, 9, "0.000000000"},
        {std::ldexp(1.0, 63), 0, "9223372036854775808"},
        {std::ldexp(1.0, 64) + 4096.0, 1, "18446744073709555712.0"},
        {1.25e-10, 9, "0.000000000"},
        {5e-10, 9, "0.000000001"},  // just above a half as a double
        {std::numeric_limits<double>::infinity(), 2, "0.00"},
        {-std::numeric_limits<double>::infinity(), 1, "0.0"},
        {std::nan(""), 3, "0.000"},
        // A tie whose scaled value does not fit 64 bits takes the general path.
        {(std::ldexp(1.0, 53) - 1) / 1024.0, 9, "8796093022207.999023438"},
        {-(std::ldexp(1.0, 53) - 3) / 64.0, 5, "-140737488355327.95313"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.expected)
            << "value " << c.value << " with " << c.decimals << " decimals";
    }
}

TEST(Numbers, formatFixedWritesTheLargestDoubleInFull) {
    char buffer[kFixedTextCapacity];
    std::size_t length = formatFixed(buffer, -DBL_MAX, kMaxFixedDecimals);
    ASSERT_EQ(length, kFixedTextCapacity - 1);
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_EQ(std::string(buffer, 6), "-17976");
    EXPECT_EQ(std::string(buffer + length - 10, 10), ".000000000");
}

TEST(Numbers, formatIntWritesPlainDecimal) {
    char buffer[12];
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"}, {-5, "-5"}, {100000, "100000"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& [value, expected] : cases) {
        std::size_t length = formatInt(buffer, value);
        EXPECT_EQ(std::string(buffer, length), expected);
        EXPECT_EQ(buffer[length], '\0');
    }
}

// An independent reference: the exact decimal expansion of the double in
// base-10^9 limbs, rounded by looking at the first dropped digit (a half or
// more, exact or not, rounds up in magnitude).
std::string referenceFixed(double value, int decimals) {
    bool negative = std::signbit(value);
    double magnitude = std::fabs(value);
    int exponent = 0;
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(magnitude, &exponent), 53));
    exponent -= 53;
    // Big integer, least significant limb first.
    std::vector<std::uint64_t> limbs = {mantissa % 1000000000, mantissa / 1000000000 % 1000000000,
                                        mantissa / 1000000000000000000};
    auto multiply = [&limbs](std::uint64_t factor) {
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : limbs) {
            std::uint64_t product = limb * factor + carry;
            limb = product % 1000000000;
            carry = product / 1000000000;
        }
        while (carry != 0) {
            limbs.push_back(carry % 1000000000);
            carry /= 1000000000;
        }
    };
    int fractionDigits = 0;
    for (; exponent > 0; --exponent) multiply(2);
    for (; exponent < 0; ++exponent) {
        multiply(5);  // m / 2 = m * 5 / 10
        ++fractionDigits;
    }
    std::string digits;
    for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
        char part[16];
        std::snprintf(part, sizeof part, "%09llu", static_cast<unsigned long long>(*limb));
        digits += part;
    }
    // At least one integer digit and decimals + 1 fraction digits.
    if (static_cast<int>(digits.size()) < fractionDigits + 1) {
        digits.insert(0, static_cast<std::size_t>(fractionDigits + 1) - digits.size(), '0');
    }
    if (fractionDigits < decimals + 1) digits.append(static_cast<std::size_t>(decimals + 1 - fractionDigits), '0');
    fractionDigits = std::max(fractionDigits, decimals + 1);
    std::size_t integerLength = digits.size() - static_cast<std::size_t>(fractionDigits);
    std::string kept = digits.substr(0, integerLength + static_cast<std::size_t>(decimals));
    bool roundUp = digits[kept.size()] >= '5';
    if (roundUp) {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) {
            kept.insert(0, 1, '1');
            ++integerLength;
        } else {
            ++kept[i - 1];
        }
    }
    std::size_t firstNonZero = kept.find_first_not_of('0');
    std::size_t strip = std::min(firstNonZero == std::string::npos ? kept.size() : firstNonZero, integerLength - 1);
    std::string integerPart = kept.substr(strip, integerLength - strip);
    std::string text = (negative ? "-" : "") + integerPart;
    if (decimals > 0) text += "." + kept.substr(integerLength);
    return text;
}

TEST(Numbers, referenceItselfAgreesWithTheTable) {
    EXPECT_EQ(referenceFixed(0.125, 2), "0.13");
    EXPECT_EQ(referenceFixed(-0.001, 2), "-0.00");
    EXPECT_EQ(referenceFixed(2.675, 2), "2.67");
    EXPECT_EQ(referenceFixed(9.5, 0), "10");
    EXPECT_EQ(referenceFixed(123.456, 3), "123.456");
}

// Floats of every size the file plausibly holds and beyond, each with every
// precision; ties forced by choosing values with decimals + 1 binary
// fraction digits.
TEST(Numbers, formatFixedMatchesAnExactReferenceOnASweep) {
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::uint32_t> floatBits(0, 0xFFFFFFFFu);
    int checked = 0;
    while (checked < 40000) {
        std::uint32_t bits = floatBits(random);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f) || std::fabs(f) > 1e12f || (f != 0 && std::fabs(f) < 1e-12f)) continue;
        int decimals = checked % (kMaxFixedDecimals + 1);
        ASSERT_EQ(formatFixed(f, decimals), referenceFixed(f, decimals)) << "float bits " << bits;
        ++checked;
    }
    std::uniform_int_distribution<std::uint64_t> mantissas(1, (std::uint64_t{1} << 53) - 1);
    for (int i = 0; i < 20000; ++i) {
        int decimals = i % (kMaxFixedDecimals + 1);
        double tie = std::ldexp(static_cast<double>(mantissas(random) | 1), -(decimals + 1));
        if (i % 2 != 0) tie = -tie;
        ASSERT_EQ(formatFixed(tie, decimals), referenceFixed(tie, decimals)) << "tie " << tie;
    }
}

// Doubles at the edges of the fast path: mantissas of every width (a
// float's, a full double's) times powers of two from far below one unit to
// far beyond 2^64 units, and counts of units at the powers of ten and at
// 2^32 where the integer part changes length or width. Each with every
// precision, through the form with the decimals known while compiling too.
template <int Decimals>
void expectConstantDecimalsFormMatches(double value) {
    char buffer[kFixedTextCapacity];
    std::size_t length = formatFixed<Decimals>(buffer, value);
    ASSERT_EQ(std::string(buffer, length), referenceFixed(value, Decimals)) << "value " << value;
    ASSERT_EQ(buffer[length], '\0');
}

template <int... Decimals>
void expectEveryPrecisionMatches(double value, std::integer_sequence<int, Decimals...>) {
    (expectConstantDecimalsFormMatches<Decimals>(value), ...);
    for (int decimals = 0; decimals <= kMaxFixedDecimals; ++decimals) {
        ASSERT_EQ(formatFixed(value, decimals), referenceFixed(value, decimals)) << "value " << value;
    }
}

TEST(Numbers, formatFixedMatchesTheReferenceAtTheEdgesOfItsFastPath) {
    std::vector<double> values;
    const std::uint64_t mantissas[] = {1, 3, 5, 0xFFFFFF, 0xAAAAAB, (std::uint64_t{1} << 52) + 1,
                                       (std::uint64_t{1} << 53) - 1, 0x1234567890ABCDull};
    for (std::uint64_t mantissa : mantissas) {
        for (int exponent = -130; exponent <= 80; ++exponent) {
            values.push_back(std::ldexp(static_cast<double>(mantissa), exponent));
        }
    }
    for (double power = 1; power <= 1e19; power *= 10) {
        values.insert(values.end(), {power, std::nextafter(power, 0.0), power - 0.5, power - 0.005, power + 0.5});
    }
    values.insert(values.end(), {4294967295.0, 4294967295.5, 4294967296.0, 42949672.955, 42949672.965,
                                 std::ldexp(1.0, 64) - 2048.0, 1844674407370955.0, 18446744073709550.0});
    for (double value : values) {
        expectEveryPrecisionMatches(value, std::make_integer_sequence<int, kMaxFixedDecimals + 1>());
        expectEveryPrecisionMatches(-value, std::make_integer_sequence<int, kMaxFixedDecimals + 1>());
    }
}

#ifdef __GLIBC__
// The C library on this system rounds exactly but breaks ties to even; away
// from ties the two must agree digit for digit, including very large values.
TEST(Numbers, formatFixedMatchesPrintfAwayFromTies) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::uint64_t> doubleBits;
    std::uniform_real_distribution<double> moderate(-1e6, 1e6);
    int checked = 0;
    while (checked < 40000) {
        // Half of them anywhere in the double range, half of a size the
        // file holds.
        double value = moderate(random);
        if (checked % 2 == 0) {
            std::uint64_t bits = doubleBits(random);
            std::memcpy(&value, &bits, sizeof value);
        }
        if (!std::isfinite(value)) continue;
        int decimals = checked % (kMaxFixedDecimals + 1);
        // A tie has exactly decimals + 1 binary fraction digits.
        double scaledUp = std::ldexp(value, decimals + 1);
        double scaled = std::ldexp(value, decimals);
        if (scaledUp == std::trunc(scaledUp) && scaled != std::trunc(scaled)) continue;
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
        ASSERT_EQ(formatFixed(value, decimals), expected) << "value " << value;
        ++checked;
    }
}
#endif

}  // namespace
