// The list modules whose inputs are texts: "Velmo-Texts to List" joins its
// items with ", ", "Velmo-List of Lists" with "; ". One implementation; the
// separator is the object's.
#pragma once

#include "framework/gui-module-base.h"
#include "framework/gui-pins.h"
#include "framework/timer-client.h"

#include <string>
#include <string_view>
#include <vector>

// Pin 0 is the list text; pins 1, 2, 3 ... are the items, which have no pin
// objects. Every operation runs on the host's UI thread.
class TextListGui : public gmpi::CountedModule<SeGuiInvisibleBase>, public TimerClient
{
public:
    // Host. data is borrowed for the call. Pin 0: stores the list text without
    // cutting it. Pin k >= 1: item k becomes the first size / 2 code units at
    // data (items grow up to k with empty texts), the list is rebuilt and sent
    // when it changed. Answers the base dispatch's result, which is ResultFail
    // for item pins although the item was stored. A negative size, null data,
    // a list too long for a text pin or memory exhaustion answer ResultFail
    // and change nothing.
    int32_t setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept override;

    // Timer service, the tick after a cut: sends the list text once more and
    // leaves the timer (false).
    bool onTimer() noexcept override;

    const std::vector<std::u16string>& getItems() const noexcept { return items; }
    const std::u16string& getListText() const noexcept { return pinList.getValue(); }

protected:
    explicit TextListGui(std::u16string_view separator);

private:
    // Callback of pin 0: cuts the list text into the items, sends every item
    // (when a host is bound), rebuilds the list, sends it when it changed and
    // arms its late send on the next tick. On a failure (memory, a list too
    // long) nothing has changed and nothing was sent.
    void onSetList();

    StringGuiPin pinList;
    const std::u16string separator;
    std::vector<std::u16string> items;

    // Scratch kept between calls, so that steady use allocates nothing: the
    // rebuilt list before it is exchanged with the pin's value, the item that
    // setPin stores, the items a cut produces.
    std::u16string joined;
    std::u16string incomingItem;
    std::vector<std::u16string> cutItems;
};

class TextsToListGui final : public TextListGui
{
public:
    TextsToListGui() : TextListGui(u", ") {}
};

class ListOfListsGui final : public TextListGui
{
public:
    ListOfListsGui() : TextListGui(u"; ") {}
};
