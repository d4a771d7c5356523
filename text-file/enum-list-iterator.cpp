/*
 * Walks the items of a list text, or the ids of a range, one at a time without storing them. The
 * constructor picks the form once; first() then starts the walk and next() moves it on, leaving
 * the current item in index, id and text. An index of -1 is the end mark, and a new iterator
 * already has it, so a walk must begin with first(). Numbers are read leniently: odd text gives 0
 * or a limit, not an error.
 */
#include "text-file/enum-list-iterator.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace velmo::text_file
{
namespace
{
constexpr std::u16string_view rangeKeyword = u"range";

// Unicode white space.
bool isWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Returns a view into the same characters, so their storage must outlive the result. Text of white
// space alone gives an empty view.
std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Leading white space, an optional sign, then decimal digits up to the first
// other character. No digits give 0; values beyond int32 give the nearest limit.
int32_t readInteger(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // This is 2147483648, the magnitude of INT32_MIN. A magnitude below it grows to at most
    // 2147483647 * 10 + 9, well within int64, and once it is reached further digits are passed
    // over, so no length of text overflows.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (magnitude < limit)
            magnitude = magnitude * 10 + (text[i] - u'0');
    if (negative)
        return magnitude >= limit ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(-magnitude);
    return magnitude >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

// Compares the first five characters, case included: 'ranger' counts as a range, while 'Range 1,3'
// and ' range 1,3' are lists.
bool isRangeText(std::u16string_view text)
{
    return text.substr(0, rangeKeyword.size()) == rangeKeyword;
}

std::u16string decimal(int32_t value)
{
    // The longest value, -2147483648, takes 11 places, so the conversion cannot run out of room.
    // No terminator is written, hence the end is taken from the result.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    return std::u16string(digits, written.ptr);
}
}  // namespace

EnumListIterator::EnumListIterator(std::u16string_view listText)
{
    isRange = isRangeText(listText);
    if (!isRange)
    {
        source = listText;
        return;
    }
    // The bounds start after the keyword and the one character that follows it.
    const std::size_t boundsStart = rangeKeyword.size() + 1;
    if (listText.size() <= boundsStart)
        return;
    const std::u16string_view bounds = listText.substr(boundsStart);
    rangeHasBounds = true;
    // Reading stops at the comma, so the bounds can be passed whole: '3,7' gives 3 here and 7
    // below. A bound without digits is 0, so ',5' runs from 0 to 5.
    rangeStart = readInteger(bounds);
    const std::size_t comma = bounds.find(u',');
    rangeEnd = comma == std::u16string_view::npos ? rangeStart : readInteger(bounds.substr(comma + 1));
}

std::u16string_view EnumListIterator::leadingItems(std::u16string_view listText, int32_t n)
{
    if (isRangeText(listText))
        return listText;
    // Each "," ends one item; the text after the n-th starts item n + 1.
    std::size_t end = 0;
    for (int32_t items = 0; items < n; ++items)
    {
        const std::size_t comma = listText.find(u',', end);
        if (comma == std::u16string_view::npos)
            return listText;
        end = comma + 1;
    }
    // The n-th comma is kept. With n = 1, ',txt' is cut to ',', which walks as one empty item;
    // without the comma it would be the empty text, which has none.
    return listText.substr(0, end);
}

bool EnumListIterator::isEmpty() const
{
    return isRange ? !rangeHasBounds : source.empty();
}

int32_t EnumListIterator::count() const
{
    if (isRange)
    {
        if (!rangeHasBounds)
            return 0;
        // Widened first, since the difference can exceed int32: the full range has 4294967296 ids,
        // which is then held to INT32_MAX.
        const int64_t items = std::llabs(int64_t{rangeEnd} - rangeStart) + 1;
        return items > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                           : static_cast<int32_t>(items);
    }
    if (source.empty())
        return 0;
    int64_t items = 1;
    for (std::size_t i = 1; i < source.size(); ++i)
        items += source[i] == u',' ? 1 : 0;
    return items > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(items);
}

void EnumListIterator::first()
{
    // The end state is set first, so the early return below leaves no item and no text.
    index = -1;
    text.clear();
    if (isRange)
    {
        if (!rangeHasBounds || rangeEnd < rangeStart)
            return;
        index = 0;
        id = rangeStart;
        text = decimal(id);
        return;
    }
    position = 0;
    // One below the first id, because nextInList() adds one before it looks for "=".
    id = -1;
    nextInList();
}

void EnumListIterator::next()
{
    if (atEnd())
        return;
    if (isRange)
        nextInRange();
    else
        nextInList();
}

void EnumListIterator::nextInRange()
{
    // Stops at the last id without stepping past it, so a range that ends at
    // INT32_MAX ends too.
    if (id >= rangeEnd)
    {
        index = -1;
        return;
    }
    ++id;
    // A range may hold more ids than an int32 can number; the index then stays at its limit while
    // id goes on.
    if (index < std::numeric_limits<int32_t>::max())
        ++index;
    text = decimal(id);
}

void EnumListIterator::nextInList()
{
    if (position >= source.size())
    {
        // Only index marks the end; id and text keep the last item's values.
        index = -1;
        return;
    }
    if (index < std::numeric_limits<int32_t>::max())
        ++index;
    // The id following the previous one; wraps rather than overflows after
    // an item that carried INT32_MAX.
    id = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);

    const std::u16string_view rest = std::u16string_view(source).substr(position);
    const std::size_t comma = rest.find(u',');
    const std::u16string_view item = rest.substr(0, comma);
    // After 'txt,' the position is 4, the text's length, so the next call ends the walk and no
    // empty item follows the last comma.
    position += comma == std::u16string_view::npos ? rest.size() + 1 : comma + 1;

    // 'a=4, b, c=' gives the ids 4, 5 and 0: b keeps the id counted up above, and c has no digits
    // after its "=".
    const std::size_t equals = item.find(u'=');
    if (equals != std::u16string_view::npos)
        id = readInteger(item.substr(equals + 1));
    text.assign(trimmed(item.substr(0, equals)));
}

}  // namespace velmo::text_file
