// How each pin value type crosses the boundary: one codec per type, shared by
// the pins with objects (gui-pins.h) and the repeating pins (repeating-pins.h).
// All little-endian; the host hands size bytes at data, read no further.
//
//   read(value, size, data)   stores the host's value in value. false, value
//                             unchanged, for a value refused: a negative size,
//                             or null data where bytes are needed.
//   holds(value, size, data)  whether reading would leave value as it is, so
//                             a pin reports no change without touching it.
//   size(value), data(value)  what a send hands the host.
//   type                      the pin type a table row declares for it.
#pragma once

#include "boundary/pin-table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

template <class Value>
struct PinValue;

// The first min(size, sizeof value) bytes at data copied over value's, the
// others kept. false, nothing copied, for a negative size or null data with a
// positive size (size 0 copies nothing and data may be null).
template <class Scalar>
bool copyFirstBytes(Scalar& value, int32_t size, const void* data) noexcept
{
    if (size < 0 || (size > 0 && data == nullptr))
        return false;
    if (size > 0)
        std::memcpy(&value, data, std::min<size_t>(static_cast<size_t>(size), sizeof value));
    return true;
}

// One byte, zero for false. Four bytes are read as a 32-bit value and stored
// as 1 or 0; any other size stores the first byte as it is.
template <>
struct PinValue<bool>
{
    using Stored = uint8_t;
    static constexpr gmpi::PinType type = gmpi::PinType::Bool;

    static bool holds(Stored value, int32_t size, const void* data) noexcept
    {
        return size == 1 && data != nullptr && *static_cast<const uint8_t*>(data) == value;
    }
    static bool read(Stored& value, int32_t size, const void* data) noexcept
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
        value = *static_cast<const uint8_t*>(data);
        return true;
    }
    static int32_t size(const Stored&) noexcept { return 1; }
    static const void* data(const Stored& value) noexcept { return &value; }
};

// A signed 32-bit value. Four bytes or more: the first four are the value;
// fewer are copied over the first bytes of the stored value (size 0 copies
// nothing, and data may then be null).
template <>
struct PinValue<int32_t>
{
    using Stored = int32_t;
    static constexpr gmpi::PinType type = gmpi::PinType::Int;

    static bool holds(Stored value, int32_t size, const void* data) noexcept
    {
        if (size < 4 || data == nullptr)
            return false;
        int32_t received;
        std::memcpy(&received, data, 4);
        return received == value;
    }
    static bool read(Stored& value, int32_t size, const void* data) noexcept
    {
        return copyFirstBytes(value, size, data);
    }
    static int32_t size(const Stored&) noexcept { return 4; }
    static const void* data(const Stored& value) noexcept { return &value; }
};

// A 32-bit float (repeating pins only): the first min(size, 4) bytes over a
// zero float.
template <>
struct PinValue<float>
{
    using Stored = float;
    static constexpr gmpi::PinType type = gmpi::PinType::Float;

    static bool read(Stored& value, int32_t size, const void* data) noexcept
    {
        float incoming = 0.0f;
        if (!copyFirstBytes(incoming, size, data))
            return false;
        value = incoming;
        return true;
    }
    static int32_t size(const Stored&) noexcept { return sizeof(float); }
    static const void* data(const Stored& value) noexcept { return &value; }
};

// Text: UTF-16 code units without terminator, the first size / 2 of them (an
// odd last byte is dropped). read throws std::bad_alloc when the text cannot
// be held, value then unchanged (a string that throws changes nothing).
template <>
struct PinValue<std::u16string>
{
    using Stored = std::u16string;
    static constexpr gmpi::PinType type = gmpi::PinType::Text;

    static bool holds(const Stored& value, int32_t size, const void* data) noexcept
    {
        if (!accepts(size, data))
            return false;
        const size_t units = static_cast<size_t>(size) / 2;
        return units == value.size() && (units == 0 || std::memcmp(value.data(), data, units * 2) == 0);
    }
    static bool read(Stored& value, int32_t size, const void* data)
    {
        if (!accepts(size, data))
            return false;
        const size_t units = static_cast<size_t>(size) / 2;
        value.resize(units);
        if (units > 0)
            std::memcpy(value.data(), data, units * 2);
        return true;
    }
    // The caller keeps texts within a text pin's limit (maxTextPinUnits).
    static int32_t size(const Stored& value) noexcept { return static_cast<int32_t>(value.size() * 2); }
    static const void* data(const Stored& value) noexcept { return value.data(); }

private:
    static bool accepts(int32_t size, const void* data) noexcept { return size >= 0 && (size <= 1 || data != nullptr); }
};

// Stores the host's value in value as a pin does: true when the stored value
// changed, false when the host's bytes hold it already or were refused.
template <class Value>
bool storeHostValue(typename PinValue<Value>::Stored& value, int32_t size, const void* data)
{
    return !PinValue<Value>::holds(value, size, data) && PinValue<Value>::read(value, size, data);
}
