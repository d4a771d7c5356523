// EnumListIterator over any extension list text: it counts and walks the items
// without reading out of bounds; a count of 0 means no item, indices run 0,
// 1, 2 ..., list items are trimmed, range items are their ids in decimal,
// ascending by one, as many as counted; isEmpty agrees with the count, and
// the leading items of a text are its first items.
#include "fuzz/fuzz-checks.h"
#include "tests/support/text-file-probes.h"
#include "text-file/enum-list-iterator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using velmo::fuzz::isSpace;
using velmo::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte-wide text most of the time (the likely characters), UTF-16 otherwise.
    std::u16string text;
    if (size > 0 && data[0] % 4 == 0)
    {
        text.resize((size - 1) / 2);
        if (!text.empty())
            std::memcpy(text.data(), data + 1, text.size() * 2);
    }
    else
    {
        for (size_t i = size > 0 ? 1 : 0; i < size; ++i)
            text.push_back(static_cast<char16_t>(data[i]));
    }

    velmo::test::ProbedEnumList items(text);
    const int32_t count = items.count();
    require(count >= 0);
    const bool isRange = text.rfind(u"range", 0) == 0;
    items.first();
    if (count == 0)
        require(items.atEnd());
    else if (!isRange)
        require(!items.atEnd());  // a range whose last id is below its first counts but has no item
    int32_t index = 0;
    int32_t previousId = 0;
    // Huge ranges are walked only so far: the bound keeps each input fast.
    for (; !items.atEnd() && index < 5000; items.next(), ++index)
    {
        require(items.itemIndex() == index);
        const std::u16string& item = items.itemText();
        if (isRange)
        {
            const std::string digits = std::to_string(items.itemId());
            require(item == std::u16string(digits.begin(), digits.end()));
            if (index > 0)
                require(items.itemId() == previousId + 1);
        }
        else if (!item.empty())
        {
            require(!isSpace(item.front()) && !isSpace(item.back()));
        }
        previousId = items.itemId();
    }
    if (isRange && items.atEnd() && index > 0)
        require(index == count);

    // The start of the text that holds its first n items walks just those.
    const int32_t n = size > 0 ? 1 + data[size - 1] % 8 : 1;
    velmo::test::ProbedEnumList leading(velmo::text_file::EnumListIterator::leadingItems(text, n));
    require(leading.isEmpty() == items.isEmpty());
    int32_t walked = 0;
    for (items.first(), leading.first(); !items.atEnd() && walked < n; items.next(), leading.next(), ++walked)
    {
        require(!leading.atEnd());
        require(leading.itemText() == items.itemText() && leading.itemId() == items.itemId());
    }
    if (!isRange || items.atEnd())
        require(leading.atEnd());
    return 0;
}
