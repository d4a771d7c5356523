// The number reading of Animations to List: any text reads without fault, and
// a plain decimal, infinity or not-a-number reads exactly as the standard
// library's from_chars reads it (both round correctly), beyond the double
// range as strtod does; the list's own number form reads back within its
// rounding, and a cut's reading knows it for exactly what it is.
#include "fuzz/fuzz-checks.h"
#include "lists/number-text.h"
#include "tests/lists/append-number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using velmo::fuzz::isSpace;
using velmo::fuzz::require;
// What from_chars reads from text (ASCII only; white space and a sign first);
// false when the text is hexadecimal or not plain ASCII up to where reading stops.
bool referenceRead(std::u16string_view text, double& value)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::string ascii;
    for (; i < text.size() && text[i] < 0x80; ++i)
        ascii.push_back(static_cast<char>(text[i]));
    if (i < text.size() && ascii.empty())
        ascii.push_back('#');  // a non-ASCII unit stops the number at once
    if (ascii.size() >= 2 && ascii[0] == '0' && (ascii[1] == 'x' || ascii[1] == 'X'))
        return false;
    if (!ascii.empty() && (ascii[0] == '+' || ascii[0] == '-'))
    {
        value = 0;  // a second sign: no number
        return true;
    }
    double parsed = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (end == ascii.data())
    {
        value = 0;
        return true;
    }
    if (i < text.size() && end == ascii.data() + ascii.size())
        return false;  // the number ran up to a non-ASCII unit: no reference
    if (error == std::errc::result_out_of_range)
    {
        // from_chars leaves the value; the C runtime's strtod (in the "C"
        // locale here) gives infinity or zero, or a denormal.
        parsed = std::strtod(std::string(ascii.data(), static_cast<size_t>(end - ascii.data())).c_str(), nullptr);
    }
    value = negative ? -parsed : parsed;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::u16string text;
    if (data[0] % 4 == 0)
    {
        text.resize((size - 1) / 2);
        if (!text.empty())
            std::memcpy(text.data(), data + 1, text.size() * 2);
    }
    else
    {
        for (size_t i = 1; i < size; ++i)
            text.push_back(static_cast<char16_t>(data[i]));
    }

    const double read = velmo::lists::readNumber(text);
    double expected = 0;
    if (referenceRead(text, expected))
    {
        if (std::isnan(expected))
            require(std::isnan(read));
        else if (expected == 0 || std::fabs(expected) < 1e-300)
            require(read == 0 || std::fabs(read) < 1e-300);  // underflow: zero or a denormal
        else
            require(read == expected);
    }
    const float asFloat = velmo::lists::toFloat(read);
    if (std::isfinite(read) && std::fabs(read) > 3.5e38)
        require(std::isinf(asFloat));

    // A list's cut reads the same float, and takes the text as written only
    // when it is exactly the float written.
    const velmo::lists::ListNumber listNumber = velmo::lists::readListNumber(text);
    require(std::isnan(asFloat) ? std::isnan(listNumber.value) : std::memcmp(&listNumber.value, &asFloat, 4) == 0);
    if (listNumber.asWritten)
    {
        std::u16string written;
        velmo::lists_tests::appendNumber(written, listNumber.value);
        require(written == text);
    }

    // The list's own form of a float reads back within half a unit of its
    // fourth decimal.
    if (size >= 5)
    {
        float value;
        std::memcpy(&value, data + 1, 4);
        std::u16string written;
        velmo::lists_tests::appendNumber(written, value);
        const double back = velmo::lists::readNumber(written);
        if (std::isfinite(value) && std::fabs(value) < 1e11f)
            require(velmo::lists::readListNumber(written).asWritten);
        if (std::isnan(value))
            require(std::isnan(back));
        else if (std::isinf(value))
            require(back == static_cast<double>(value));
        else
            require(std::fabs(back - static_cast<double>(value)) <= 0.00005 + std::fabs(static_cast<double>(value)) * 1e-15);
    }
    return 0;
}
