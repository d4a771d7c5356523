/*
 * Moves values between module and host. The host's setPin only stores a value; its notifyPin then
 * runs the callback, which reads what was stored. A module's setValue goes the other way and sends
 * only when the value changes.
 */
#include "framework/gui-pins.h"

#include "boundary/utf8.h"

int32_t MpGuiPinBase::setFromHost(int32_t /*id*/, int32_t voice, int32_t size, const void* data)
{
    setValueRaw(voice, size, data);
    return gmpi::ResultOk;
}

int32_t MpGuiPinBase::notifyFromHost(int32_t /*id*/, int32_t voice)
{
    if (callback)
        callback->invoke(voice);
    return gmpi::ResultOk;
}

void MpGuiPin<bool>::setValue(bool v)
{
    const uint8_t byte = v ? 1 : 0;
    // A stored 2 reads as true but is not 1, so setValue(true) then still stores 1 and sends it.
    if (byte == value)
        return;
    value = byte;
    sendValue();
}

void MpGuiPin<int>::setValue(int32_t v)
{
    if (v == value)
        return;
    value = v;
    sendValue();
}

void MpGuiPin<std::u16string>::setValue(std::u16string_view v)
{
    if (!fitsTextPin(v.size()))
        throw std::length_error("text too long for a text pin");
    if (v == value)
        return;
    value.assign(v);
    sendValue();
}

std::string StringGuiPin::getValueUtf8() const
{
    return gmpi::utf16ToUtf8(getValue());
}

void StringGuiPin::setValueUtf8(std::string_view text)
{
    setValue(gmpi::utf8ToUtf16(text));
}

bool NotifiedTextPin::setValueRaw(int32_t voice, int32_t size, const void* data)
{
    using Codec = PinValue<std::u16string>;
    if (notifiedAside || Codec::holds(value, size, data))
        return StringGuiPin::setValueRaw(voice, size, data);
    // The first newer value: read it whole, then move the notified text aside.
    std::u16string newer;
    if (!Codec::read(newer, size, data))
        return false;
    // Done only after a successful read, so refused bytes leave both texts alone.
    notifiedAside.emplace(std::move(value));
    value = std::move(newer);
    return true;
}

int32_t NotifiedTextPin::notifyFromHost(int32_t id, int32_t voice)
{
    // Dropped before the callback runs, so notifiedValue() inside it already gives the newest
    // text.
    notifiedAside.reset();
    return StringGuiPin::notifyFromHost(id, voice);
}
