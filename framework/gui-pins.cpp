#include "framework/gui-pins.h"

#include "boundary/utf8.h"

void MpGuiPinBase::sendValue()
{
    if (owner != nullptr)
        owner->transmitPin(pinId, getSize(), getData(), 0);
}

bool MpGuiPin<bool>::setValueRaw(int32_t /*voice*/, int32_t size, const void* data)
{
    return storeHostValue<bool>(value, size, data);
}

void MpGuiPin<bool>::setValue(bool v)
{
    const uint8_t byte = v ? 1 : 0;
    if (byte == value)
        return;
    value = byte;
    sendValue();
}

bool MpGuiPin<int>::setValueRaw(int32_t /*voice*/, int32_t size, const void* data)
{
    return storeHostValue<int32_t>(value, size, data);
}

void MpGuiPin<int>::setValue(int32_t v)
{
    if (v == value)
        return;
    value = v;
    sendValue();
}

bool MpGuiPin<std::u16string>::setValueRaw(int32_t /*voice*/, int32_t size, const void* data)
{
    return storeHostValue<std::u16string>(value, size, data);
}

int32_t MpGuiPin<std::u16string>::getSize() const
{
    // Every way in keeps the value within maxTextPinUnits.
    return static_cast<int32_t>(value.size() * 2);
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
