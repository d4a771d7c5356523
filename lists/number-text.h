// Numbers in list texts: written and read the same way in every flavour and
// whatever the process locale; '.' is always the decimal point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo::lists
{

// The most characters writeNumber writes: a sign, 39 digits, the point and
// four decimals.
inline constexpr size_t maxNumberChars = 48;

// Writes value widened to double, in fixed-point notation with four digits
// after the point, correctly rounded: '0.5000', '-1.2500', '12345.6777' (for
// 12345.678 as a float), '-0.0000' for small negative values. Infinities are
// 'inf' and '-inf', every not-a-number 'nan'. Writes ASCII characters from at
// on (room for maxNumberChars needed); returns the end of what it wrote.
char* writeNumber(char* at, float value) noexcept;

// Reads the number at the start of text as a C runtime reads a wide string in
// the "C" locale: ASCII white space skipped, an optional '+' or '-', then a
// decimal number ('.5', '5.', '2.5e-3'), 'inf', 'infinity' or 'nan' (any
// letter case, 'nan(chars)' too) or a hexadecimal number ('0x1.8p1'). Reading
// stops at the first code unit that cannot continue the number. Beyond the
// double range gives infinity with the number's sign, below it zero; no number
// at all gives 0.0. Throws std::bad_alloc only for numbers of more than a few
// hundred code units.
double readNumber(std::u16string_view text);

// A number of a list text read as a float item: value, toFloat(readNumber(text));
// asWritten, whether text is exactly what writeNumber writes for value (a
// list of such numbers is its own list rebuilt). asWritten may be false for
// some texts writeNumber writes: those of infinities, not-a-numbers and
// magnitudes of 10^11 and more (more digits than are read by hand).
struct ListNumber
{
    float value;
    bool asWritten;
};
ListNumber readListNumber(std::u16string_view text);

// value rounded to the nearest float; beyond the float range, infinity with
// its sign.
float toFloat(double value) noexcept;

}  // namespace velmo::lists
