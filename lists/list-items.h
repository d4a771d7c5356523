// The item codecs of the list modules: how an item is written into the list
// text and read back from a piece of it. Each codec is stateless:
//   Item                      what an item pin holds
//   itemsArePieces            whether read gives an item equal to the piece
//   read(out, piece)          the item a piece of the list gives; true when
//                             join writes that item as the piece stands
//   join(out, sep, list)      the list of the items of list (a JoinedItems<Item>)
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

namespace velmo::lists
{

// Text items, written unchanged.
struct TextItems
{
    using Item = std::u16string;
    static constexpr bool itemsArePieces = true;

    static bool read(Item& out, std::u16string_view piece)
    {
        // Usually the item is as long as before: written over in place.
        if (piece.size() == out.size())
            copyUnits(out.data(), piece.data(), piece.size());
        else
            out.assign(piece);
        return true;
    }
    static void join(std::u16string& out, std::u16string_view separator, const JoinedItems<Item>& list)
    {
        joinTexts(out, separator, list);
    }
};

// Float items, written with four decimals (see writeNumber) and read back as
// readNumber reads, rounded to float. The separator must be ASCII.
struct NumberItems
{
    using Item = float;
    static constexpr bool itemsArePieces = false;

    static bool read(Item& out, std::u16string_view piece)
    {
        const ListNumber number = readListNumber(piece);
        out = number.value;
        return number.asWritten;
    }

    // Numbers are written as ASCII in chunks of about chunkChars characters,
    // each then widened into out in one go; out keeps its storage and is
    // written over in place.
    static void join(std::u16string& out, std::u16string_view separator, const JoinedItems<Item>& list)
    {
        const size_t count = list.count();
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
        bool first = true;
        forEachItem(list, [&](Item item) {
            if (!first)
            {
                for (const char16_t unit : separator)
                    *at++ = static_cast<char>(unit);
            }
            first = false;
            at = writeNumber(at, item);
            if (static_cast<size_t>(at - chunk.data()) >= chunkChars)
            {
                flush(at);
                at = chunk.data();
            }
        });
        flush(at);
        out.resize(written);
    }

private:
    // 'inf' and 'nan' are the shortest numbers written.
    static constexpr size_t shortestNumberUnits = 3;
    static constexpr size_t chunkChars = 4096;
};

}  // namespace velmo::lists
