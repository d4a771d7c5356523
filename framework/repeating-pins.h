// A repeating pin: the pins pinId, pinId + 1, ... of one value type, declared
// from one repeating row of the module's table. They have no values of their
// own: the module stores them. The host's setPin of pin pinId + index reads
// the value with the type's codec and hands it, with index, to the module's
// reaction, which stores it; the host gets ResultFail, stored or not (the
// id has no pin object). notifyPin of one of them does nothing and answers
// ResultFail.
#pragma once

#include "boundary/interfaces/unknown.h"
#include "framework/gui-pins.h"
#include "framework/pin-values.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// What a repeating pin runs on the host's setPin: a module's member function
// taking the index in the family and the value read.
template <class Value>
class RepeatingPinCallbackImpl
{
public:
    virtual ~RepeatingPinCallbackImpl() = default;
    virtual void invoke(size_t index, const Value& value) = 0;
};

template <class Module, class Value>
class RepeatingPinCallback final : public RepeatingPinCallbackImpl<Value>
{
public:
    using Member = void (Module::*)(size_t index, const Value& value);

    RepeatingPinCallback(Module* module, Member member) : module(module), member(member) {}

    void invoke(size_t index, const Value& value) override { (module->*member)(index, value); }

private:
    Module* module;
    Member member;
};

template <class Value>
class RepeatingPin final : public HostPin
{
public:
    RepeatingPin() noexcept : HostPin(PinValue<Value>::type, true) {}

    // A refused value (see PinValue::read) reaches no callback.
    int32_t setFromHost(int32_t id, int32_t /*voice*/, int32_t size, const void* data) override
    {
        if (PinValue<Value>::read(incoming, size, data) && callback)
            callback->invoke(static_cast<size_t>(id - pinId), incoming);
        return gmpi::ResultFail;
    }
    int32_t notifyFromHost(int32_t /*id*/, int32_t /*voice*/) override { return gmpi::ResultFail; }

    // Sends value as pin pinId + index, voice 0, as a pin sends its value.
    void send(size_t index, const Value& value) const
    {
        transmit(pinId + static_cast<int32_t>(index), PinValue<Value>::size(value), PinValue<Value>::data(value));
    }

    // Run on the host's setPin; null: values are read and dropped.
    std::unique_ptr<RepeatingPinCallbackImpl<Value>> callback;

private:
    // The last value read, kept so that steady use reads without allocating.
    typename PinValue<Value>::Stored incoming{};
};
