#include "framework/gui-module-base.h"

#include "boundary/boundary-guard.h"
#include "boundary/query-interface.h"
#include "framework/gui-pins.h"

int32_t MpGuiBase2::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    return gmpi::answerQueryInterface<gmpi::IMpUserInterface2B, gmpi::IMpUserInterface2>(this, iid, returnInterface);
}

int32_t MpGuiBase2::setHost(gmpi::IMpUnknown* newHost) noexcept
{
    host = gmpi::queryAs<gmpi::IMpGuiHost>(newHost);
    return host != nullptr ? gmpi::ResultOk : gmpi::ResultNotSupported;
}

int32_t MpGuiBase2::setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept
{
    // Storing a text allocates; running out of memory answers ResultFail.
    return gmpi::guardResult([&] {
        auto found = pinTable.find(pinId);
        if (found != pinTable.end())
        {
            found->second->setValueRaw(voice, size, data);
            return gmpi::ResultOk;
        }
        if (repeatingPins != nullptr && pinId >= repeatingPins->firstId)
            repeatingPins->setValueRaw(static_cast<size_t>(pinId - repeatingPins->firstId), size, data);
        return gmpi::ResultFail;
    });
}

int32_t MpGuiBase2::notifyPin(int32_t pinId, int32_t voice) noexcept
{
    return gmpi::guardResult([&] {
        auto found = pinTable.find(pinId);
        if (found == pinTable.end())
            return gmpi::ResultFail;
        if (IGuiPinCallbackImpl* callback = found->second->callback.get())
            callback->invoke(voice);
        return gmpi::ResultOk;
    });
}

int32_t MpGuiBase2::transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice)
{
    if (host == nullptr)
        return gmpi::ResultFail;
    return host->transmitPin(pinId, size, data, voice);
}

int32_t MpGuiBase2::nextPinId() const
{
    return pinTable.empty() ? 0 : pinTable.rbegin()->first + 1;
}

void MpGuiBase2::registerPin(MpGuiPinBase& pin)
{
    bindPin(nextPinId(), pin, nullptr);
}

void MpGuiBase2::registerPin(int32_t pinId, MpGuiPinBase& pin)
{
    bindPin(pinId, pin, nullptr);
}

void MpGuiBase2::bindPin(int32_t pinId, MpGuiPinBase& pin, std::unique_ptr<IGuiPinCallbackImpl> callback)
{
    pin.pinId = pinId;
    pin.owner = this;
    pin.callback = std::move(callback);
    pinTable.try_emplace(pinId, &pin);
}

void MpGuiBase2::bindRepeatingPins(int32_t firstId, RepeatingPinsBase& pins)
{
    pins.firstId = firstId;
    pins.owner = this;
    repeatingPins = &pins;
}
