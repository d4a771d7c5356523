// What the fuzz targets share: a check that stops the run so libFuzzer keeps
// the input, and the white space the list and number readers skip.
#pragma once

#include <cstdlib>

namespace velmo::fuzz
{

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

inline bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace velmo::fuzz
