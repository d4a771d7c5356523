// The join and the cut of a list text, shared by the list modules.
#pragma once

#include "framework/gui-pins.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velmo_lists
{

// Throws std::length_error.
[[noreturn]] void failListTooLong();

// Throws std::length_error when a list of units code units could not be sent:
// the longest list text is the longest text a text pin holds.
inline void requireListFits(size_t units)
{
    if (!fitsTextPin(units))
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

// Four UTF-16 code units side by side in one 64-bit word, each in a 16-bit
// lane (x86-64 is little-endian: the lowest lane is the first unit).
inline constexpr uint64_t unitLanes = 0x0001000100010001ull;

// The top bit of each lane of x that is zero. The lowest flag is exact; lanes
// above it may be flagged falsely by the borrow, which a lowest-bit pick
// ignores. Zero when no lane is zero.
constexpr uint64_t zeroLanes(uint64_t x) noexcept
{
    return (x - unitLanes) & ~x & 0x8000800080008000ull;
}

// The index (0 to 3) of the lowest flagged lane of a non-zero zeroLanes result.
inline size_t lowestLane(uint64_t flags) noexcept
{
    return static_cast<size_t>(std::countr_zero(flags)) / 16;
}

// The first position of unit in text, or npos. Four code units are compared
// at a time.
inline size_t findUnit(std::u16string_view text, char16_t unit) noexcept
{
    const uint64_t pattern = unitLanes * unit;
    const char16_t* const data = text.data();
    const size_t size = text.size();
    size_t i = 0;
    for (; i + 4 <= size; i += 4)
    {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        // A zero lane where the unit stands.
        if (const uint64_t found = zeroLanes(word ^ pattern); found != 0)
            return i + lowestLane(found);
    }
    for (; i < size; ++i)
    {
        if (data[i] == unit)
            return i;
    }
    return std::u16string_view::npos;
}

// The first occurrence of separator in text, or npos; 0 for an empty
// separator. Positions where the separator's first two units stand side by
// side are found four at a time, so that a text full of the first unit alone
// (a list of commas, say) costs no more than any other.
inline size_t findSeparator(std::u16string_view text, std::u16string_view separator) noexcept
{
    if (separator.empty())
        return 0;
    if (separator.size() == 1)
        return findUnit(text, separator[0]);
    if (text.size() < separator.size())
        return std::u16string_view::npos;
    const uint64_t firstPattern = unitLanes * separator[0];
    const uint64_t secondPattern = unitLanes * separator[1];
    const char16_t* const data = text.data();
    const size_t size = text.size();
    const size_t last = size - separator.size();  // the last position it can start at
    size_t i = 0;
    while (i + 5 <= size)
    {
        uint64_t first;
        uint64_t second;
        std::memcpy(&first, data + i, sizeof first);
        std::memcpy(&second, data + i + 1, sizeof second);
        // A zero lane j where units i + j and i + j + 1 are the separator's first two.
        const uint64_t found = zeroLanes((first ^ firstPattern) | (second ^ secondPattern));
        if (found == 0)
        {
            i += 4;
            continue;
        }
        const size_t at = i + lowestLane(found);
        if (at > last)
            return std::u16string_view::npos;
        if (text.substr(at, separator.size()) == separator)
            return at;
        i = at + 1;
    }
    for (; i <= last; ++i)
    {
        if (data[i] == separator[0] && text.substr(i, separator.size()) == separator)
            return i;
    }
    return std::u16string_view::npos;
}

// Cuts list into count pieces and calls piece(i, text) for i from 0 to
// count - 1. Piece i ends at the first separator of what is left of the list,
// which then continues after that separator; once no separator is left, every
// remaining piece is the whole rest. What follows the count-th piece is dropped.
// The rest is searched for the separator with find(rest, separator) (the
// findSeparator contract) and never again once a search found none: the whole
// cut reads each code unit of the list a bounded number of times, whatever
// count is. The pieces from that point on are the same view (same data, same
// size), so that a caller can tell a repeated rest without comparing it.
template <class Find, class Piece>
void cutListWith(Find&& find, std::u16string_view list, std::u16string_view separator, size_t count, Piece&& piece)
{
    std::u16string_view rest = list;
    size_t i = 0;
    for (; i < count; ++i)
    {
        const size_t at = find(rest, separator);
        if (at == std::u16string_view::npos)
            break;
        piece(i, rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
    for (; i < count; ++i)
        piece(i, rest);
}

template <class Piece>
void cutList(std::u16string_view list, std::u16string_view separator, size_t count, Piece&& piece)
{
    cutListWith(findSeparator, list, separator, count, piece);
}

}  // namespace velmo_lists
