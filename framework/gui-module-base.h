// The base of every module: binds to the host, routes setPin / notifyPin to the
// module's pins and forwards what pins send to the host.
#pragma once

#include "boundary/interfaces/gui-host.h"
#include "boundary/interfaces/module.h"
#include "boundary/pin-table.h"
#include "framework/gui-pin-callback.h"
#include "framework/gui-pins.h"
#include "framework/ref-counted.h"
#include "framework/repeating-pins.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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
    // Hands the value to the pin registered for pinId (a repeating pin for the
    // ids it stands for, where no pin of their own is registered), which gives
    // the result: a pin object stores it, ResultOk; a repeating pin runs its
    // onSet, ResultFail. ResultFail when no pin stands for pinId, or storing
    // or onSet threw (memory exhaustion); the host sees no exception.
    int32_t setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept override;
    int32_t unhandledSlot6() noexcept override { return gmpi::ResultFail; }
    int32_t unhandledSlot7() noexcept override { return gmpi::ResultFail; }
    int32_t unhandledSlot8() noexcept override { return gmpi::ResultFail; }
    int32_t unhandledSlot9() noexcept override { return gmpi::ResultFail; }
    // Runs the callback of the pin object registered for pinId. ResultFail
    // for an id without one (a repeating pin's included), or when the
    // callback raised (memory exhaustion included); the host sees no exception.
    int32_t notifyPin(int32_t pinId, int32_t voice) noexcept override;

    // Forwards to the host's transmitPin; ResultFail without sending while no
    // host is bound.
    int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) override;

    virtual ~MpGuiBase2() = default;

protected:
    // The host interface, null before a successful setHost.
    gmpi::IMpGuiHost* getHost() const { return host; }

    // Declares pin with the id of its row in the module's table, with a
    // callback (a member function of the module run by notifyPin) or none. A
    // later pin with a taken id is bound but never reached by setPin /
    // notifyPin. Throws std::logic_error when the row does not declare the
    // pin (another type, or a repeating row), std::bad_alloc; either way
    // nothing is registered.
    template <class Module = MpGuiBase2>
    void registerPin(const gmpi::PinRow& row, MpGuiPinBase& pin, void (Module::*callback)() = nullptr)
    {
        std::unique_ptr<IGuiPinCallbackImpl> made;
        if (callback)
            made = std::make_unique<IGuiPinCallback<Module>>(static_cast<Module*>(this), callback);
        bindPin(row, pin);
        pin.callback = std::move(made);
    }

    // Declares the repeating pin of a repeating row: it stands for the ids
    // from the row's on that no pin object takes; onSet runs on every value
    // the host sets on one of them. A module has at most one: a second one,
    // or a row that does not declare the pin, throws std::logic_error (and
    // the module's creation fails); nothing is registered then.
    template <class Module, class Value>
    void registerPin(const gmpi::PinRow& row, RepeatingPin<Value>& pin,
                     void (Module::*onSet)(size_t index, const Value& value))
    {
        auto made = std::make_unique<RepeatingPinCallback<Module, Value>>(static_cast<Module*>(this), onSet);
        bindPin(row, pin);
        pin.callback = std::move(made);
    }

private:
    // The rules of every registration, written once: checks the row against
    // the pin, binds the pin to its id and this owner, and enters it.
    void bindPin(const gmpi::PinRow& row, HostPin& pin);
    // The pin that stands for pinId, or null.
    HostPin* findPin(int32_t pinId) const noexcept;

    gmpi::IMpGuiHost* host = nullptr;
};

// The base of modules without a visible surface.
class SeGuiInvisibleBase : public MpGuiBase2
{
};

namespace gmpi
{

// The body of a module's create function (its table's create): a new Module,
// whose reference count of 1 is the caller's, as the IMpUnknown of its module
// interface. Throws std::bad_alloc or what the constructor throws.
template <class Module>
IMpUnknown* createModule()
{
    return static_cast<IMpUserInterface2B*>(new Module());
}

}  // namespace gmpi
