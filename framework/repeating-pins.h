// Pins firstId, firstId + 1, ... without pin objects: one value type, stored
// by the module, whose callback receives the pin's index in the family
// (pin id - firstId) with the value the host set. A module declares its family
// with MpGuiBase2::registerRepeatingPins.
#pragma once

#include "framework/gui-pins.h"
#include "framework/pin-values.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class RepeatingPinsBase
{
public:
    RepeatingPinsBase() = default;
    RepeatingPinsBase(const RepeatingPinsBase&) = delete;
    RepeatingPinsBase& operator=(const RepeatingPinsBase&) = delete;
    virtual ~RepeatingPinsBase() = default;

    // Reads the host's value of pin firstId + index and hands it to the
    // module's callback; a refused value (see PinValue::read) reaches no
    // callback. Throws what reading or the callback throws.
    virtual void setValueRaw(size_t index, int32_t size, const void* data) = 0;

    int32_t firstId = -1;
    GuiPinOwner* owner = nullptr;
};

template <class Value>
class RepeatingPins final : public RepeatingPinsBase
{
public:
    using Callback = std::function<void(size_t index, Value& value)>;

    void setValueRaw(size_t index, int32_t size, const void* data) override
    {
        if (PinValue<Value>::read(incoming, size, data) && onSet)
            onSet(index, incoming);
    }

    // Sends value as pin firstId + index, voice 0, through the owner, as a pin
    // sends its value; an unregistered family sends nothing.
    void send(size_t index, const Value& value)
    {
        if (owner != nullptr)
            owner->transmitPin(firstId + static_cast<int32_t>(index), PinValue<Value>::size(value),
                               PinValue<Value>::data(value), 0);
    }

    Callback onSet;

private:
    // The value just read, kept between calls: a callback that swaps it into
    // its own storage leaves the previous value here for the next read.
    Value incoming{};
};
