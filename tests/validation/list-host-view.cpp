/*
 * Keeps the host's copy of a list module's pins, so that a test can compare the list text with the
 * join of the items. Values the host sets and values the module sends write to the same items and
 * list text. An item set or a finished cut marks the two as having to agree, and a list set by the
 * host lifts that. Recording a send leaves the mark alone, so the sends of an event go in before
 * the comparison.
 */
#include "tests/validation/list-host-view.h"

#include "velmo-host/pin-value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace velmo::validation
{

std::u16string fourDecimals(float value)
{
    if (std::isnan(value))
        return u"nan";
    if (std::isinf(value))
        return value < 0 ? u"-inf" : u"inf";
    // The largest float has 39 digits before the point, 45 characters with sign and decimals, so
    // to_chars cannot run out of room.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                       std::chars_format::fixed, 4);
    return std::u16string(buffer, written.ptr);
}

ListHostView::ListHostView(std::u16string separator, bool numbers) : separator(std::move(separator)), numbers(numbers)
{
}

void ListHostView::itemSet(int32_t pinId, const std::vector<uint8_t>& bytes, int32_t size)
{
    // Pin ids count from 1; an id of 0 would wrap to a huge index. Setting pin 5 with two items
    // present adds three, the gaps being 0.0 or empty text.
    const size_t k = static_cast<size_t>(pinId) - 1;
    if (items.size() <= k)
        items.resize(k + 1, numbers ? std::vector<uint8_t>(4, 0) : std::vector<uint8_t>());
    // Text drops an odd last byte (size 5 keeps 4); a number keeps at most 4 bytes. A negative
    // size would turn huge here.
    const size_t kept = numbers ? std::min<size_t>(static_cast<size_t>(size), 4) : static_cast<size_t>(size) / 2 * 2;
    std::vector<uint8_t> item(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    if (numbers)
        item.resize(4, 0);  // the bytes given over a zero float
    items[k] = std::move(item);
    consistent = true;
}

void ListHostView::listSet(std::u16string text)
{
    listView = std::move(text);
    consistent = false;
}

void ListHostView::sent(const velmo::host::Transmission& t)
{
    if (t.pinId == 0)
        listView = t.text();
    else if (t.pinId >= 1 && static_cast<size_t>(t.pinId) <= items.size())
        items[static_cast<size_t>(t.pinId) - 1] = t.bytes;
}

void ListHostView::cutDone()
{
    consistent = true;
}

std::u16string ListHostView::itemText(const std::vector<uint8_t>& item) const
{
    if (numbers)
    {
        float value = 0;
        std::memcpy(&value, item.data(), std::min<size_t>(item.size(), 4));
        return fourDecimals(value);
    }
    std::u16string text(item.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), item.data(), text.size() * 2);
    return text;
}

std::u16string ListHostView::joinedItems() const
{
    std::u16string joined;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            joined += separator;
        joined += itemText(items[i]);
    }
    return joined;
}

bool ListHostView::listMatchesItems(std::string& why) const
{
    const std::u16string joined = joinedItems();
    if (joined == listView)
        return true;
    auto shown = [](const std::u16string& text) {
        return velmo::host::quoteText(text.size() > 200 ? text.substr(0, 200) + u"..." : text);
    };
    why = "the list is " + shown(listView) + " but the " + std::to_string(items.size()) + " items join to " +
          shown(joined);
    return false;
}

}  // namespace velmo::validation
