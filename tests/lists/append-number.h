// A number appended to a wide text, as the list modules write it into a list:
// writeNumber's characters widened. For tests and the fuzz target.
#pragma once

#include "lists/number-text.h"

#include <array>
#include <string>

namespace velmo::lists_tests
{

inline void appendNumber(std::u16string& out, float value)
{
    std::array<char, velmo::lists::maxNumberChars> digits;
    const char* const begin = digits.data();
    const char* const end = velmo::lists::writeNumber(digits.data(), value);
    out.append(begin, end);
}

}  // namespace velmo::lists_tests
