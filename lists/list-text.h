// The join and the cut of a list text, shared by the list modules.
#pragma once

#include "framework/gui-pins.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define VELMO_LISTS_SSE2 1
#else
#define VELMO_LISTS_SSE2 0
#endif

namespace velmo::lists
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

// The items of a list as a join reads them, in order: those of before, then
// empties empty items (Item{}), then *replaced when it is not null, then
// those of after. An item set joins the stored items with one of them
// replaced (or the list grown up to it) without copying any of them; a cut
// joins its items as before alone.
template <class Item>
struct JoinedItems
{
    std::span<const Item> before;
    size_t empties = 0;
    const Item* replaced = nullptr;
    std::span<const Item> after;

    size_t count() const noexcept
    {
        return before.size() + empties + (replaced != nullptr ? 1 : 0) + after.size();
    }
};

// Calls each(item) for the items of list in order; a loop for each run, so
// that the items of a run cost no test of where they come from.
template <class Item, class Each>
void forEachItem(const JoinedItems<Item>& list, Each&& each)
{
    for (const Item& item : list.before)
        each(item);
    if (list.empties > 0)
    {
        const Item empty{};
        for (size_t i = 0; i < list.empties; ++i)
            each(empty);
    }
    if (list.replaced != nullptr)
        each(*list.replaced);
    for (const Item& item : list.after)
        each(item);
}

// Moves the first and the last n bytes of the bytes at from to to (n <= bytes
// <= 2n): two loads and two stores, which may overlap.
template <size_t n>
void moveEnds(void* to, const void* from, size_t bytes) noexcept
{
    unsigned char head[n];
    unsigned char tail[n];
    std::memcpy(head, from, n);
    std::memcpy(tail, static_cast<const unsigned char*>(from) + bytes - n, n);
    std::memcpy(to, head, n);
    std::memcpy(static_cast<unsigned char*>(to) + bytes - n, tail, n);
}

// Copies units code units from from to to and returns the end of the copy.
// Up to 16 units (items are mostly short, separators always) are moved
// without a call.
inline char16_t* copyUnits(char16_t* to, const char16_t* from, size_t units) noexcept
{
    const size_t bytes = units * sizeof(char16_t);
    if (bytes > 32)
        std::memcpy(to, from, bytes);
    else if (bytes >= 16)
        moveEnds<16>(to, from, bytes);
    else if (bytes >= 8)
        moveEnds<8>(to, from, bytes);
    else if (bytes >= 4)
        moveEnds<4>(to, from, bytes);
    else if (bytes == 2)
        *to = *from;
    return to + units;
}

// Writes the texts of list (items convertible to std::u16string_view) into
// out, separator between two of them and none after the last; empty texts
// keep their place. out is scratch: on std::length_error (the list would not
// fit a text pin) or std::bad_alloc its content is lost.
template <class Item>
void joinTexts(std::u16string& out, std::u16string_view separator, const JoinedItems<Item>& list)
{
    const size_t count = list.count();
    if (count == 0)
    {
        out.clear();
        return;
    }
    size_t units = (count - 1) * separator.size();
    requireListFits(units);
    forEachItem(list, [&](const Item& item) {
        units += std::u16string_view(item).size();
        requireListFits(units);
    });
    // Every text is written with a separator after it, the last one's then
    // cut off again: room for it, in place. A list as long as the text out
    // held before (the usual case, out being the pin's previous value) is
    // written over without any filling or allocation once out has that room.
    out.resize(units + separator.size());
    char16_t* at = out.data();
    const char16_t* const separatorUnits = separator.data();
    const size_t separatorSize = separator.size();
    forEachItem(list, [&](const Item& item) {
        const std::u16string_view text(item);
        at = copyUnits(at, text.data(), text.size());
        at = copyUnits(at, separatorUnits, separatorSize);
    });
    out.resize(units);
}

// Writes head, then separator and piece repeats times, into out: the join of
// a cut's pieces when the pieces are the items (see joinTexts for out).
inline void joinRepeated(std::u16string& out, std::u16string_view head, std::u16string_view separator,
                         std::u16string_view piece, size_t repeats)
{
    const size_t each = separator.size() + piece.size();
    if (each != 0 && repeats > (SIZE_MAX - head.size()) / each)
        failListTooLong();
    requireListFits(head.size() + repeats * each);
    out.resize(head.size() + repeats * each);
    char16_t* at = copyUnits(out.data(), head.data(), head.size());
    for (size_t i = 0; i < repeats; ++i)
    {
        at = copyUnits(at, separator.data(), separator.size());
        at = copyUnits(at, piece.data(), piece.size());
    }
}

// Eight UTF-16 code units compared with one unit at a time. equal(at, units)
// gives a mask of two bits per lane, lane j (unit at[j]) at bits 2j and
// 2j + 1, set where the unit is the one of units (made by splat). Masks of
// two comparisons can be combined with & and |.
#if VELMO_LISTS_SSE2
// SSE2 (every x86-64 compiler: GCC, clang, MSVC): one compare of a 128-bit
// load.
struct Sse2Lanes
{
    using Splat = __m128i;

    static Splat splat(char16_t unit) noexcept { return _mm_set1_epi16(static_cast<short>(unit)); }
    static uint32_t equal(const char16_t* at, Splat units) noexcept
    {
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(loaded, units)));
    }
};
#endif

// Any other target: the same masks, lane by lane.
struct ScalarLanes
{
    using Splat = char16_t;

    static Splat splat(char16_t unit) noexcept { return unit; }
    static uint32_t equal(const char16_t* at, Splat unit) noexcept
    {
        uint32_t mask = 0;
        for (uint32_t j = 0; j < 8; ++j)
            mask |= (at[j] == unit ? 3u : 0u) << (2 * j);
        return mask;
    }
};

#if VELMO_LISTS_SSE2
using UnitLanes = Sse2Lanes;
#else
using UnitLanes = ScalarLanes;
#endif

// The first lane (0 to 7) set in mask, 8 when none is.
inline size_t firstLane(uint32_t mask) noexcept
{
    return mask == 0 ? 8 : static_cast<size_t>(std::countr_zero(mask)) / 2;
}

// The first position of unit in text, or npos. Eight code units are compared
// at a time.
template <class Lanes = UnitLanes>
size_t findUnit(std::u16string_view text, char16_t unit) noexcept
{
    const typename Lanes::Splat units = Lanes::splat(unit);
    const char16_t* const data = text.data();
    const size_t size = text.size();
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        if (const size_t lane = firstLane(Lanes::equal(data + i, units)); lane < 8)
            return i + lane;
    }
    for (; i < size; ++i)
    {
        if (data[i] == unit)
            return i;
    }
    return std::u16string_view::npos;
}

// Whether the units from at on continue as separator after its first two,
// which are known to stand there (as far as the separator has units).
inline bool endMatches(const char16_t* at, std::u16string_view separator) noexcept
{
    for (size_t j = 2; j < separator.size(); ++j)
    {
        if (at[j] != separator[j])
            return false;
    }
    return true;
}

// The first occurrence of separator in text, or npos; 0 for an empty
// separator. Positions where the separator's first two units stand side by
// side are found eight at a time, so that a text full of the first unit alone
// (a list of commas, say) costs no more than any other.
// Lanes: how eight units are compared (UnitLanes, the target's best).
template <class Lanes = UnitLanes>
size_t findSeparator(std::u16string_view text, std::u16string_view separator) noexcept
{
    if (separator.empty())
        return 0;
    if (separator.size() == 1)
        return findUnit<Lanes>(text, separator[0]);
    if (text.size() < separator.size())
        return std::u16string_view::npos;
    const char16_t* const data = text.data();
    const size_t size = text.size();
    const size_t last = size - separator.size();  // the last position it can start at
    size_t i = 0;
    // Eight positions at a time while units i to i + 8 can be read: lanes of
    // all ones where units i + j and i + j + 1 are the separator's first two.
    const typename Lanes::Splat firstUnits = Lanes::splat(separator[0]);
    const typename Lanes::Splat secondUnits = Lanes::splat(separator[1]);
    while (i + 9 <= size)
    {
        const size_t lane =
            firstLane(Lanes::equal(data + i, firstUnits) & Lanes::equal(data + i + 1, secondUnits));
        if (lane == 8)
        {
            i += 8;
            continue;
        }
        const size_t at = i + lane;
        if (at > last)
            return std::u16string_view::npos;
        if (endMatches(data + at, separator))
            return at;
        i = at + 1;
    }
    // The last positions, fewer than eight, one at a time.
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

// cutList for a separator of two units or more, in one pass over the list:
// the places where the separator's first two units stand side by side are
// found eight at a time and taken in order, each at or past the end of the
// separator before it. The same pieces as cutListWith(findSeparator<Lanes>),
// without a search started anew for each.
template <class Lanes = UnitLanes, class Piece>
void cutListInOnePass(std::u16string_view list, std::u16string_view separator, size_t count, Piece&& piece)
{
    const char16_t* const data = list.data();
    const size_t size = list.size();
    const size_t length = separator.size();
    size_t start = 0;  // where the next piece starts
    size_t i = 0;      // the pieces given so far
    // Gives the piece up to a separator at at; false once count are given.
    const auto cutAt = [&](size_t at) {
        piece(i, list.substr(start, at - start));
        start = at + length;
        return ++i < count;
    };
    if (count > 0 && size >= length)
    {
        const size_t last = size - length;  // the last place a separator can start at
        const typename Lanes::Splat firstUnits = Lanes::splat(separator[0]);
        const typename Lanes::Splat secondUnits = Lanes::splat(separator[1]);
        // Eight places at a time while units window to window + 8 can be
        // read; the lanes of places before start are dropped.
        size_t window = 0;
        for (; window + 9 <= size; window += 8)
        {
            if (start >= window + 8)
                continue;
            uint32_t pairs = Lanes::equal(data + window, firstUnits) & Lanes::equal(data + window + 1, secondUnits);
            if (start > window)
                pairs &= ~0u << (2 * (start - window));
            while (pairs != 0)
            {
                const size_t at = window + static_cast<size_t>(std::countr_zero(pairs)) / 2;
                pairs &= pairs - 1;
                pairs &= pairs - 1;  // both bits of the lane
                if (at > last || !endMatches(data + at, separator))
                    continue;
                if (!cutAt(at))
                    return;
                pairs = start >= window + 8 ? 0 : pairs & (~0u << (2 * (start - window)));
            }
        }
        // The last places, fewer than eight, one at a time.
        for (size_t at = std::max(window, start); at <= last; ++at)
        {
            if (at >= start && data[at] == separator[0] && list.substr(at, length) == separator && !cutAt(at))
                return;
        }
    }
    // No separator is left: every further piece is the rest, one view.
    const std::u16string_view rest = list.substr(start);
    for (; i < count; ++i)
        piece(i, rest);
}

// Cuts list as cutListWith(findSeparator<>) does.
template <class Piece>
void cutList(std::u16string_view list, std::u16string_view separator, size_t count, Piece&& piece)
{
    if (separator.size() >= 2)
        cutListInOnePass(list, separator, count, piece);
    else
        cutListWith(findSeparator<>, list, separator, count, piece);
}

}  // namespace velmo::lists
