#include "lists/number-text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

namespace velmo::lists
{
namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();

bool isAsciiSpace(char16_t unit)
{
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Code units that may stand in a number: digits, letters (exponents, hex
// digits, inf / nan), '.', signs after an exponent letter, and the
// parentheses and '_' of 'nan(chars)'.
bool mayContinueNumber(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')
           || unit == u'.' || unit == u'+' || unit == u'-' || unit == u'(' || unit == u')' || unit == u'_';
}

// Adds the exponent digits after an 'e' or 'p' to scale, saturating far beyond
// any double.
int64_t withExponent(int64_t scale, std::string_view exponent)
{
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
    {
        negative = exponent[0] == '-';
        exponent.remove_prefix(1);
    }
    int64_t value = 0;
    for (const char c : exponent)
    {
        if (!isDigit(c))
            break;
        value = std::min<int64_t>(value * 10 + (c - '0'), 1'000'000'000);
    }
    return scale + (negative ? -value : value);
}

// For a number that from_chars found out of range: whether it is too large
// (rather than too small). The position of its first significant digit,
// counted in digits of its base and scaled by the exponent, is positive for
// the large ones. digitBits is 1 for decimal (powers of ten), 4 for hex
// (exponent in powers of two).
bool isTooLarge(std::string_view number, char exponentLetter, int64_t digitBits)
{
    const size_t exponentAt = number.find_first_of(exponentLetter == 'e' ? "eE" : "pP");
    const std::string_view mantissa = number.substr(0, exponentAt);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t firstSignificant = mantissa.find_first_not_of("0.");
    if (firstSignificant == std::string_view::npos)
        return false;
    int64_t scale = firstSignificant < point ? static_cast<int64_t>(point - firstSignificant)
                                             : -static_cast<int64_t>(firstSignificant - point - 1);
    scale *= digitBits;
    if (exponentAt != std::string_view::npos)
        scale = withExponent(scale, number.substr(exponentAt + 1));
    return scale > 0;
}

// The magnitude of the unsigned number (it has no sign of its own) at the
// start of text; nothing when no number starts there.
std::optional<double> readMagnitude(std::string_view text)
{
    const char* const end = text.data() + text.size();
    double value = 0.0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        const std::string_view hex = text.substr(2);
        const bool hexFollows =
            !hex.empty() && (isHexDigit(hex[0]) || (hex[0] == '.' && hex.size() > 1 && isHexDigit(hex[1])));
        if (!hexFollows)
            return 0.0;  // the number is the '0' before the 'x'
        const auto [stop, error] = std::from_chars(hex.data(), end, value, std::chars_format::hex);
        if (error == std::errc::result_out_of_range)
            return isTooLarge(std::string_view(hex.data(), static_cast<size_t>(stop - hex.data())), 'p', 4) ? infinity
                                                                                                            : 0.0;
        return error == std::errc{} ? value : 0.0;
    }
    if (text.empty() || text[0] == '+' || text[0] == '-')
        return std::nullopt;  // a second sign; from_chars would take it
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
        return isTooLarge(std::string_view(text.data(), static_cast<size_t>(stop - text.data())), 'e', 1) ? infinity
                                                                                                          : 0.0;
    if (error != std::errc{})
        return std::nullopt;
    return value;
}
// The most digits a plain decimal is read from by hand: their integer is below
// 2^53, a double holds it exactly.
constexpr size_t plainDigitsAtMost = 15;
constexpr double powersOfTen[plainDigitsAtMost + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The magnitude of a plain decimal at the start of text, as the lists write
// them: digits with a point among or after them ('12.5000', '3', '.5', '5.')
// and nothing after them that could continue a number; nothing for any other
// text, or for more than plainDigitsAtMost digits. Its digits as one integer
// and the power of ten below them are both exact doubles, so that their
// quotient is the correctly rounded value, as from_chars gives it.
std::optional<double> readPlainDecimal(std::u16string_view text) noexcept
{
    const size_t size = text.size();
    // The digits' integer; past plainDigitsAtMost digits it is not used.
    uint64_t digits = 0;
    size_t i = 0;
    for (; i < size && text[i] >= u'0' && text[i] <= u'9'; ++i)
        digits = digits * 10 + static_cast<uint64_t>(text[i] - u'0');
    size_t count = i;
    size_t decimals = 0;
    if (i < size && text[i] == u'.')
    {
        for (++i; i < size && text[i] >= u'0' && text[i] <= u'9'; ++i, ++decimals)
            digits = digits * 10 + static_cast<uint64_t>(text[i] - u'0');
        count += decimals;
    }
    if (count == 0 || count > plainDigitsAtMost || (i < size && mayContinueNumber(text[i])))
        return std::nullopt;
    return static_cast<double>(digits) / powersOfTen[decimals];
}

// The decimals writeNumber writes after the point, and the most digits before
// it that a number it writes may have and still be read by hand.
constexpr size_t writtenDecimals = 4;
constexpr size_t writtenIntegerDigitsAtMost = plainDigitsAtMost - writtenDecimals;

// |value| * 10^4 rounded to the nearest integer (an exact half to even, as
// the standard conversion rounds): every digit writeNumber writes for value.
// value is m * 2^e (m below 2^24), so value * 10^4 is m * 625 * 2^(e + 4),
// m * 625 below 2^34: an integer, or one shifted right, exactly. Nothing for
// infinities, not-a-numbers and magnitudes of 2^49 and more (where the
// shifted product would pass 64 bits).
std::optional<uint64_t> tenThousandths(float value) noexcept
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t biased = (bits >> 23) & 0xffu;
    const uint64_t mantissa = biased == 0 ? (bits & 0x7fffffu) : ((bits & 0x7fffffu) | 0x800000u);
    const int shift = (biased == 0 ? -149 : static_cast<int>(biased) - 150) + 4;
    if (biased == 0xffu || shift > 29)
        return std::nullopt;
    const uint64_t product = mantissa * 625;
    if (shift >= 0)
        return product << shift;
    if (shift <= -40)
        return 0;  // shifted right by 40 bits or more, the product is below a half
    const int right = -shift;
    uint64_t scaled = product >> right;
    const uint64_t rest = product & ((uint64_t{1} << right) - 1);
    const uint64_t half = uint64_t{1} << (right - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0))
        ++scaled;
    return scaled;
}
}  // namespace

char* writeNumber(char* at, float value) noexcept
{
    if (std::isnan(value))
        return std::copy_n("nan", 3, at);
    const std::optional<uint64_t> scaled = tenThousandths(value);
    if (!scaled)
        return std::to_chars(at, at + maxNumberChars, static_cast<double>(value), std::chars_format::fixed, 4).ptr;
    if (std::signbit(value))
        *at++ = '-';
    at = std::to_chars(at, at + maxNumberChars, *scaled / 10000).ptr;
    const auto decimals = static_cast<unsigned>(*scaled % 10000);
    at[0] = '.';
    at[1] = static_cast<char>('0' + decimals / 1000);
    at[2] = static_cast<char>('0' + decimals / 100 % 10);
    at[3] = static_cast<char>('0' + decimals / 10 % 10);
    at[4] = static_cast<char>('0' + decimals % 10);
    return at + 5;
}

double readNumber(std::u16string_view text)
{
    size_t start = 0;
    while (start < text.size() && isAsciiSpace(text[start]))
        ++start;
    bool negative = false;
    if (start < text.size() && (text[start] == u'+' || text[start] == u'-'))
    {
        negative = text[start] == u'-';
        ++start;
    }
    if (const std::optional<double> plain = readPlainDecimal(text.substr(start)))
        return negative ? -*plain : *plain;
    size_t end = start;
    while (end < text.size() && mayContinueNumber(text[end]))
        ++end;
    if (end == start)
        return 0.0;

    // The candidate code units are ASCII: narrowed, they go to from_chars.
    const size_t length = end - start;
    std::array<char, 128> shortBuffer;
    std::string longBuffer;
    char* narrow = shortBuffer.data();
    if (length > shortBuffer.size())
    {
        longBuffer.resize(length);
        narrow = longBuffer.data();
    }
    std::transform(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(end),
                   narrow, [](char16_t unit) { return static_cast<char>(unit); });

    const std::optional<double> magnitude = readMagnitude(std::string_view(narrow, length));
    if (!magnitude)
        return 0.0;
    return negative ? -*magnitude : *magnitude;
}

ListNumber readListNumber(std::u16string_view text)
{
    // What writeNumber writes for a finite value below 10^11: an optional
    // '-', the integer part (no leading zero), the point and four decimals,
    // its digits those of the value's ten-thousandths. A text of that form
    // is read here as readNumber reads it, as a plain decimal; any other is
    // read by readNumber and is not as written.
    const size_t size = text.size();
    const size_t start = size > 0 && text[0] == u'-' ? 1 : 0;
    if (size >= start + 1 + 1 + writtenDecimals)
    {
        const size_t point = size - 1 - writtenDecimals;
        const size_t integerDigits = point - start;
        if (text[point] == u'.' && integerDigits <= writtenIntegerDigitsAtMost
            && (integerDigits == 1 || text[start] != u'0'))
        {
            uint64_t digits = 0;
            bool allDigits = true;
            const auto take = [&](char16_t unit) {
                const unsigned digit = static_cast<unsigned>(unit) - u'0';  // wraps below '0'
                allDigits = allDigits && digit <= 9;
                digits = digits * 10 + digit;
            };
            for (size_t i = start; i < point; ++i)
                take(text[i]);
            for (size_t i = point + 1; i < size; ++i)
                take(text[i]);
            if (allDigits)
            {
                // Below 10^11 whatever the digits: no float range to mind.
                const double magnitude = static_cast<double>(digits) / powersOfTen[writtenDecimals];
                const auto value = static_cast<float>(start == 1 ? -magnitude : magnitude);
                return {value, tenThousandths(value) == digits};
            }
        }
    }
    return {toFloat(readNumber(text)), false};
}

float toFloat(double value) noexcept
{
    // Halfway between the largest float and 2^128: from there on the nearest
    // float is infinity (the tie goes to the even side, 2^128).
    constexpr double overflowFrom = 0x1.ffffffp127;
    if (std::isnan(value))
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return std::signbit(value) ? -nan : nan;
    }
    if (value >= overflowFrom)
        return std::numeric_limits<float>::infinity();
    if (value <= -overflowFrom)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace velmo::lists
