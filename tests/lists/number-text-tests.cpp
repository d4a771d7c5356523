// Numbers in list texts, read and written the same way in both flavours and
// whatever decimal point the process locale has: one table, run in the "C"
// locale and in a comma locale.
#include "lists/number-text.h"
#include "tests/lists/append-number.h"
#include "tests/lists/comma-locale.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace
{
using velmo::lists_tests::appendNumber;
using velmo::lists::readNumber;
using velmo::lists::toFloat;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct ReadCase
{
    std::u16string text;
    double expected;  // NaN: any NaN with the sign of expected
};

const ReadCase readCases[] = {
    // Decimal numbers and where reading stops.
    {u"0.25 left", 0.25},
    {u"-1.25", -1.25},
    {u"+3", 3.0},
    {u".5", 0.5},
    {u"5.", 5.0},
    {u"00012", 12.0},
    {u"1,5", 1.0},
    {u"1 000", 1.0},
    {u"2.5e-3x", 0.0025},
    {u"1E+2", 100.0},
    {u"1e", 1.0},
    {u"1e+", 1.0},
    {u"7.5e-1 ", 0.75},
    {u"12345.678", 12345.678},
    {u"0.1000000000000000055511151231257827021181583404541015625", 0.1},
    // Leading white space, and no number at all.
    {u" \t\n\v\f\r7", 7.0},
    {u"", 0.0},
    {u"abc", 0.0},
    {u".", 0.0},
    {u"+", 0.0},
    {u"-", 0.0},
    {u"+-1", 0.0},
    {u"--1", 0.0},
    {u"- 1", 0.0},
    {u"e5", 0.0},
    {u"\u00A05", 0.0},   // no-break space is no white space here
    {u"\uFF15", 0.0},    // fullwidth digit five
    {u"5\uFF15", 5.0},
    {u"-0", -0.0},
    // Infinity and not-a-number, any letter case.
    {u"inf", inf},
    {u"-Infinity", -inf},
    {u"INFINITY", inf},
    {u"infinit", inf},
    {u"iNf5", inf},
    {u"nan", nan},
    {u"NaN", nan},
    {u"-nan", -nan},
    {u"nan(123)", nan},
    {u"in", 0.0},
    // Hexadecimal.
    {u"0x1p3", 8.0},
    {u"0X1.8P1", 3.0},
    {u"-0x10", -16.0},
    {u"0x.8", 0.5},
    {u"0x1P-1074", 4.9406564584124654e-324},
    {u"0x", 0.0},
    {u"0xg", 0.0},
    {u"0x-1", 0.0},
    {u"0xinf", 0.0},
    {u"0x.p1", 0.0},
    // Beyond the double range: infinity with the sign, or zero.
    {u"1e400", inf},
    {u"-1e400", -inf},
    {u"1e-400", 0.0},
    {u"-1e-400", -0.0},
    {u"0.0001e-320", 0.0},
    {u"1e99999999999999999999", inf},
    {u"0x1p2000", inf},
    {u"-0x1p2000", -inf},
    {u"0x1p-2000", 0.0},
    {u"1.7976931348623157e308", 1.7976931348623157e308},
    {u"1.8e308", inf},
    {u"4.9406564584124654e-324", 4.9406564584124654e-324},
    {u"1" + std::u16string(400, u'0'), inf},
    {u"0." + std::u16string(400, u'0') + u"1", 0.0},
};

struct WriteCase
{
    float value;
    std::u16string expected;
};

const WriteCase writeCases[] = {
    {0.5f, u"0.5000"},
    {3.0f, u"3.0000"},
    {-1.25f, u"-1.2500"},
    {0.00001f, u"0.0000"},
    {-0.00001f, u"-0.0000"},
    {0.0f, u"0.0000"},
    {-0.0f, u"-0.0000"},
    {12345.678f, u"12345.6777"},
    {0.12345f, u"0.1235"},      // 0.123450003... as a float
    {0.00005f, u"0.0000"},      // 4.99999987e-05 as a float: below the half
    {0.00015f, u"0.0002"},      // 1.50000007e-04 as a float: above the half
    {1e10f, u"10000000000.0000"},
    {std::numeric_limits<float>::max(), u"340282346638528859811704183484516925440.0000"},
    {std::numeric_limits<float>::infinity(), u"inf"},
    {-std::numeric_limits<float>::infinity(), u"-inf"},
    {std::numeric_limits<float>::quiet_NaN(), u"nan"},
    {-std::numeric_limits<float>::quiet_NaN(), u"nan"},
};

// The text for failure messages, between quotes.
std::string narrow(const std::u16string& text)
{
    std::string out = "'";
    for (const char16_t unit : text)
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    out += '\'';
    return out;
}

void expectSame(double actual, double expected)
{
    if (std::isnan(expected))
    {
        EXPECT_TRUE(std::isnan(actual)) << actual;
        EXPECT_EQ(std::signbit(actual), std::signbit(expected));
        return;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << actual;
}

void checkReadTable()
{
    for (const ReadCase& c : readCases)
    {
        SCOPED_TRACE(narrow(c.text));
        expectSame(readNumber(c.text), c.expected);
    }
}

void checkWriteTable()
{
    for (const WriteCase& c : writeCases)
    {
        std::u16string out = u"x";  // appended to, not replaced
        appendNumber(out, c.value);
        std::u16string expected = u"x";
        expected += c.expected;
        EXPECT_EQ(narrow(out), narrow(expected)) << c.value;
    }
}

TEST(NumberText, ReadsTheTableInTheCLocale)
{
    checkReadTable();
}

TEST(NumberText, WritesTheTableInTheCLocale)
{
    checkWriteTable();
}

TEST(NumberText, ReadsAndWritesTheTableInACommaLocale)
{
    velmo::test::CLocaleAtExit restore;
    const std::string locale = velmo::test::setCommaLocale();
    if (locale.empty())
        GTEST_SKIP() << "no locale with a comma as decimal point can be set on this system";
    SCOPED_TRACE("locale " + locale);
    checkReadTable();
    checkWriteTable();
}

// writeNumber works the digits out in integers for most floats: it must write
// what the standard fixed-point conversion of the float widened to double
// writes, for floats across the whole range (every 9973rd bit pattern), for
// the exact halves (odd multiples of 1/32, which round to even) and about the
// magnitudes where its way of working changes.
TEST(NumberText, WritesAsTheStandardFixedPointConversion)
{
    const auto check = [](float value) {
        std::array<char, velmo::lists::maxNumberChars> written;
        std::array<char, velmo::lists::maxNumberChars> expected;
        const char* const writtenEnd = velmo::lists::writeNumber(written.data(), value);
        const char* const expectedEnd =
            std::to_chars(expected.data(), expected.data() + expected.size(), static_cast<double>(value),
                          std::chars_format::fixed, 4)
                .ptr;
        ASSERT_EQ(std::string_view(written.data(), static_cast<size_t>(writtenEnd - written.data())),
                  std::string_view(expected.data(), static_cast<size_t>(expectedEnd - expected.data())))
            << std::hexfloat << value;
    };
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 9973)
    {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (!std::isnan(value))  // not-a-number is 'nan' whatever its sign, see the table
        {
            ASSERT_NO_FATAL_FAILURE(check(value));
        }
    }
    for (int k = -20000; k < 20000; ++k)
        ASSERT_NO_FATAL_FAILURE(check(static_cast<float>(2 * k + 1) / 32.0f));
    // Either side of 2^49 (the hand-over), of 2^-21 (from where on down the
    // digits are zero without rounding), of the smallest float and of 0.00005.
    for (const float edge : {0x1p49f, 0x1p-21f, 0x1p-149f, 0.00005f})
    {
        float below = edge;
        float above = edge;
        for (int step = 0; step < 64; ++step)
        {
            for (const float value : {below, above, -below, -above})
                ASSERT_NO_FATAL_FAILURE(check(value));
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, std::numeric_limits<float>::infinity());
        }
    }
}

// Plain decimals (digits and a point) of up to 15 digits are worked out by
// hand, longer ones and any with more after them by the standard conversion:
// both must read what std::from_chars reads, for digits of every length about
// the hand-over, the point at every place, and what may follow.
TEST(NumberText, ReadsDecimalsAsTheStandardConversion)
{
    uint64_t seed = 7;
    for (size_t length = 1; length <= 17; ++length)
    {
        for (int round = 0; round < 200; ++round)
        {
            std::string digits;
            for (size_t i = 0; i < length; ++i)
            {
                seed = seed * 6364136223846793005u + 1442695040888963407u;
                // Now and then leading zeros, and runs of nines that round up.
                digits.push_back(round % 7 == 0 && i < 3 ? '0' : round % 11 == 0 ? '9' : static_cast<char>('0' + (seed >> 33) % 10));
            }
            for (size_t point = 0; point <= length; ++point)
            {
                const std::string number = digits.substr(0, point) + "." + digits.substr(point);
                double expected = 0.0;
                std::from_chars(number.data(), number.data() + number.size(), expected);
                for (const std::string_view after : {"", ", 1", "e2", "x", ".5"})
                {
                    const std::string text = number + std::string(after);
                    double withAfter = expected;
                    if (after == "e2")
                        std::from_chars(text.data(), text.data() + text.size(), withAfter);
                    const std::u16string wide(text.begin(), text.end());
                    ASSERT_EQ(readNumber(wide), withAfter) << text;
                    ASSERT_EQ(readNumber(u"-" + wide), -withAfter) << text;
                }
            }
        }
    }
}

// A cut of a list of float items tells from readListNumber whether the list
// is its own list rebuilt: asWritten must hold for exactly the texts
// writeNumber writes for the value read (a false true would leave a list
// unrewritten), and the value must be readNumber's rounded to float.
TEST(NumberText, ListNumbersKnowWhetherTheyStandAsWritten)
{
    const auto written = [](float value) {
        std::u16string text;
        appendNumber(text, value);
        return text;
    };
    const auto check = [&](const std::u16string& text, bool asWritten) {
        const velmo::lists::ListNumber number = velmo::lists::readListNumber(text);
        const float expected = toFloat(readNumber(text));
        ASSERT_EQ(std::bit_cast<uint32_t>(number.value), std::bit_cast<uint32_t>(expected))
            << std::string(text.begin(), text.end());
        ASSERT_EQ(number.asWritten, asWritten) << std::string(text.begin(), text.end());
        if (number.asWritten)
        {
            ASSERT_EQ(written(number.value), text);
        }
    };
    const std::pair<std::u16string_view, bool> texts[] = {
        {u"1.5000", true},         {u"-1.2500", true},     {u"0.0000", true},        {u"-0.0000", true},
        {u"12345.6777", true},     {u"0.1000", true},      {u"5.0000", true},        {u"99999999999.0000", false},
        {u"1.5", false},           {u"1.50000", false},    {u"01.5000", false},      {u"+1.5000", false},
        {u" 1.5000", false},       {u"1.5000 ", false},    {u"1.5000x", false},      {u"12345.6780", false},
        {u"16777217.0000", false}, {u".5000", false},      {u"-.5000", false},       {u"00.5000", false},
        {u"1e2", false},           {u"nan", false},        {u"-inf", false},         {u"", false},
        {u"-", false},             {u"--1.0000", false},   {u"1.0000, 2.0000", false}};
    for (const auto& [text, asWritten] : texts)
        ASSERT_NO_FATAL_FAILURE(check(std::u16string(text), asWritten));
    // What writeNumber writes for floats across the range stands as written,
    // below 10^11 (from there on, and for infinities and not-a-numbers, a
    // list is rebuilt whatever it holds).
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 9973)
    {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (std::isfinite(value) && std::fabs(value) < 1e11f)
        {
            ASSERT_NO_FATAL_FAILURE(check(written(value), true));
        }
    }
}

TEST(NumberText, RoundsToTheNearestFloatAndOverflowsToInfinity)
{
    constexpr float floatMax = std::numeric_limits<float>::max();
    EXPECT_EQ(toFloat(0.1), 0.1f);
    EXPECT_EQ(toFloat(12345.678), 12345.678f);
    EXPECT_EQ(toFloat(3.4028235e38), floatMax);
    EXPECT_EQ(toFloat(0x1.fffffefffffffp127), floatMax);  // just below halfway to 2^128
    EXPECT_EQ(toFloat(0x1.ffffffp127), std::numeric_limits<float>::infinity());
    EXPECT_EQ(toFloat(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(toFloat(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(toFloat(1e-50), 0.0f);
    EXPECT_TRUE(std::signbit(toFloat(-1e-50)));
    EXPECT_TRUE(std::isnan(toFloat(nan)));
    EXPECT_TRUE(std::signbit(toFloat(-nan)));
}

}  // namespace
