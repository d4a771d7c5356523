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
