// The join and the cut of a list text, shared by the list modules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo_lists
{

// The longest list text a text pin can hand the host: its size in bytes must
// fit in a signed 32-bit integer.
inline constexpr size_t maxListUnits = INT32_MAX / 2;

// Throws std::length_error.
[[noreturn]] void failListTooLong();

// Throws std::length_error when a list of units code units could not be sent.
inline void requireListFits(size_t units)
{
    if (units > maxListUnits)
        failListTooLong();
}

// Writes the count texts itemAt(0) ... itemAt(count - 1) (each convertible to
// std::u16string_view) into out, separator between two of them and none after
// the last; empty texts keep their place. out is scratch: on std::length_error
// (the list would not fit a text pin) or std::bad_alloc its content is lost.
template <class ItemAt>
void joinTexts(std::u16string& out, size_t count, std::u16string_view separator, ItemAt&& itemAt)
{
    if (count == 0)
    {
        out.clear();
        return;
    }
    size_t units = (count - 1) * separator.size();
    requireListFits(units);
    for (size_t i = 0; i < count; ++i)
    {
        units += std::u16string_view(itemAt(i)).size();
        requireListFits(units);
    }
    // Sized in place: a list as long as the text out held before (the usual
    // case, out being the pin's previous value) is written over without any
    // filling or allocation.
    out.resize(units);
    char16_t* at = out.data();
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            for (const char16_t unit : separator)
                *at++ = unit;
        }
        const std::u16string_view item(itemAt(i));
        at = std::copy(item.begin(), item.end(), at);
    }
}

// Cuts list into count pieces and calls piece(i, text) for i from 0 to
// count - 1. Piece i ends at the first separator of what is left of the list,
// which then continues after that separator; once no separator is left, every
// remaining piece is the whole rest. What follows the count-th piece is dropped.
template <class Piece>
void cutList(std::u16string_view list, std::u16string_view separator, size_t count, Piece&& piece)
{
    std::u16string_view rest = list;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t at = rest.find(separator);
        if (at == std::u16string_view::npos)
        {
            piece(i, rest);
            continue;
        }
        piece(i, rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
}

}  // namespace velmo_lists
