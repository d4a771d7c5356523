// The pins' value decoding: the framework's pins take any bytes the host
// delivers (any size, also negative, more or fewer bytes than the type's), and
// velmo-host's typed values survive their round trip through text.
#include "fuzz/fuzz-checks.h"
#include "framework/gui-pins.h"
#include "velmo-host/pin-value.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using velmo::fuzz::isSpace;
using velmo::fuzz::require;
// A size from one byte: the delivered size, a negative one, or a larger one
// with no bytes behind it beyond what the input holds (never read past).
int32_t sizeFor(uint8_t selector, size_t available)
{
    switch (selector % 4)
    {
    case 0: return static_cast<int32_t>(available);
    case 1: return -static_cast<int32_t>(selector);
    case 2: return static_cast<int32_t>(available > 0 ? selector % (available + 1) : 0);
    default: return selector % 2 == 0 ? INT32_MIN : 0;
    }
}

void checkPin(MpGuiPinBase& pin, int32_t size, const uint8_t* data)
{
    const bool changed = pin.setValueRaw(0, size, data);
    (void)changed;
    // The value as it would be sent reads back as no change.
    const int32_t sentSize = pin.getSize();
    require(sentSize >= 0);
    std::vector<uint8_t> sent(static_cast<size_t>(sentSize));
    if (sentSize > 0)
        std::memcpy(sent.data(), pin.getData(), sent.size());
    require(!pin.setValueRaw(0, sentSize, sent.empty() ? nullptr : sent.data()));
}

void checkRoundTrip(velmo::host::PinType type, const uint8_t* data, size_t size)
{
    const int32_t n = static_cast<int32_t>(size);
    const std::string shown = velmo::host::describePinValue(type, data, n);
    if (!velmo::host::sizeFitsType(type, n))
        return;
    std::string error;
    const auto bytes = velmo::host::encodePinValue(type, shown, error);
    if (type == velmo::host::PinType::Bool)
    {
        require(bytes.has_value() == (data[0] <= 1));  // other bytes print with a note
        return;
    }
    require(bytes.has_value());
    if (type == velmo::host::PinType::Float)
    {
        float original, again;
        std::memcpy(&original, data, 4);
        std::memcpy(&again, bytes->data(), 4);
        require(std::isnan(original) ? std::isnan(again) : std::memcmp(&original, &again, 4) == 0);
        return;
    }
    require(*bytes == std::vector<uint8_t>(data, data + size));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    const uint8_t* value = data + 2;
    const size_t available = size - 2;
    const int32_t delivered = sizeFor(data[1], available);
    const uint8_t* pointer = available > 0 ? value : nullptr;

    switch (selector % 3)
    {
    case 0:
    {
        MpGuiPin<bool> pin;
        checkPin(pin, delivered, pointer);
        break;
    }
    case 1:
    {
        MpGuiPin<int> pin;
        checkPin(pin, delivered, pointer);
        break;
    }
    default:
    {
        StringGuiPin pin;
        checkPin(pin, delivered, pointer);
        require(pin.getSize() == static_cast<int32_t>(pin.getValue().size() * 2));
        break;
    }
    }

    static const velmo::host::PinType types[] = {velmo::host::PinType::Text, velmo::host::PinType::Bool,
                                                velmo::host::PinType::Int, velmo::host::PinType::Float};
    checkRoundTrip(types[(selector / 3) % 4], value, available);
    return 0;
}
