// The base of every module: binds to the host, routes setPin / notifyPin to the
// module's pins and forwards what pins send to the host.
#pragma once

#include "framework/interfaces/gui-host.h"
#include "framework/gui-pin-callback.h"
#include "framework/interfaces/module.h"

#include <map>
#include <memory>

class MpGuiPinBase;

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
    // there is none or storing it failed (memory exhaustion). Modules that
    // replace it call MpGuiBase2::setPin first.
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

private:
    int32_t nextPinId() const;
    void bindPin(int32_t pinId, MpGuiPinBase& pin, std::unique_ptr<IGuiPinCallbackImpl> callback);

    gmpi::IMpGuiHost* host = nullptr;
};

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
