#include "framework/gui-pins.h"

#include "framework/gui-module-base.h"
#include "framework/utf8.h"

#include <algorithm>
#include <climits>
#include <cstring>

void MpGuiPinBase::sendValue()
{
    if (owner != nullptr)
        owner->transmitPin(pinId, getSize(), getData(), 0);
}

bool MpGuiPin<bool>::setValueRaw(int32_t /*voice*/, int32_t size, const void* data)
{
    if (size <= 0 || data == nullptr)
        return false;
    if (size == 4)
    {
        int32_t wide;
        std::memcpy(&wide, data, 4);
        value = wide != 0 ? 1 : 0;
        return true;
    }
    const uint8_t first = *static_cast<const uint8_t*>(data);
    if (size == 1 && first == value)
        return false;
    value = first;
    return true;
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
    if (size < 0 || (size > 0 && data == nullptr))
        return false;
    if (size >= 4)  // more than 4 bytes: the first 4 are the value
    {
        int32_t received;
        std::memcpy(&received, data, 4);
        if (received == value)
            return false;
        value = received;
        return true;
    }
    if (size > 0)  // size 0 copies nothing (data may then be null)
        std::memcpy(&value, data, static_cast<size_t>(size));
    return true;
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
    if (size < 0 || (size > 1 && data == nullptr))
        return false;
    const size_t units = static_cast<size_t>(size) / 2;  // a trailing odd byte is dropped
    if (units == value.size() && (units == 0 || std::memcmp(value.data(), data, units * 2) == 0))
        return false;
    value.resize(units);
    if (units > 0)
        std::memcpy(value.data(), data, units * 2);
    return true;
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
