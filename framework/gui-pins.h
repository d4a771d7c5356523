// Typed values a module shares with the host, and their boundary encodings.
#pragma once

#include "boundary/pin-table.h"
#include "framework/gui-pin-callback.h"
#include "framework/pin-values.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class HostPin;

// What a pin sends through: the module, which finds its pins by id.
class GuiPinOwner
{
public:
    virtual int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) = 0;

protected:
    ~GuiPinOwner() = default;

    // Finds the module's pins by id, ascending; owns none of them. A
    // repeating pin is not listed: it is repeatingPin.
    std::map<int32_t, HostPin*> pinTable;
    // The module's one repeating pin, or null.
    HostPin* repeatingPin = nullptr;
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

// What the module base reaches on the host's setPin and notifyPin, of either
// kind of pin: a pin object of its own id (MpGuiPinBase), or a repeating pin
// (RepeatingPin, framework/repeating-pins.h) that stands for the ids pinId,
// pinId + 1, ... and whose values the module stores. Both are declared from
// a row of the module's table (MpGuiBase2::registerPin), send through their
// owner with voice 0, and read the host's bytes with their type's codec
// (framework/pin-values.h).
class HostPin
{
public:
    HostPin(const HostPin&) = delete;
    HostPin& operator=(const HostPin&) = delete;
    virtual ~HostPin() = default;

    // The host's setPin of id (one this pin stands for): stores the value the
    // pin's way and gives the result the host gets. Throws std::bad_alloc, or
    // what the module's reaction throws.
    virtual int32_t setFromHost(int32_t id, int32_t voice, int32_t size, const void* data) = 0;
    // The host's notifyPin of id: runs the pin's reaction and gives the result
    // the host gets. Throws what the reaction throws.
    virtual int32_t notifyFromHost(int32_t id, int32_t voice) = 0;

    // The pin's value type, as a table row declares it.
    const gmpi::PinType type;
    // Whether the pin stands for the ids pinId, pinId + 1, ...
    const bool repeats;

    // The pin's (first) id; -1 until the pin is registered.
    int32_t pinId = -1;
    GuiPinOwner* owner = nullptr;

protected:
    HostPin(gmpi::PinType type, bool repeats) noexcept : type(type), repeats(repeats) {}

    // Sends size bytes at data as pin id, voice 0, through the owner.
    // Unregistered pins send nothing.
    void transmit(int32_t id, int32_t size, const void* data) const
    {
        if (owner != nullptr)
            owner->transmitPin(id, size, data, 0);
    }
};

// A pin object of one id: it holds its value, which the host's setPin stores
// (answering ResultOk, also for bytes its codec refuses) and whose callback
// the host's notifyPin runs.
class MpGuiPinBase : public HostPin
{
public:
    // Stores a value delivered by the host with its type's codec
    // (framework/pin-values.h): size bytes at data, read no further. False
    // when the stored value holds them already or the codec refuses them (a
    // negative size, null data where bytes are needed, no byte for a bool),
    // which changes nothing; true when they were read, which a value of
    // another size than the type's may leave as it was.
    virtual bool setValueRaw(int32_t voice, int32_t size, const void* data) = 0;
    // The value as sent to the host.
    virtual int32_t getSize() const = 0;
    virtual const void* getData() const = 0;

    // Stores the value without running the callback: ResultOk.
    int32_t setFromHost(int32_t id, int32_t voice, int32_t size, const void* data) final;
    // Runs the callback, when there is one: ResultOk.
    int32_t notifyFromHost(int32_t id, int32_t voice) override;

    // Run by notifyPin; null for a pin without callback.
    std::unique_ptr<IGuiPinCallbackImpl> callback;

protected:
    explicit MpGuiPinBase(gmpi::PinType type) noexcept : HostPin(type, false) {}

    // Sends the current value through the owner, voice 0. Unregistered pins send nothing.
    void sendValue() { transmit(pinId, getSize(), getData()); }
};

// What a pin of type Value leaves to its codec (PinValue<Value>): storing the
// host's value, its type and what a send hands the host.
template <class Value>
class CodedPin : public MpGuiPinBase
{
public:
    CodedPin() noexcept : MpGuiPinBase(PinValue<Value>::type) {}

    bool setValueRaw(int32_t /*voice*/, int32_t size, const void* data) override
    {
        return storeHostValue<Value>(value, size, data);
    }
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

// A text pin that also knows its value as of the host's last notifyPin: what
// the module's callback last saw, or what the module last assigned. The host's
// setPin stores a newer value at once (the pin compares and sends against it,
// as every pin does), but notifiedValue() stays what it was until the host
// notifies. The text is held once: a setPin moves the notified text aside, and
// notifyPin or an assignment drops it; nothing is copied.
class NotifiedTextPin final : public StringGuiPin
{
public:
    // The value as of the last notifyPin or assignment.
    const std::u16string& notifiedValue() const { return notifiedAside ? *notifiedAside : value; }

    bool setValueRaw(int32_t voice, int32_t size, const void* data) override;
    // The value becomes the notified one, then the callback runs: ResultOk.
    int32_t notifyFromHost(int32_t id, int32_t voice) override;

    // Assigns text (sent when it differs) and makes it the notified value.
    // Throws as setValue does, changing nothing.
    NotifiedTextPin& operator=(std::u16string_view text)
    {
        setValue(text);
        notifiedAside.reset();
        return *this;
    }
    // The same, taking text's buffer instead of copying it: text is left with
    // the previous value, or as it was when equal.
    void takeValue(std::u16string&& text)
    {
        exchangeValue(text);
        notifiedAside.reset();
    }

private:
    // The notified text while the host has stored a newer one; empty otherwise.
    std::optional<std::u16string> notifiedAside;
};
