// The item codecs of the list modules: how an item is written into the list
// text and read back from a piece of it. Each codec is stateless:
//   Item                      what an item pin holds
//   View                      an item as the join reads it
//   view(item)                that view
//   read(out, piece)          the item a piece of the list gives
//   join(out, count, sep, at) the list of the count items at(0) ... at(count - 1)
// join and read may throw std::bad_alloc, join std::length_error (a list too
// long for a text pin); out is scratch then.
#pragma once

#include "lists/list-text.h"
#include "lists/number-text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmo_lists
{

// Text items, written unchanged.
struct TextItems
{
    using Item = std::u16string;
    using View = std::u16string_view;

    static View view(const Item& item) noexcept { return item; }
    static void read(Item& out, std::u16string_view piece) { out.assign(piece); }
    template <class ItemAt>
    static void join(std::u16string& out, size_t count, std::u16string_view separator, ItemAt&& itemAt)
    {
        joinTexts(out, count, separator, itemAt);
    }
};

// Float items, written with four decimals (see writeNumber) and read back as
// readNumber reads, rounded to float. The separator must be ASCII.
struct NumberItems
{
    using Item = float;
    using View = float;

    static View view(Item item) noexcept { return item; }
    static void read(Item& out, std::u16string_view piece) { out = toFloat(readNumber(piece)); }

    // Numbers are written as ASCII in chunks of about chunkChars characters,
    // each then widened into out in one go; out keeps its storage and is
    // written over in place.
    template <class ItemAt>
    static void join(std::u16string& out, size_t count, std::u16string_view separator, ItemAt&& itemAt)
    {
        requireListFits(count * shortestNumberUnits + (count > 0 ? count - 1 : 0) * separator.size());
        std::array<char, chunkChars + maxNumberChars + 8> chunk;
        size_t written = 0;
        const auto flush = [&](const char* end) {
            const char* const begin = chunk.data();
            const size_t n = static_cast<size_t>(end - begin);
            requireListFits(written + n);
            if (written + n > out.size())
                out.resize(written + n);
            std::copy(begin, end, out.begin() + static_cast<std::ptrdiff_t>(written));
            written += n;
        };
        char* at = chunk.data();
        for (size_t i = 0; i < count; ++i)
        {
            if (i > 0)
            {
                for (const char16_t unit : separator)
                    *at++ = static_cast<char>(unit);
            }
            at = writeNumber(at, itemAt(i));
            if (static_cast<size_t>(at - chunk.data()) >= chunkChars)
            {
                flush(at);
                at = chunk.data();
            }
        }
        flush(at);
        out.resize(written);
    }

private:
    // 'inf' and 'nan' are the shortest numbers written.
    static constexpr size_t shortestNumberUnits = 3;
    static constexpr size_t chunkChars = 4096;
};

}  // namespace velmo_lists
