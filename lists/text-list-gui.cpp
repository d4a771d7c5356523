/*
 * Keeps a list text and its items in step: setPin joins an arriving item with the stored ones into
 * the list pin, and onSetList cuts a new list text into as many pieces as there are items and
 * sends them to the host. Both work in scratch members and swap the result in last, so a throw
 * leaves items as they were.
 */
#include "lists/text-list-gui.h"

#include "framework/boundary-guard.h"
#include "lists/list-text.h"

#include <algorithm>
#include <cstring>

TextListGui::TextListGui(std::u16string_view separator) : separator(separator)
{
    registerPin(pinList, &TextListGui::onSetList);
}

int32_t TextListGui::setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept
{
    const int32_t result = MpGuiBase2::setPin(pinId, voice, size, data);
    if (pinId < 1)
        return result;
    return gmpi::guardResult([&] {
        // Null data passes with size 0 or 1, as neither holds a whole unit to copy.
        if (size < 0 || (size > 1 && data == nullptr))
            return gmpi::ResultFail;
        const size_t k = static_cast<size_t>(pinId) - 1;
        // With one item stored, pin 3 gives k = 2 and count = 3; items[1] joins as empty text.
        const size_t count = std::max(items.size(), k + 1);
        velmo_lists::requireListFits((count - 1) * separator.size());  // before anything grows

        const size_t units = static_cast<size_t>(size) / 2;  // an odd last byte is dropped
        incomingItem.resize(units);
        if (units > 0)
            std::memcpy(incomingItem.data(), data, units * 2);
        velmo_lists::joinTexts(joined, count, separator, [&](size_t i) -> std::u16string_view {
            if (i == k)
                return incomingItem;
            return i < items.size() ? std::u16string_view(items[i]) : std::u16string_view();
        });

        items.resize(count);  // the last step that can fail
        items[k].swap(incomingItem);
        pinList.exchangeValue(joined);
        return result;
    });
}

void TextListGui::onSetList()
{
    // The text never changes the item count: with separator '; ' and three items, 'a; b' gives
    // 'a', 'b', 'b'.
    const size_t count = items.size();
    cutItems.resize(count);
    velmo_lists::cutList(pinList.getValue(), separator, count,
                         [&](size_t i, std::u16string_view piece) { cutItems[i].assign(piece); });
    velmo_lists::joinTexts(joined, count, separator, [&](size_t i) { return std::u16string_view(cutItems[i]); });
    joinTimer(1);

    // Nothing below fails.
    items.swap(cutItems);
    if (gmpi::IMpGuiHost* host = getHost())
    {
        for (size_t i = 0; i < count; ++i)
            host->transmitPin(static_cast<int32_t>(i + 1), static_cast<int32_t>(items[i].size() * 2), items[i].data(),
                              0);
    }
    pinList.exchangeValue(joined);
}

bool TextListGui::onTimer() noexcept
{
    pinList.sendCurrentValue();
    return false;
}
