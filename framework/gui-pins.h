// Typed values a module shares with the host, and their boundary encodings.
#pragma once

#include "framework/gui-pin-callback.h"
#include "framework/pin-values.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

class MpGuiPinBase;

// What a pin sends through: the module, which finds its pins by id.
class GuiPinOwner
{
public:
    virtual int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) = 0;

protected:
    ~GuiPinOwner() = default;

    // Finds the module's pins by id, ascending; owns none of them.
    std::map<int32_t, MpGuiPinBase*> pinTable;
};

// The longest text a text pin holds and sends, in UTF-16 code units: its size
// in bytes must fit the host's int32 size.
inline constexpr size_t maxTextPinUnits = INT32_MAX / 2;

// Whether a text of units UTF-16 code units fits a text pin. Every length
// check against the limit goes through here.
constexpr bool fitsTextPin(size_t units) noexcept
{
    return units <= maxTextPinUnits;
}

class MpGuiPinBase
{
public:
    MpGuiPinBase() = default;
    MpGuiPinBase(const MpGuiPinBase&) = delete;
    MpGuiPinBase& operator=(const MpGuiPinBase&) = delete;
    virtual ~MpGuiPinBase() = default;

    // Stores a value delivered by the host: size bytes at data, read no further.
    // Returns whether the stored value changed. Negative sizes and null data
    // with a positive size change nothing.
    virtual bool setValueRaw(int32_t voice, int32_t size, const void* data) = 0;
    // The pin's type code (PinValue<>::datatype): framework API of every pin,
    // though no module of this system asks for it.
    virtual int32_t getDatatype() const = 0;
    // The value as sent to the host.
    virtual int32_t getSize() const = 0;
    virtual const void* getData() const = 0;

    int32_t pinId = -1;
    GuiPinOwner* owner = nullptr;
    std::unique_ptr<IGuiPinCallbackImpl> callback;

protected:
    // Sends the current value through the owner, voice 0. Unregistered pins send nothing.
    void sendValue();
};

// What a pin of type Value leaves to its codec (PinValue<Value>): storing the
// host's value, the type code and what a send hands the host.
template <class Value>
class CodedPin : public MpGuiPinBase
{
public:
    bool setValueRaw(int32_t /*voice*/, int32_t size, const void* data) override
    {
        return storeHostValue<Value>(value, size, data);
    }
    int32_t getDatatype() const override { return PinValue<Value>::datatype; }
    int32_t getSize() const override { return PinValue<Value>::size(value); }
    const void* getData() const override { return PinValue<Value>::data(value); }

protected:
    typename PinValue<Value>::Stored value{};
};

template <class T>
class MpGuiPin;

template <>
class MpGuiPin<bool> : public CodedPin<bool>
{
public:
    bool getValue() const { return value != 0; }
    // Stores and sends v when the stored byte differs from v as 1 or 0.
    void setValue(bool v);
    MpGuiPin& operator=(bool v)
    {
        setValue(v);
        return *this;
    }
};

template <>
class MpGuiPin<int> : public CodedPin<int32_t>
{
public:
    int32_t getValue() const { return value; }
    void setValue(int32_t v);
    MpGuiPin& operator=(int32_t v)
    {
        setValue(v);
        return *this;
    }
};

template <>
class MpGuiPin<std::u16string> : public CodedPin<std::u16string>
{
public:
    const std::u16string& getValue() const { return value; }
    // Stores and sends v when it differs from the stored text. A text longer
    // than maxTextPinUnits cannot be sent whole: std::length_error, and the pin
    // keeps its value and sends nothing (as it does on std::bad_alloc).
    void setValue(std::u16string_view v);
    MpGuiPin& operator=(std::u16string_view v)
    {
        setValue(v);
        return *this;
    }

    // Sends the current value whether or not it changed.
    void sendCurrentValue() { sendValue(); }
    // Assignment without copying or allocating: when text differs from the
    // stored text the two are swapped (text then holds the previous value) and
    // the new value is sent; an equal text changes and sends nothing. A text
    // longer than maxTextPinUnits throws std::length_error, changing nothing.
    void exchangeValue(std::u16string& text)
    {
        if (!fitsTextPin(text.size()))
            throw std::length_error("text too long for a text pin");
        if (text.size() == value.size()
            && (text.empty() || std::memcmp(text.data(), value.data(), text.size() * sizeof(char16_t)) == 0))
            return;
        value.swap(text);
        sendValue();
    }
};

class StringGuiPin : public MpGuiPin<std::u16string>
{
public:
    using MpGuiPin<std::u16string>::operator=;

    // The text as UTF-8, one code unit at a time.
    std::string getValueUtf8() const;
    // Assigns UTF-8 text. Throws std::range_error("bad conversion") for malformed
    // UTF-8 and std::length_error as setValue does, leaving the pin unchanged
    // and sending nothing.
    void setValueUtf8(std::string_view text);
};
