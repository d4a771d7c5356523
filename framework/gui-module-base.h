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

    // The framework's pin declarations, each with a callback (a member function
    // of the module run by notifyPin) or none. The automatic-id and explicit-id
    // forms below are framework API that every module base offers, used by the
    // test library's modules; this system's modules declare their pins from
    // their table rows (further down).
    //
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
