// The list modules: item pins 1, 2, 3 ... kept in step with one list text on
// pin 0, the items joined with the module's separator. What an item is, how it
// is written into the list and read back, is the Codec's (lists/list-items.h).
#pragma once

#include "framework/gui-module-base.h"
#include "framework/gui-pins.h"
#include "framework/repeating-pins.h"
#include "framework/timer-client.h"
#include "lists/list-text.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::lists
{
// The rows of every list module's table (lists/<module>-table.h): the list
// text, pin 0, and the repeating items, pins 1, 2, 3 ...
inline constexpr size_t listRow = 0;
inline constexpr size_t itemRow = 1;

// Every operation runs on the host's UI thread. A host call either does its
// whole work or, on a failure (memory, a list too long for a text pin),
// changes nothing and sends nothing: each result is built in scratch first and
// committed by steps that cannot fail.
template <class Codec>
class ListGui : public gmpi::RefCounted<SeGuiInvisibleBase>, public velmo::framework::TimerClient
{
public:
    using Item = typename Codec::Item;

    // Timer service, the tick after a cut: sends the list text once more and
    // leaves the timer (false).
    bool onTimer() noexcept override
    {
        pinList.sendCurrentValue();
        return false;
    }

    const std::vector<Item>& getItems() const noexcept { return items; }
    const std::u16string& getListText() const noexcept { return pinList.getValue(); }

protected:
    // table: the module's rows listRow (the list text) and itemRow (the
    // repeating items); separator: what joins the items in the list text.
    ListGui(const gmpi::ModuleTable& table, std::u16string_view separator) : separator(separator)
    {
        registerPin(table.pin(velmo::lists::listRow), pinList, &ListGui::onSetList);
        registerPin(table.pin(velmo::lists::itemRow), pinItems, &ListGui::onSetItem);
    }

private:
    // Item pin k + 1 set to value (the host is answered ResultFail):
    // items grow up to k with empty items, item k becomes value, and the list
    // is rebuilt and sent when it changed.
    void onSetItem(size_t k, const Item& value)
    {
        const size_t stored = items.size();
        const size_t count = std::max(stored, k + 1);
        velmo::lists::requireListFits((count - 1) * separator.size());  // before anything grows
        velmo::lists::JoinedItems<Item> list;
        list.before = std::span<const Item>(items.data(), std::min(k, stored));
        list.empties = k > stored ? k - stored : 0;
        list.replaced = &value;
        if (k + 1 < stored)
            list.after = std::span<const Item>(items.data() + k + 1, stored - k - 1);
        Codec::join(joined, separator, list);

        // The item, then the list; only the item's copy can fail, and then
        // leaves the items as they were.
        if (k < stored)
            items[k] = value;  // a failed assignment has no effect
        else
        {
            Item added(value);
            items.reserve(count);
            items.resize(k);  // within the capacity reserved: cannot fail
            items.push_back(std::move(added));
        }
        pinList.exchangeValue(joined);
    }

    // Callback of pin 0: cuts the list text into the items, sends every item,
    // rebuilds the list, sends it when it changed and arms its late send on
    // the next tick.
    void onSetList()
    {
        const size_t count = items.size();
        const std::u16string_view text = pinList.getValue();
        cutItems.resize(count);
        // Once the separators have run out, every further piece is the same
        // view of the rest: it is read once and its item repeated.
        std::u16string_view previous;
        size_t repeats = 0;
        bool asWritten = true;  // every piece read stands as join writes its item
        velmo::lists::cutList(text, separator, count, [&](size_t i, std::u16string_view piece) {
            if (i > 0 && piece.data() == previous.data() && piece.size() == previous.size())
            {
                cutItems[i] = cutItems[i - 1];
                ++repeats;
            }
            else
                asWritten = Codec::read(cutItems[i], piece) && asWritten;
            previous = piece;
        });
        // The items joined are the text as it stands up to the end of the
        // last piece read, when every piece stands as its item is written:
        // only a text cut short, a piece repeated or a piece written another
        // way changes the list.
        const size_t end = count == 0 ? 0 : static_cast<size_t>(previous.data() + previous.size() - text.data());
        const bool changed = repeats > 0 || end != text.size() || !asWritten;
        if (changed)
        {
            if constexpr (Codec::itemsArePieces)
            {
                // The pieces and separators as they stand, then the
                // separator and the repeated piece once for each repeat.
                velmo::lists::joinRepeated(joined, text.substr(0, end), separator, previous, repeats);
            }
            else
            {
                velmo::lists::JoinedItems<Item> list;
                list.before = cutItems;
                Codec::join(joined, separator, list);
            }
        }
        joinTimer(1);

        // Nothing below fails.
        items.swap(cutItems);
        for (size_t i = 0; i < count; ++i)
            pinItems.send(i, items[i]);
        if (changed)
            pinList.exchangeValue(joined);
    }

    StringGuiPin pinList;
    const std::u16string separator;
    std::vector<Item> items;
    RepeatingPin<Item> pinItems;

    // Scratch kept between calls, so that steady use allocates nothing: the
    // rebuilt list before it is exchanged with the pin's value, the items a
    // cut produces.
    std::u16string joined;
    std::vector<Item> cutItems;
};

}  // namespace velmo::lists
