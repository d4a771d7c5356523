// "Velmo-Animations to List": number inputs written as a list with four
// decimals, joined with ", ", and such a list read back into the inputs.
#pragma once

#include "framework/gui-module-base.h"
#include "framework/gui-pins.h"
#include "framework/timer-client.h"

#include <string>
#include <vector>

// Pin 0 is the list text; pins 1, 2, 3 ... are the float inputs, which have
// no pin objects. Every operation runs on the host's UI thread.
class AnimationsToListGui final : public gmpi::CountedModule<SeGuiInvisibleBase>, public TimerClient
{
public:
    AnimationsToListGui();

    // Host. data is borrowed for the call. Pin 0: stores the list text without
    // cutting it. Pin k >= 1: input k becomes the float whose leading bytes
    // are the first min(size, 4) bytes at data, the others zero (inputs grow up
    // to k with 0.0); the list is rebuilt and sent when it changed. Answers the
    // base dispatch's result, which is ResultFail for input pins although the
    // value was stored. A negative size, null data, a list too long for a text
    // pin or memory exhaustion answer ResultFail and change nothing.
    int32_t setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept override;

    // Timer service, the tick after a cut: sends the list text once more and
    // leaves the timer (false).
    bool onTimer() noexcept override;

    const std::vector<float>& getValues() const noexcept { return values; }
    const std::u16string& getListText() const noexcept { return pinList.getValue(); }

private:
    // Callback of pin 0: reads the pieces of the list text into the inputs,
    // sends every input (when a host is bound), rebuilds the list, sends it
    // when it changed and arms its late send on the next tick. On a failure
    // (memory, a list too long) nothing has changed and nothing was sent.
    void onSetList();

    StringGuiPin pinList;
    const std::u16string separator;
    std::vector<float> values;

    // Scratch kept between calls: the rebuilt list before it is exchanged with
    // the pin's value, the inputs a cut produces.
    std::u16string joined;
    std::vector<float> cutValues;
};
