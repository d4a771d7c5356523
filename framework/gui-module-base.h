// The base of every module: binds to the host, routes setPin / notifyPin to the
// module's pins and forwards what pins send to the host.
#pragma once

#include "boundary/interfaces/gui-host.h"
#include "framework/gui-pin-callback.h"
#include "boundary/interfaces/module.h"
#include "boundary/pin-table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

class MpGuiPinBase;
class GuiPinOwner;

// How the values of a repeating pin family cross the boundary: read(out, size,
// data) takes the host's size bytes at data (false, out unchanged, for a
// negative size or null data where bytes are needed); size(v) / data(v) are
// what a send hands the host.
template <class Value>
struct RepeatingPinValue;

// 32-bit floats: the first min(size, 4) bytes over a zero float.
template <>
struct RepeatingPinValue<float>
{
    static bool read(float& out, int32_t size, const void* data) noexcept
    {
        if (size < 0 || (size > 0 && data == nullptr))
            return false;
        out = 0.0f;
        if (size > 0)
            std::memcpy(&out, data, std::min<size_t>(static_cast<size_t>(size), sizeof out));
        return true;
    }
    static int32_t size(const float&) noexcept { return sizeof(float); }
    static const void* data(const float& value) noexcept { return &value; }
};

// Texts: the first size / 2 UTF-16 code units (an odd last byte is dropped).
// read throws std::bad_alloc, out then unspecified.
template <>
struct RepeatingPinValue<std::u16string>
{
    static bool read(std::u16string& out, int32_t size, const void* data)
    {
        if (size < 0 || (size > 1 && data == nullptr))
            return false;
        const size_t units = static_cast<size_t>(size) / 2;
        out.resize(units);
        if (units > 0)
            std::memcpy(out.data(), data, units * 2);
        return true;
    }
    // The caller keeps texts short enough for a text pin.
    static int32_t size(const std::u16string& value) noexcept { return static_cast<int32_t>(value.size() * 2); }
    static const void* data(const std::u16string& value) noexcept { return value.data(); }
};

// Pins firstId, firstId + 1, ... without pin objects: one value type, stored
// by the module, whose callback receives the pin's index in the family
// (pin id - firstId) with the value the host set.
class RepeatingPinsBase
{
public:
    RepeatingPinsBase() = default;
    RepeatingPinsBase(const RepeatingPinsBase&) = delete;
    RepeatingPinsBase& operator=(const RepeatingPinsBase&) = delete;
    virtual ~RepeatingPinsBase() = default;

    // Reads the host's value of pin firstId + index and hands it to the
    // module's callback; a refused value (see RepeatingPinValue) reaches no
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
        if (RepeatingPinValue<Value>::read(incoming, size, data) && onSet)
            onSet(index, incoming);
    }

    // Sends value as pin firstId + index, voice 0, through the owner, as a pin
    // sends its value; an unregistered family sends nothing.
    void send(size_t index, const Value& value);

    Callback onSet;

private:
    // The value just read, kept between calls: a callback that swaps it into
    // its own storage leaves the previous value here for the next read.
    Value incoming{};
};

// What a pin sends through.
class GuiPinOwner
{
public:
    virtual int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) = 0;

protected:
    ~GuiPinOwner() = default;

    // Finds the module's pins by id, ascending; owns none of them.
    std::map<int32_t, MpGuiPinBase*> pinTable;
};

class MpGuiBase2 : public gmpi::IMpUserInterface2B, public GuiPinOwner
{
public:
    MpGuiBase2() = default;
    MpGuiBase2(const MpGuiBase2&) = delete;
    MpGuiBase2& operator=(const MpGuiBase2&) = delete;

    // Answers IMpUserInterface2B, IMpUserInterface2 and IMpUnknown with this object.
    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    // Asks host for IMpGuiHost and keeps it, never releasing it.
    int32_t setHost(gmpi::IMpUnknown* host) noexcept override;
    int32_t initialize() noexcept override { return gmpi::ResultOk; }
    // Base dispatch: stores the value in the registered pin. ResultFail when
    // there is none or storing it failed (memory exhaustion). An id of the
    // repeating family with no registered pin hands the value to the family
    // and answers ResultFail as well, whether or not the module stored it.
    // Modules that replace it call MpGuiBase2::setPin first.
    int32_t setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept override;
    int32_t unhandledSlot6() noexcept override { return gmpi::ResultFail; }
    int32_t unhandledSlot7() noexcept override { return gmpi::ResultFail; }
    int32_t unhandledSlot8() noexcept override { return gmpi::ResultFail; }
    int32_t unhandledSlot9() noexcept override { return gmpi::ResultFail; }
    // Runs the pin's callback. ResultFail for an unknown pin, or when the
    // callback raised (memory exhaustion included); the host sees no exception.
    int32_t notifyPin(int32_t pinId, int32_t voice) noexcept override;

    // Forwards to the host's transmitPin; ResultFail without sending while no
    // host is bound.
    int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) override;

    virtual ~MpGuiBase2() = default;

protected:
    // The host interface, null before a successful setHost.
    gmpi::IMpGuiHost* getHost() const { return host; }

    // Declares pin with the next free id (largest id + 1, or 0).
    void registerPin(MpGuiPinBase& pin);
    template <class Module>
    void registerPin(MpGuiPinBase& pin, void (Module::*callback)())
    {
        registerPin(nextPinId(), pin, callback);
    }
    // Declares pin with an explicit id. A later pin with a taken id is bound but
    // never reached by setPin / notifyPin.
    void registerPin(int32_t pinId, MpGuiPinBase& pin);
    template <class Module>
    void registerPin(int32_t pinId, MpGuiPinBase& pin, void (Module::*callback)())
    {
        bindPin(pinId, pin,
                callback ? std::make_unique<IGuiPinCallback<Module>>(static_cast<Module*>(this), callback) : nullptr);
    }

    // Declares pin with the id of its row in the module's pin table.
    void registerPin(const gmpi::PinRow& row, MpGuiPinBase& pin) { registerPin(row.id, pin); }
    template <class Module>
    void registerPin(const gmpi::PinRow& row, MpGuiPinBase& pin, void (Module::*callback)())
    {
        registerPin(row.id, pin, callback);
    }

    // Declares the repeating family from the id of its row upward (at most one
    // per module; a pin registered with an id of the family takes that id
    // from it); onSet runs for every value the host sets on one of them.
    template <class Module, class Value>
    void registerRepeatingPins(const gmpi::PinRow& row, RepeatingPins<Value>& pins,
                               void (Module::*onSet)(size_t index, Value& value))
    {
        Module* const module = static_cast<Module*>(this);
        pins.onSet = [module, onSet](size_t index, Value& value) { (module->*onSet)(index, value); };
        bindRepeatingPins(row.id, pins);
    }

private:
    int32_t nextPinId() const;
    void bindRepeatingPins(int32_t firstId, RepeatingPinsBase& pins);
    void bindPin(int32_t pinId, MpGuiPinBase& pin, std::unique_ptr<IGuiPinCallbackImpl> callback);

    gmpi::IMpGuiHost* host = nullptr;
    RepeatingPinsBase* repeatingPins = nullptr;
};

template <class Value>
void RepeatingPins<Value>::send(size_t index, const Value& value)
{
    if (owner != nullptr)
        owner->transmitPin(firstId + static_cast<int32_t>(index), RepeatingPinValue<Value>::size(value),
                           RepeatingPinValue<Value>::data(value), 0);
}

// The base of modules without a visible surface.
class SeGuiInvisibleBase : public MpGuiBase2
{
};

namespace gmpi
{

// Supplies a module's reference count: 1 at construction, owned by the creator;
// the release that reaches 0 destroys the module.
template <class Base>
class CountedModule : public Base
{
public:
    int32_t addRef() noexcept override { return ++refCount; }
    int32_t release() noexcept override
    {
        if (--refCount == 0)
        {
            delete this;
            return 0;
        }
        return refCount;
    }

private:
    int32_t refCount = 1;
};

}  // namespace gmpi
