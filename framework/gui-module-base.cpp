/*
 * Routes values between the host and a module's pins. bindPin enters each pin and makes the module
 * its owner; setPin and notifyPin then look it up through findPin and leave the outcome to the
 * pin. In the other direction, transmitPin uses the interface that setHost obtained, so it fails
 * until a host is bound.
 */
#include "framework/gui-module-base.h"

#include "boundary/boundary-guard.h"
#include "boundary/query-interface.h"
#include "framework/gui-pins.h"

#include <stdexcept>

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
        HostPin* const pin = findPin(pinId);
        return pin != nullptr ? pin->setFromHost(pinId, voice, size, data) : gmpi::ResultFail;
    });
}

int32_t MpGuiBase2::notifyPin(int32_t pinId, int32_t voice) noexcept
{
    return gmpi::guardResult([&] {
        HostPin* const pin = findPin(pinId);
        return pin != nullptr ? pin->notifyFromHost(pinId, voice) : gmpi::ResultFail;
    });
}

int32_t MpGuiBase2::transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice)
{
    if (host == nullptr)
        return gmpi::ResultFail;
    return host->transmitPin(pinId, size, data, voice);
}

HostPin* MpGuiBase2::findPin(int32_t pinId) const noexcept
{
    // Exact ids come first, so a pin object can sit inside the repeating range. With a repeating
    // pin at 5 and a pin object at 7, id 6 reaches the repeating pin, 7 the object and 4 nothing.
    if (auto found = pinTable.find(pinId); found != pinTable.end())
        return found->second;
    if (repeatingPin != nullptr && pinId >= repeatingPin->pinId)
        return repeatingPin;
    return nullptr;
}

void MpGuiBase2::bindPin(const gmpi::PinRow& row, HostPin& pin)
{
    // Both checks run before anything changes, so a refused pin leaves the module as it was.
    if (row.type != pin.type || row.repeats != pin.repeats)
        throw std::logic_error("a pin registered from a row that does not declare it");
    if (pin.repeats && repeatingPin != nullptr)
        throw std::logic_error("a second repeating pin: a module has at most one");
    if (!pin.repeats)
        pinTable.try_emplace(row.id, &pin);  // the one step that can fail
    else
        repeatingPin = &pin;
    // Set only after the table insertion, so an allocation failure there leaves the pin without id
    // or owner.
    pin.pinId = row.id;
    pin.owner = this;
}
